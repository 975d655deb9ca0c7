// The scripted side of the dialog seam: every box is recorded; a box with
// one button is answered with it, a question takes the next scripted
// answer. A question nobody scripted fails the test instead of waiting.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "dialogs.h"

namespace kx7::test {

struct Answer {
  gui::Button button = QMessageBox::NoButton;
  bool escape = false;  // press Escape instead of a button
};

inline Answer press(gui::Button b) { return {b, false}; }
inline Answer escape() { return {QMessageBox::NoButton, true}; }

class FakeDialogs final : public gui::Dialogs {
 public:
  std::vector<gui::Box> shown;
  std::deque<Answer> answers;
  std::deque<QString> files;
  // Each file dialog opened: its caption, directory and filter.
  struct FileDialog {
    QString caption, dir, filter;
  };
  std::vector<FileDialog> file_dialogs;

  gui::Button show(QWidget *, const gui::Box &box) override {
    shown.push_back(box);
    if (box.buttons == QMessageBox::StandardButtons(box.default_button) || box.buttons == QMessageBox::Ok)
      if (answers.empty()) return box.default_button == QMessageBox::NoButton ? QMessageBox::Ok : box.default_button;
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << box.caption.toStdString() << " / " << box.text.toStdString();
      return box.escape_button;
    }
    const Answer a = answers.front();
    answers.pop_front();
    if (!a.escape) {
      EXPECT_TRUE(box.buttons.testFlag(a.button)) << "no such button in " << box.text.toStdString();
      return a.button;
    }
    EXPECT_NE(box.escape_button, QMessageBox::NoButton) << "Escape does not answer " << box.text.toStdString();
    return box.escape_button;
  }

  QString open_file(QWidget *, const QString &caption, const QString &dir, const QString &filter) override {
    file_dialogs.push_back({caption, dir, filter});
    if (files.empty()) return {};
    QString f = files.front();
    files.pop_front();
    return f;
  }

  std::vector<QString> texts() const {
    std::vector<QString> out;
    for (const gui::Box &b : shown) out.push_back(b.text);
    return out;
  }
};

}  // namespace kx7::test
