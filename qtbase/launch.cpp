#include "launch.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <span>

namespace kx7::gui {

namespace {

// What the program writes goes nowhere: a browser's chatter is no part of
// this program's output.
bool start_detached(const char *program, const QString &argument) {
  QProcess process;
  process.setProgram(QString::fromLatin1(program));
  process.setArguments({argument});
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  return process.startDetached();
}

int start_first(std::span<const char *const> programs, const QString &argument) {
  for (const char *program : programs)
    if (start_detached(program, argument)) return 0;
  return -1;
}

}  // namespace

int launchWebSite(const QString &address, QWidget *) { return start_first(BROWSERS, address); }

int display_text_file_gui(const QString &path) {
  if (path.isEmpty()) return -1;  // no file at all, not the current directory
  return start_first(TEXT_VIEWERS, QFileInfo(path).absoluteFilePath());
}

}  // namespace kx7::gui
