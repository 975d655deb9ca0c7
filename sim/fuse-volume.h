// The unit's volume: a FUSE file system holding only the command file,
// served on a thread of its own that waits in poll(2).
#pragma once

#define FUSE_USE_VERSION 31

#include <memory>
#include <string>
#include <thread>

#include "command-file.h"
#include "peer.h"

struct fuse;

namespace kx7::sim {

class FuseVolume {
 public:
  static constexpr const char *FSNAME = "/dev/kx7sim";
  static constexpr const char *FILE_NAME = "kx7cmd";

  explicit FuseVolume(Peer &peer);
  ~FuseVolume();
  FuseVolume(const FuseVolume &) = delete;
  FuseVolume &operator=(const FuseVolume &) = delete;

  // Mounts at mountpoint and starts serving; false with err set on failure.
  bool mount(const std::string &mountpoint, std::string &err);
  // Stops serving and unmounts; safe to call twice.
  void unmount();

  CommandFile &file() { return file_; }
  // Waits up to ms, returning early when the volume is being unmounted.
  void pause_ms(unsigned ms) const;

 private:
  void serve();

  CommandFile file_;
  struct fuse *fuse_ = nullptr;
  int stop_fd_ = -1;
  std::thread thread_;
};

}  // namespace kx7::sim
