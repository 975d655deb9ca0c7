#include "fuse-volume.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "fuse-ops.h"
#include <fuse_lowlevel.h>

namespace kx7::sim {

FuseVolume::FuseVolume(Peer &peer) : file_(peer) {}

FuseVolume::~FuseVolume() { unmount(); }

bool FuseVolume::mount(const std::string &mountpoint, std::string &err) {
  std::string fsname_opt = std::string("fsname=") + FSNAME + ",subtype=kx7sim";
  std::vector<std::string> words = {"kx7sim", "-o", fsname_opt};
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  fuse_args args = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());
  const fuse_operations ops = volume_operations();
  fuse_ = fuse_new(&args, &ops, sizeof ops, this);
  fuse_opt_free_args(&args);
  if (fuse_ == nullptr) {
    err = "fuse_new failed";
    return false;
  }
  if (fuse_mount(fuse_, mountpoint.c_str()) != 0) {
    fuse_destroy(fuse_);
    fuse_ = nullptr;
    err = "cannot mount the volume at " + mountpoint;
    return false;
  }
  stop_fd_ = eventfd(0, EFD_CLOEXEC);
  if (stop_fd_ < 0) {
    err = "eventfd failed";
    unmount();
    return false;
  }
  thread_ = std::thread([this] { serve(); });
  return true;
}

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
    if (p[1].revents != 0) break;
    if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break;  // unmounted under us
    if (!(p[0].revents & POLLIN)) continue;
    const int res = fuse_session_receive_buf(se, &buf);
    if (res == -EINTR || res == -EAGAIN) continue;
    if (res <= 0) break;
    fuse_session_process_buf(se, &buf);
  }
  std::free(buf.mem);
}

void FuseVolume::pause_ms(unsigned ms) const {
  pollfd p = {stop_fd_, POLLIN, 0};
  while (poll(&p, 1, static_cast<int>(ms)) < 0 && errno == EINTR) {
  }
}

void FuseVolume::unmount() {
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
