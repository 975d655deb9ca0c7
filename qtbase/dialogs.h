// The one seam between the window and its modal dialogs: every message box
// and the file dialog go through a Dialogs object, so tests can answer them
// from a script while the program shows real ones.
#pragma once

#include <QMessageBox>
#include <QString>
#include <utility>
#include <vector>

namespace kx7::gui {

using Button = QMessageBox::StandardButton;

struct Box {
  QMessageBox::Icon icon = QMessageBox::Information;
  QString caption;
  QString text;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  Button default_button = QMessageBox::NoButton;
  Button escape_button = QMessageBox::NoButton;  // the answer Escape gives
  // Buttons that carry words of their own ("Stop", "Pause", "Continue").
  std::vector<std::pair<Button, QString>> labels = {};
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows the box and returns the button chosen.
  virtual Button show(QWidget *parent, const Box &box) = 0;
  // An existing file to open, or an empty string when cancelled.
  virtual QString open_file(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter) = 0;
};

// Real Qt dialogs. Buttons carry the program's own words ("Ok").
class QtDialogs final : public Dialogs {
 public:
  Button show(QWidget *parent, const Box &box) override;
  QString open_file(QWidget *parent, const QString &caption, const QString &dir,
                    const QString &filter) override;
};

}  // namespace kx7::gui
