// The About page: the product's icon, name and version, and the maker's
// name and contact details.
#pragma once

#include <QWidget>

class QLabel;

namespace kx7::gui {

class AboutPage : public QWidget {
  Q_OBJECT

 public:
  explicit AboutPage(QWidget *parent = nullptr);

  // Puts the product icon on the page unless it is there already; true
  // when it did. The icon is drawn late, after the window's first paint.
  bool showIcon();

  QLabel *pixmapLabel1 = nullptr;
  QLabel *VersionTextLabel = nullptr;
};

}  // namespace kx7::gui
