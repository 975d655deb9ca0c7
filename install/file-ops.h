// The file work of an installation, done in-process so each failure is
// seen: directories of a fixed mode, files replaced by rename (a running
// program's file cannot be written in place: "Text file busy"), and files
// made only when missing. Each returns false with the reason in *why.
#pragma once

#include <sys/types.h>

#include <string>

namespace kx7::inst {

constexpr mode_t DIR_MODE = 0755;
constexpr mode_t PROGRAM_MODE = 0755;
constexpr mode_t DATA_FILE_MODE = 0644;

// "what: system error text" for the errno of the moment.
std::string system_error(const std::string &what);

// Creates the directory with mode 0755 whatever the umask; an existing
// directory (or a link to one) is accepted as it is.
bool make_dir(const std::string &path, std::string *why);
// Copies from into to under a temporary name in to's directory, sets mode,
// and renames it over to; a failure leaves to as it was.
bool copy_file(const std::string &from, const std::string &to, mode_t mode, std::string *why);
// Writes text into path under a temporary name and renames it over path.
bool replace_file(const std::string &path, const std::string &text, mode_t mode, std::string *why);
// The whole file into *text.
bool read_file(const std::string &path, std::string *text, std::string *why);
// Creates path holding text when nothing is there; something already there
// is kept as it is, but must be a regular file.
bool write_file_if_missing(const std::string &path, const std::string &text, mode_t mode, std::string *why);

}  // namespace kx7::inst
