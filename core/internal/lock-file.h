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
// regular file of this user; otherwise an invalid one and *why says what
// is wrong with it.
unique_fd open_lock_file(const std::string &path, std::string *why);

}  // namespace kx7
