/*
 * Prepares the simulator directory on disk. make_sim_dir creates the path, records its absolute
 * form as the root and then adds the serial subdirectory. make_mount_point clears a dead mount at
 * the volume path before recreating it. write_mount_table writes a mount table file holding one
 * line or nothing. Each function reports failure through its return value, and the three that take
 * err also set it.
 */
#include "sim-setup.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "fuse-volume.h"

namespace kx7::sim {

namespace {

bool make_dirs(const std::string &path) {
  // Creates each prefix that ends before a slash, then the whole path: "/a/b" tries "/a", then
  // "/a/b". Starting at 1 skips the empty prefix before a leading slash.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  struct stat st{};
  // The final check is needed because EEXIST is also returned for an existing file that is not a
  // directory.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool write_file(const std::string &path, const std::string &text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // A short write counts as failure, and close runs in either case.
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return close(fd) == 0 && ok;
}

}  // namespace

bool make_sim_dir(const std::string &path, SimDir &dir, std::string &err) {
  if (path.empty() || !make_dirs(path)) {
    err = "cannot create directory " + path + ": " + std::strerror(errno);
    return false;
  }
  char abs[PATH_MAX];
  // realpath is called only after creation, since it needs the path to exist.
  if (realpath(path.c_str(), abs) == nullptr) {
    err = "realpath " + path + ": " + std::strerror(errno);
    return false;
  }
  dir.root = abs;
  if (!make_dirs(dir.serial_dir())) {
    err = "cannot create " + dir.serial_dir();
    return false;
  }
  return true;
}

bool make_mount_point(const SimDir &dir, std::string &err) {
  const std::string vol = dir.volume();
  struct stat st{};
  // A FUSE mount whose process died makes stat fail with ENOTCONN; a lazy detach frees the mount
  // point so make_dirs can go ahead.
  if (stat(vol.c_str(), &st) != 0 && errno == ENOTCONN) umount2(vol.c_str(), MNT_DETACH);
  if (!make_dirs(vol)) {
    err = "cannot create mount point " + vol + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool write_mount_table(const SimDir &dir, bool with_volume, std::string &err) {
  const std::string line =
      with_volume ? std::string(FuseVolume::FSNAME) + " " + dir.volume() + " fuse.kx7sim rw 0 0\n" : "";
  if (write_file(dir.mounts(), line)) return true;
  err = "cannot write " + dir.mounts();
  return false;
}

bool touch(const std::string &path) { return write_file(path, ""); }

}  // namespace kx7::sim
