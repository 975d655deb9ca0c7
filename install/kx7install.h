// KX7Install: the graphical installer's window. One fixed picture of
// image buttons: install (the steps every installer runs), the user guide
// on the CD, the maker's contact, product and registration pages, and Exit.
#pragma once

#include <QDialog>
#include <QString>

class QApplication;
class QLabel;

namespace kx7::gui {
class Dialogs;
}

namespace kx7::inst {

class ImageButton;

// How long a link button shows its pressed image.
constexpr int LINK_PRESSED_MS = 1000;

class KX7Install : public QDialog {
  Q_OBJECT
 public:
  // Message boxes go through dialogs, which must outlive the window.
  explicit KX7Install(gui::Dialogs *dialogs, QWidget *parent = nullptr);
  ~KX7Install() override;

  virtual void setMainQApp(QApplication *app);
  // -1 when dir/Linux/bin/KX7App is missing; otherwise keeps dir as the CD
  // directory and returns 0.
  virtual int setCDMtDir(const QString &dir);
  QString cdMtDir() const { return cdDir; }

 public slots:
  virtual void languageChange();
  virtual void ExitButton_clicked();
  virtual void RegisterButton_clicked();
  virtual void OtherProdsButton_clicked();
  virtual void ContactUsButton_clicked();
  virtual void ViewGuideButton_clicked();
  virtual void InstallButton_clicked();

 protected:
  void init();
  void destroy();

 private:
  void buildWindow();
  QLabel *picture(const char *name, const char *image, const QRect &geometry);
  ImageButton *button(const char *name, const char *image, const char *accessible, const QRect &geometry);
  // Shows on, opens address in a browser, and shows off again a moment later.
  void openLink(ImageButton *button, const char *on, const char *off, const QString &address);
  void warn(const QString &text);
  void processPendingEvents();

  gui::Dialogs *dialogs;
  QApplication *mainApp = nullptr;
  QString cdDir;

  QLabel *TopLabel = nullptr;
  QLabel *LeftLabel = nullptr;
  QLabel *RightLabel = nullptr;
  QLabel *DotLabel1 = nullptr;
  QLabel *DotLabel2 = nullptr;
  ImageButton *InstallButton = nullptr;
  ImageButton *ViewGuideButton = nullptr;
  ImageButton *ContactUsButton = nullptr;
  ImageButton *OtherProdsButton = nullptr;
  ImageButton *RegisterButton = nullptr;
  ImageButton *ExitButton = nullptr;
};

}  // namespace kx7::inst
