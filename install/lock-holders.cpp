/*
 * Finds the processes holding a file open by walking /proc. For each numeric entry it stats every
 * descriptor under /proc/PID/fd and compares device and inode with the file's own stat, so a match
 * does not depend on the path the process used. Each match gets its command name from comm and a
 * service name from its cgroup text through service_of_cgroup. A process whose fd directory cannot
 * be opened, because it has exited or may not be read, is skipped without a word.
 */
#include "lock-holders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "app/data-file.h"

namespace kx7::inst {

namespace {

// Upper bound on what is read from one /proc text file.
constexpr size_t PROC_TEXT_MAX = 1 << 16;

using Dir = std::unique_ptr<DIR, int (*)(DIR *)>;

// Digits only and not empty, so "." and ".." and other names are passed over.
bool numeric(const char *name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name)
    if (*name < '0' || *name > '9') return false;
  return true;
}

bool has_open(const std::string &pid_dir, const struct stat &file) {
  const std::string fd_dir = pid_dir + "/fd";
  Dir dir(::opendir(fd_dir.c_str()), ::closedir);
  if (!dir) return false;
  while (const dirent *entry = ::readdir(dir.get())) {
    struct stat st {};
    // stat follows the descriptor's link to the open file itself.
    if (numeric(entry->d_name) && ::stat((fd_dir + '/' + entry->d_name).c_str(), &st) == 0 &&
        st.st_dev == file.st_dev && st.st_ino == file.st_ino)
      return true;
  }
  return false;
}

std::string proc_text(const std::string &path) {
  std::string text;
  // /proc files say they are empty: read to the end.
  if (!read_data_file(path, text, PROC_TEXT_MAX)) return "";
  return text;
}

}  // namespace

std::vector<LockHolder> lock_holders(const std::string &path) {
  std::vector<LockHolder> holders;
  struct stat file {};
  // With no file at path, nobody can hold it: the list is empty.
  if (::stat(path.c_str(), &file) != 0) return holders;
  Dir proc(::opendir("/proc"), ::closedir);
  if (!proc) return holders;
  const pid_t self = ::getpid();
  while (const dirent *entry = ::readdir(proc.get())) {
    if (!numeric(entry->d_name)) continue;
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    const std::string dir = std::string("/proc/") + entry->d_name;
    // This process is left out, so its own opens of the file never count.
    if (pid == self || !has_open(dir, file)) continue;
    LockHolder h;
    h.pid = pid;
    h.name = proc_text(dir + "/comm");
    // comm ends in a line end, and an unreadable comm gives "".
    if (!h.name.empty() && h.name.back() == '\n') h.name.pop_back();
    h.service = service_of_cgroup(proc_text(dir + "/cgroup"));
    holders.push_back(h);
  }
  return holders;
}

std::string service_of_cgroup(const std::string &cgroup_text) {
  const std::string suffix = ".service";
  std::string found;
  size_t start = 0;
  while (start < cgroup_text.size()) {
    size_t end = cgroup_text.find('\n', start);
    if (end == std::string::npos) end = cgroup_text.size();
    const std::string line = cgroup_text.substr(start, end - start);
    start = end + 1;
    // "ID:CONTROLLERS:PATH", the path's components split by "/".
    const size_t first = line.find(':');
    // Both colons are needed; a line without two of them is skipped.
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    size_t part = second + 1;
    // Walks the path's components. For example, "0::/system.slice/kx7mon.service" gives "",
    // "system.slice" and "kx7mon.service", and the last one is kept.
    while (part <= line.size()) {
      size_t part_end = line.find('/', part);
      if (part_end == std::string::npos) part_end = line.size();
      const std::string name = line.substr(part, part_end - part);
      // The name must be longer than ".service", so a component that is ".service" alone is not
      // taken. A later match, also on a later line, replaces an earlier one.
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        found = name;
      // After the last component part_end is the line's size, so part passes it and the walk ends.
      part = part_end + 1;
    }
  }
  return found;
}

}  // namespace kx7::inst
