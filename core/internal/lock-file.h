// The lock files in the shared lock directory (KX7_LOCK_DIR or /run/lock),
// which every user may write to: a file is relied on only when it is one of
// ours.
#pragma once

#include <string>

#include "base/unique-fd.h"

namespace kx7 {

// Opens the lock file at path, creating it (mode 0600) when missing, for
// flock(2) alone: read-only, never through a link planted at the name, and
// without waiting on a FIFO planted there. The descriptor when it is a
// regular file of this user with no other name. Whatever else another user
// planted at the name (a file of theirs, a link, a FIFO) root replaces with
// its own file, already locked, and logs; any other user gets an invalid
// descriptor, and so does any failure, with *why saying what is wrong.
unique_fd open_lock_file(const std::string &path, std::string *why);

// True when path still names the file fd holds: a lock taken on a file that
// was replaced meanwhile keeps no one else out, and must be taken again.
bool lock_file_in_place(int fd, const std::string &path);

}  // namespace kx7
