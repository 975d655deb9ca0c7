/*
 * Starts helper programs detached, trying fallbacks in a fixed order. Each named program is
 * started through QProcess with all three standard streams on the null device, and the first that
 * starts wins. After that list, the desktop opener runs through start_detached_watched, which
 * waits up to OPENER_WAIT_MS to see whether it fails. For a text file, a terminal running the
 * pager is the last try.
 */
#include "launch.h"

#include <QFileInfo>
#include <QProcess>
#include <span>
#include <string>
#include <vector>

#include "base/detached-start.h"

namespace kx7::gui {

namespace {

// What the program writes goes nowhere: a browser's chatter is no part of
// this program's output.
bool start_detached(const char *program, const QStringList &arguments) {
  QProcess process;
  process.setProgram(QString::fromLatin1(program));
  process.setArguments(arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  // Only tells whether the program could be started, not how it ends.
  return process.startDetached();
}

int start_first(std::span<const char *const> programs, const QString &argument) {
  for (const char *program : programs)
    if (start_detached(program, {argument})) return 0;
  return -1;
}

// The desktop's opener: true when it runs on, or ended well, after its wait.
bool desktop_opens(const QString &argument) {
  const std::string arg = argument.toStdString();
  const std::vector<std::string> places = program_places(DESKTOP_OPENER, {});
  std::vector<const char *> paths;
  // These pointers stay valid because places lives until start_detached_watched has returned.
  for (const std::string &place : places) paths.push_back(place.c_str());
  std::string name = DESKTOP_OPENER;
  std::string value = arg;
  // argv needs writable char pointers, so the name and argument are copied into strings whose
  // data() can be handed over.
  char *argv[] = {name.data(), value.data(), nullptr};
  const watched_start run =
      start_detached_watched(paths.data(), static_cast<int>(paths.size()), argv, OPENER_WAIT_MS);
  // Counts as opened when the opener started and either still runs after the wait or exited with
  // 0; a nonzero exit within the wait is a failure.
  return run.start_error == 0 && (!run.ended || run.exit_status == 0);
}

QStringList names(std::span<const char *const> programs) {
  QStringList list;
  for (const char *program : programs) list << QString::fromLatin1(program);
  return list;
}

}  // namespace

int launchWebSite(const QString &address, QWidget *) {
  if (start_first(BROWSERS, address) == 0 || desktop_opens(address)) return 0;
  return -1;
}

int display_text_file_gui(const QString &path) {
  if (path.isEmpty()) return -1;  // no file at all, not the current directory
  const QString file = QFileInfo(path).absoluteFilePath();
  if (start_first(TEXT_VIEWERS, file) == 0 || desktop_opens(file)) return 0;
  // The last try: a terminal runs the pager on the file, and only whether it starts is checked.
  return start_detached(TERMINAL, {QStringLiteral("-e"), QString::fromLatin1(PAGER), file}) ? 0 : -1;
}

QStringList web_browsers_tried() { return names(BROWSERS) << QString::fromLatin1(DESKTOP_OPENER); }

QStringList text_viewers_tried() {
  return names(TEXT_VIEWERS) << QString::fromLatin1(DESKTOP_OPENER)
                             << QString::fromLatin1(TERMINAL) + QStringLiteral(" -e ") + QString::fromLatin1(PAGER);
}

}  // namespace kx7::gui
