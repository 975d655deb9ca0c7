/*
 * Carries out the installer's file operations on the app/data-file.h functions, turning their
 * errno into messages for *why. Files of the CD are opened through open_data_file, and open_error
 * turns its ELOOP and EINVAL refusals into plain sentences about links and non-regular files. Each
 * call that writes holds the fatal signals for its whole length through a fatal_signals_held
 * guard. The creation in write_file_if_missing uses O_EXCL, so an existing entry is only checked,
 * never written.
 */
#include "install-files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/data-file.h"
#include "base/fatal-signals.h"
#include "places.h"

namespace kx7::inst {

namespace {

// A regular file's error for what open_data_file refuses, else errno's.
std::string open_error(const std::string &what, const std::string &path) {
  if (errno == ELOOP) return path + " is a symbolic link; only regular files are taken";
  if (errno == EINVAL) return path + " is not a regular file";
  return system_error(what + " " + path);
}

}  // namespace

bool make_dir(const std::string &path, std::string *why) {
  // ENOTDIR is taken to mean something other than a directory is already at path.
  if (make_dir_with_mode(path, DIR_MODE) == 0) return true;
  *why = errno == ENOTDIR ? path + " exists and is not a directory" : system_error("mkdir " + path);
  return false;
}

unique_fd open_cd_file(const std::string &path, std::string *why) {
  unique_fd in = open_data_file(path, O_RDONLY);
  if (!in.valid()) *why = open_error("open", path);
  return in;
}

bool copy_cd_file(const std::string &from, const std::string &to, int mode, std::string *why) {
  const unique_fd in = open_cd_file(from, why);
  if (!in.valid()) return false;
  // in is declared before the guard, so it stays open until the guarded replace has finished.
  const fatal_signals_held held;
  if (replace_data_file_with(to, mode, file_sync::rename_only, [&in](int out) { return copy_all_fd(in.get(), out); }) == 0)
    return true;
  *why = system_error("write " + to);
  return false;
}

bool replace_file(const std::string &path, const std::string &text, int mode, std::string *why) {
  const fatal_signals_held held;
  if (replace_data_file(path, text, mode, file_sync::rename_only) == 0) return true;
  *why = system_error("write " + path);
  return false;
}

bool read_file(const std::string &path, std::string *text, size_t max_bytes, std::string *why) {
  // EFBIG means the file passed max_bytes; any other errno is reported as an open or read failure.
  if (read_data_file(path, *text, max_bytes)) return true;
  *why = errno == EFBIG ? path + " is larger than " + std::to_string(max_bytes) + " bytes" : open_error("read", path);
  return false;
}

bool write_file_if_missing(const std::string &path, const std::string &text, int mode, std::string *why) {
  const fatal_signals_held held;
  unique_fd out = open_data_file(path, O_WRONLY | O_CREAT | O_EXCL, mode);
  if (!out.valid()) {
    if (errno != EEXIST) {
      *why = open_error("create", path);
      return false;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return true;
    *why = path + " is not a regular file";
    return false;
  }
  bool ok = ::fchmod(out.get(), static_cast<mode_t>(mode)) == 0 && write_all_fd(out.get(), text);
  // release hands over the descriptor, so the result of close can be checked and unique_fd does
  // not close it a second time.
  if (::close(out.release()) != 0) ok = false;
  if (!ok) {
    *why = system_error("write " + path);
    ::unlink(path.c_str());
  }
  return ok;
}

}  // namespace kx7::inst
