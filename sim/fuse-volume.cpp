/*
 * Mounts the command file as a FUSE file system and serves its requests on a thread of its own.
 * The callbacks at the top find the FuseVolume through FUSE's private data and act only on its
 * CommandFile; handles carry the file's generation so stale ones are refused, and a write's delay
 * is spent in pause_ms. mount creates the FUSE object, mounts it, makes an eventfd and starts
 * serve, which polls the session descriptor and that eventfd together. unmount writes the eventfd
 * to end serve and any pause, joins the thread, then unmounts and destroys; the destructor calls
 * it again.
 */
#include "fuse-volume.h"

#include <fcntl.h>
#include <fuse.h>
#include <fuse_lowlevel.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace kx7::sim {

// The file system operations: the root directory and the command file.
namespace {

FuseVolume &volume() { return *static_cast<FuseVolume *>(fuse_get_context()->private_data); }
CommandFile &file() { return volume().file(); }

bool is_root(const char *path) { return path != nullptr && std::strcmp(path, "/") == 0; }
bool is_file(const char *path) {
  return path != nullptr && path[0] == '/' && std::strcmp(path + 1, FuseVolume::FILE_NAME) == 0;
}

// A handle opened before the file was unlinked or made anew is stale.
bool handle_ok(const fuse_file_info *fi) {
  // A null fi, a call by path alone, passes; otherwise the handle's generation must still be the
  // file's.
  return fi == nullptr || fi->fh == file().generation();
}

void *op_init(fuse_conn_info *, fuse_config *cfg) {
  // No caching of names, attributes or data: every reply must be read from
  // the unit, never from a cache.
  cfg->entry_timeout = 0;
  cfg->attr_timeout = 0;
  cfg->negative_timeout = 0;
  cfg->direct_io = 1;
  cfg->hard_remove = 1;
  cfg->use_ino = 0;
  // Handed back unchanged so every later callback still finds this FuseVolume.
  return fuse_get_context()->private_data;
}

int op_getattr(const char *path, struct stat *st, fuse_file_info *) {
  std::memset(st, 0, sizeof *st);
  st->st_uid = getuid();
  st->st_gid = getgid();
  st->st_mtime = st->st_atime = st->st_ctime = std::time(nullptr);
  if (is_root(path)) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    return 0;
  }
  if (!is_file(path) || !file().exists()) return -ENOENT;
  st->st_mode = S_IFREG | file().mode();
  st->st_nlink = 1;
  st->st_size = static_cast<off_t>(file().size());
  return 0;
}

int op_readdir(const char *path, void *buf, fuse_fill_dir_t fill, off_t, fuse_file_info *,
               fuse_readdir_flags) {
  if (!is_root(path)) return -ENOTDIR;
  fill(buf, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buf, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  if (file().exists()) fill(buf, FuseVolume::FILE_NAME, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  return 0;
}

int op_create(const char *path, mode_t mode, fuse_file_info *fi) {
  if (!is_file(path)) return -EACCES;  // the volume holds the command file only
  file().create(mode);
  fi->direct_io = 1;
  fi->fh = file().generation();
  return 0;
}

int op_open(const char *path, fuse_file_info *fi) {
  if (!is_file(path) || !file().exists()) return -ENOENT;
  if (fi->flags & O_TRUNC) file().truncate(0);
  fi->direct_io = 1;
  fi->fh = file().generation();
  return 0;
}

int op_read(const char *path, char *out, size_t size, off_t offset, fuse_file_info *fi) {
  if (!is_file(path) || !handle_ok(fi)) return -ESTALE;
  return static_cast<int>(
      file().read(reinterpret_cast<uint8_t *>(out), size, static_cast<size_t>(offset)));
}

int op_write(const char *path, const char *data, size_t size, off_t offset, fuse_file_info *fi) {
  if (!is_file(path) || !handle_ok(fi)) return -ESTALE;
  if (offset < 0) return -EINVAL;
  unsigned delay_ms = 0;
  const long n = file().write(reinterpret_cast<const uint8_t *>(data), size,
                              static_cast<size_t>(offset), delay_ms);
  // pause_ms waits on stop_fd_, so unmount cuts a pending delay short.
  if (delay_ms > 0) volume().pause_ms(delay_ms);
  return static_cast<int>(n);
}

int op_truncate(const char *path, off_t size, fuse_file_info *fi) {
  if (!is_file(path) || !file().exists() || !handle_ok(fi)) return -ENOENT;
  if (size < 0) return -EINVAL;
  file().truncate(static_cast<size_t>(size));
  return 0;
}

int op_unlink(const char *path) {
  if (!is_file(path) || !file().exists()) return -ENOENT;
  file().unlink();
  return 0;
}

int op_chmod(const char *path, mode_t mode, fuse_file_info *) {
  if (is_root(path)) return -EPERM;
  if (!is_file(path) || !file().exists()) return -ENOENT;
  file().set_mode(mode);
  return 0;
}

int op_chown(const char *path, uid_t, gid_t, fuse_file_info *) {
  return is_root(path) || (is_file(path) && file().exists()) ? 0 : -ENOENT;
}

int op_utimens(const char *path, const timespec *, fuse_file_info *) {
  return is_root(path) || (is_file(path) && file().exists()) ? 0 : -ENOENT;
}

int op_flush(const char *, fuse_file_info *) { return 0; }
int op_fsync(const char *, int, fuse_file_info *) { return 0; }
int op_release(const char *, fuse_file_info *) { return 0; }

fuse_operations volume_operations() {
  fuse_operations ops{};
  ops.init = op_init;
  ops.getattr = op_getattr;
  ops.readdir = op_readdir;
  ops.create = op_create;
  ops.open = op_open;
  ops.read = op_read;
  ops.write = op_write;
  ops.truncate = op_truncate;
  ops.unlink = op_unlink;
  ops.chmod = op_chmod;
  ops.chown = op_chown;
  ops.utimens = op_utimens;
  ops.flush = op_flush;
  ops.fsync = op_fsync;
  ops.release = op_release;
  return ops;
}

}  // namespace

FuseVolume::FuseVolume(Peer &peer) : file_(peer) {}

FuseVolume::~FuseVolume() { unmount(); }

bool FuseVolume::mount(const std::string &mountpoint, std::string &err) {
  std::string fsname_opt = std::string("fsname=") + FSNAME + ",subtype=kx7sim";
  std::vector<std::string> words = {"kx7sim", "-o", fsname_opt};
  std::vector<char *> argv;
  // argv points into the strings of words, so words must outlive fuse_new's parsing of args.
  for (std::string &w : words) argv.push_back(w.data());
  fuse_args args = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());
  const fuse_operations ops = volume_operations();
  // this becomes the private data the callbacks read back through fuse_get_context.
  fuse_ = fuse_new(&args, &ops, sizeof ops, this);
  fuse_opt_free_args(&args);
  if (fuse_ == nullptr) {
    err = "fuse_new failed";
    return false;
  }
  // On failure fuse_ is destroyed and reset to null, so a later unmount finds nothing to undo.
  if (fuse_mount(fuse_, mountpoint.c_str()) != 0) {
    fuse_destroy(fuse_);
    fuse_ = nullptr;
    err = "cannot mount the volume at " + mountpoint;
    return false;
  }
  // If this fails, unmount still works: no thread has started, so thread_ is not joinable and only
  // the mount is undone.
  stop_fd_ = eventfd(0, EFD_CLOEXEC);
  if (stop_fd_ < 0) {
    err = "eventfd failed";
    unmount();
    return false;
  }
  // Started last, once stop_fd_ is valid, because serve polls it.
  thread_ = std::thread([this] { serve(); });
  return true;
}

// A loop of its own instead of fuse_loop, so that a write to stop_fd_ can end it; poll waits with
// no timeout.
void FuseVolume::serve() {
  fuse_session *se = fuse_get_session(fuse_);
  const int fd = fuse_session_fd(se);
  fuse_buf buf{};
  while (!fuse_session_exited(se)) {
    pollfd p[2] = {{fd, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Any event on the stop descriptor ends serving before another request is read.
    if (p[1].revents != 0) break;
    if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break;  // unmounted under us
    if (!(p[0].revents & POLLIN)) continue;
    const int res = fuse_session_receive_buf(se, &buf);
    // Interrupted or nothing there: poll again; zero or another negative result means the session
    // is over.
    if (res == -EINTR || res == -EAGAIN) continue;
    if (res <= 0) break;
    fuse_session_process_buf(se, &buf);
  }
  // buf.mem is filled by fuse_session_receive_buf and reused across requests, so it is freed once
  // here.
  std::free(buf.mem);
}

void FuseVolume::pause_ms(unsigned ms) const {
  pollfd p = {stop_fd_, POLLIN, 0};
  // Returns after ms, or at once if stop_fd_ is readable; EINTR restarts the wait with the full
  // ms.
  while (poll(&p, 1, static_cast<int>(ms)) < 0 && errno == EINTR) {
  }
}

void FuseVolume::unmount() {
  // A second call finds fuse_ null and returns, which makes it safe from the destructor.
  if (fuse_ == nullptr) return;
  if (thread_.joinable()) {
    const uint64_t one = 1;
    (void)!::write(stop_fd_, &one, sizeof one);
    thread_.join();
  }
  fuse_unmount(fuse_);
  fuse_destroy(fuse_);
  fuse_ = nullptr;
  if (stop_fd_ >= 0) close(stop_fd_);
  stop_fd_ = -1;
}

}  // namespace kx7::sim
