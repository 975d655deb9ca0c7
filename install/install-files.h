// The installers' file work, on the core's platform library (app/data-file.h):
// directories of a fixed mode, files of the CD opened as regular files only,
// files replaced by rename (a running program's file cannot be written in
// place: "Text file busy"), files made only when missing. Each replace runs
// with the terminating signals held, so a file is in place whole or not at
// all and no scratch file is left behind. Each returns false with the
// reason in *why.
#pragma once

#include <string>

#include "base/unique-fd.h"

namespace kx7::inst {

constexpr int DIR_MODE = 0755;
constexpr int PROGRAM_MODE = 0755;
constexpr int DATA_FILE_MODE = 0644;

// Creates the directory with mode 0755 whatever the umask; an existing
// directory (or a link to one) is accepted as it is.
bool make_dir(const std::string &path, std::string *why);
// Opens a file of the CD for reading: only a regular file, never through a
// symbolic link (one could point anywhere), never waiting on a FIFO.
unique_fd open_cd_file(const std::string &path, std::string *why);
// Copies a regular file of the CD over to (a temporary beside it, mode,
// renamed); a failure leaves to as it was.
bool copy_cd_file(const std::string &from, const std::string &to, int mode, std::string *why);
// Replaces path with text the same way.
bool replace_file(const std::string &path, const std::string &text, int mode, std::string *why);
// A whole regular file of at most max_bytes into *text.
bool read_file(const std::string &path, std::string *text, size_t max_bytes, std::string *why);
// Creates path holding text when nothing is there; something already there
// is kept as it is, but must be a regular file.
bool write_file_if_missing(const std::string &path, const std::string &text, int mode, std::string *why);

}  // namespace kx7::inst
