// The library archive: a bzip2 tar on the CD whose members are shared
// libraries, each a regular file right in usr/local/lib/. It is read once,
// as a regular file of the CD of bounded size, and what `tar` (found on
// PATH) says of the members' headers decides: a member of any other type (a
// link, a device, a FIFO, a directory), name or place, one larger than
// LIB_MEMBER_MAX, or a name given twice refuses the whole archive before
// anything is unpacked. Each library's content then comes from tar on its
// standard output and is written by the installer itself, mode 0644, owned
// by root, whatever the archive says of modes and owners.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kx7::inst {

constexpr uint64_t LIB_ARCHIVE_MAX = 256u << 20;
constexpr uint64_t LIB_MEMBER_MAX = 256u << 20;
constexpr int LIB_MODE = 0644;

struct LibMember {
  std::string path;  // relative to the library root: usr/local/lib/NAME
  uint64_t size = 0;
};

// Checks tar's verbose listing ("tar -tv --numeric-owner", one member a
// line: type and mode, owner, size, date, time, name) and gives the
// members; false, with *why naming the first bad member, otherwise.
bool check_lib_listing(const std::string &listing, std::vector<LibMember> *members, std::string *why);

class LibArchive {
 public:
  // Reads the archive at path into memory.
  bool open(const std::string &path, std::string *why);
  // Lists and checks its members.
  bool list(std::vector<LibMember> *members, std::string *why) const;
  // One member's content, exactly its listed size.
  bool extract(const LibMember &member, std::string *content, std::string *why) const;

 private:
  std::string bytes_;
};

// Writes a library's content to its place under the library root:
// temporary, mode 0644, owner root, renamed.
bool write_library(const std::string &to, const std::string &content, std::string *why);

}  // namespace kx7::inst
