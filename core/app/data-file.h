// Opening and replacing files in the data directory. A planted symbolic
// link, FIFO or device at one of its names must never block a program or
// redirect what it writes, and a full disk must never leave a file half
// written: every program goes through here for these files.
#pragma once

#include <functional>
#include <string>

#include "base/unique-fd.h"

namespace kx7 {

// Writes all of text, resuming after signals and partial writes; false on
// an error (errno set).
bool write_all_fd(int fd, const std::string &text);

// Copies everything from one descriptor to the other, resuming after
// signals and partial writes; false on an error (errno set).
bool copy_all_fd(int from, int to);

// Opens path (flags as for open(2); O_NOFOLLOW, O_NONBLOCK and O_CLOEXEC are
// added) and keeps the descriptor only for a regular file; the descriptor is
// blocking again when returned. Otherwise an invalid descriptor, with errno
// set (ELOOP for a link, EINVAL for anything else that is not a regular file).
unique_fd open_data_file(const std::string &path, int flags, int mode = 0644);

// Reads a whole regular file of at most max_bytes into text; false when it
// cannot be opened as one or is larger.
bool read_data_file(const std::string &path, std::string &text, size_t max_bytes);

// How replace_data_file leaves the new file: forced to disk before the
// rename, or renamed only (readers still never see half a file; a file that
// is rewritten every few seconds need not survive a crash, and forcing it
// would cost the disk a write each time).
enum class file_sync { durable, rename_only };

// Replaces path with content: a temporary file beside it is written, forced
// to disk (unless sync says rename_only) and renamed over it, so readers see
// the old or the new file whole. A symbolic link at path is replaced, never
// followed. 0 or -1 (errno set).
int replace_data_file(const std::string &path, const std::string &content, int mode = 0644,
                      file_sync sync = file_sync::durable);

// As replace_data_file, with the new content written by fill(fd) into the
// temporary file; a false from fill (errno set) leaves path as it was.
int replace_data_file_with(const std::string &path, int mode, file_sync sync, const std::function<bool(int)> &fill);

// True when nothing stands at path, or a regular file with one link; else
// false with errno set (EMLINK for a hard link, ELOOP for a symbolic link,
// EINVAL for anything else that is not a regular file). Never follows a link.
bool replaceable_data_file(const std::string &path);
// As replace_data_file, but only when replaceable_data_file(path): a hard
// link planted at the name is left as it is, never replaced or written
// through, and so is a symbolic link or anything else. 0, or -1 (errno set).
int replace_own_data_file(const std::string &path, const std::string &content, int mode = 0644);

// 0 only when the path does not exist; 1 otherwise.
int check_file_exist(const char *path);
// Creates the directory (0755); 0 when created or already a directory, else -1.
int check_dir(const char *path);
// Creates the directory with exactly mode, whatever the umask; an existing
// directory (or a link to one) is kept as it is. 0, or -1 with errno set
// (ENOTDIR when something else stands at path).
int make_dir_with_mode(const std::string &path, int mode);

}  // namespace kx7
