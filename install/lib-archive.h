// The library archive: a bzip2 tar whose members are plain files right in
// usr/local/lib/, unpacked under the library root (KX7_LIB_ROOT, "/") by
// the `tar` found on PATH. It is listed first; a member elsewhere, or one
// whose name tar had to quote, refuses the whole archive.
#pragma once

#include <string>
#include <vector>

namespace kx7::inst {

// Checks tar's listing (one member a line) and gives the members; false,
// with *why naming the first bad member, when any is not a file name right
// in usr/local/lib/.
bool check_lib_members(const std::string &listing, std::vector<std::string> *members, std::string *why);
// Lists, checks and unpacks the archive; *members are its member paths,
// relative to the library root.
bool unpack_lib_archive(const std::string &archive, std::vector<std::string> *members, std::string *why);

}  // namespace kx7::inst
