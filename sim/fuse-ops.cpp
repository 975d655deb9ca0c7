/*
 * Maps FUSE callbacks onto the volume's single command file, under a root directory that holds at
 * most that file. Each callback reaches the FuseVolume through FUSE's private data and works only
 * on its CommandFile, so all state lives there. Open and create store the file's current
 * generation in the handle, and read, write and truncate reject a handle whose generation no
 * longer matches. A write may report a delay, which is spent in the volume's pause_ms after the
 * write. volume_operations returns the table of these callbacks.
 */
#include "fuse-ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "fuse-volume.h"

namespace kx7::sim {

namespace {

// Valid only inside a FUSE callback; the private data is taken to be the FuseVolume, and op_init
// hands it back unchanged so that stays true.
FuseVolume &volume() { return *static_cast<FuseVolume *>(fuse_get_context()->private_data); }
CommandFile &file() { return volume().file(); }

bool is_root(const char *path) { return path != nullptr && std::strcmp(path, "/") == 0; }
// Only "/" followed by exactly the file name matches, so a longer name or any path below it is not
// the file.
bool is_file(const char *path) {
  return path != nullptr && path[0] == '/' && std::strcmp(path + 1, FuseVolume::FILE_NAME) == 0;
}

// A handle opened before the file was unlinked or made anew is stale.
bool handle_ok(const fuse_file_info *fi) {
  // A null fi (a call by path, with no open handle) passes; otherwise a handle opened before an
  // unlink or re-create no longer matches and gets an error.
  return fi == nullptr || fi->fh == file().generation();
}

void *op_init(fuse_conn_info *, fuse_config *cfg) {
  // No caching of names, attributes or data: every reply must be read from
  // the unit, never from a cache.
  cfg->entry_timeout = 0;
  cfg->attr_timeout = 0;
  cfg->negative_timeout = 0;
  // direct_io sends every read and write to the callbacks, hard_remove removes the file at unlink
  // even while open, and use_ino 0 leaves inode numbers to FUSE.
  cfg->direct_io = 1;
  cfg->hard_remove = 1;
  cfg->use_ino = 0;
  // The value returned becomes the private data every later callback sees, so it must stay the
  // volume.
  return fuse_get_context()->private_data;
}

int op_getattr(const char *path, struct stat *st, fuse_file_info *) {
  std::memset(st, 0, sizeof *st);
  st->st_uid = getuid();
  st->st_gid = getgid();
  // Every field not set below stays zero, and all three times read as the moment of the call.
  st->st_mtime = st->st_atime = st->st_ctime = std::time(nullptr);
  if (is_root(path)) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    return 0;
  }
  if (!is_file(path) || !file().exists()) return -ENOENT;
  st->st_mode = S_IFREG | file().mode();
  st->st_nlink = 1;
  // The size is asked of the command file on each call, since no attributes are cached.
  st->st_size = static_cast<off_t>(file().size());
  return 0;
}

int op_readdir(const char *path, void *buf, fuse_fill_dir_t fill, off_t, fuse_file_info *,
               fuse_readdir_flags) {
  if (!is_root(path)) return -ENOTDIR;
  fill(buf, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buf, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  // The offset is ignored and every entry is given in one pass, at most three names.
  if (file().exists()) fill(buf, FuseVolume::FILE_NAME, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  return 0;
}

int op_create(const char *path, mode_t mode, fuse_file_info *fi) {
  if (!is_file(path)) return -EACCES;  // the volume holds the command file only
  file().create(mode);
  fi->direct_io = 1;
  // Read after create, so the handle belongs to the file as create left it.
  fi->fh = file().generation();
  return 0;
}

int op_open(const char *path, fuse_file_info *fi) {
  if (!is_file(path) || !file().exists()) return -ENOENT;
  // Truncation comes before the generation is read, so the new handle matches the truncated file.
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
  // Checked before the cast to size_t, which would turn a negative offset into a huge one.
  if (offset < 0) return -EINVAL;
  unsigned delay_ms = 0;
  const long n = file().write(reinterpret_cast<const uint8_t *>(data), size,
                              static_cast<size_t>(offset), delay_ms);
  // pause_ms waits on the stop descriptor, so an unmount cuts the delay short; the writer's call
  // returns only after it.
  if (delay_ms > 0) volume().pause_ms(delay_ms);
  return static_cast<int>(n);
}

int op_truncate(const char *path, off_t size, fuse_file_info *fi) {
  // A missing file or stale handle answers ENOENT here, not ESTALE as in read and write.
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
  // Accepted and dropped: getattr always reports the running user and the current time.
  return is_root(path) || (is_file(path) && file().exists()) ? 0 : -ENOENT;
}

int op_utimens(const char *path, const timespec *, fuse_file_info *) {
  return is_root(path) || (is_file(path) && file().exists()) ? 0 : -ENOENT;
}

// Nothing is buffered between calls, so these have nothing to do.
int op_flush(const char *, fuse_file_info *) { return 0; }
int op_fsync(const char *, int, fuse_file_info *) { return 0; }
int op_release(const char *, fuse_file_info *) { return 0; }

}  // namespace

fuse_operations volume_operations() {
  // Value-initialised, so every callback not set below stays null.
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

}  // namespace kx7::sim
