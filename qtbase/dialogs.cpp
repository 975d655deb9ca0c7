#include "dialogs.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QIcon>

namespace kx7::gui {

Button QtDialogs::show(QWidget *parent, const Box &box) {
  QMessageBox dialog(box.icon, box.caption, box.text, box.buttons, parent);
  if (QAbstractButton *ok = dialog.button(QMessageBox::Ok)) ok->setText(QStringLiteral("Ok"));
  // A button with words of its own is no standard button: no standard icon
  // ("Continue" on the Cancel button is no cancel).
  for (const auto &[button, label] : box.labels) {
    if (QAbstractButton *b = dialog.button(button)) {
      b->setText(label);
      b->setIcon(QIcon());
    }
  }
  if (box.default_button != QMessageBox::NoButton) dialog.setDefaultButton(box.default_button);
  if (box.escape_button != QMessageBox::NoButton) dialog.setEscapeButton(box.escape_button);
  const int chosen = dialog.exec();
  // A box closed without a button (window manager) answers as Escape would.
  if (dialog.clickedButton() == nullptr && box.escape_button != QMessageBox::NoButton)
    return box.escape_button;
  return static_cast<Button>(chosen);
}

QString QtDialogs::open_file(QWidget *parent, const QString &caption, const QString &dir,
                             const QString &filter) {
  return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

}  // namespace kx7::gui
