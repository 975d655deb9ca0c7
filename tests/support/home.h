// A throwaway HOME for tests: the data directory as the installation leaves
// it (or parts of it missing), and the discovery seams pointed at a
// simulator or at nothing, all put back when the object goes.
#pragma once

#include <string>

#include "scoped.h"

namespace kx7::test {

class SimProcess;

struct HomeOptions {
  bool data_dir = true;  // .orvanekx7
  bool config = true;    // .orvanekx7/config holding "LAST_IM_TM= \n" (needs data_dir)
  bool logs = true;      // .orvanekx7/logs (needs data_dir)
  std::string name = "home";  // the home directory's own name; any bytes a path may hold
};

// Sets HOME, KX7_MOUNTS, KX7_SERIAL_DIR, KX7_LOCK_DIR and KX7_LINK_DIR for
// the life of the object; the previous values come back afterwards. Without a simulator the mount table
// is an empty file and the serial directory an empty directory, both outside
// the home: no unit anywhere.
class TempHome {
 public:
  explicit TempHome(const HomeOptions &options = {});
  explicit TempHome(const SimProcess &sim, const HomeOptions &options = {});
  TempHome(const TempHome &) = delete;
  TempHome &operator=(const TempHome &) = delete;

  const std::string &path() const { return home_; }
  // A scratch directory beside the home (the home's parent), removed with it.
  std::string scratch() const { return root_.path().string(); }
  std::string data_dir() const { return home_ + "/.orvanekx7"; }
  std::string logs_dir() const { return data_dir() + "/logs"; }
  std::string config_file() const { return data_dir() + "/config"; }
  std::string app_log_path() const { return logs_dir() + "/kx7_application.log"; }
  // KX7_LINK_DIR: where the installation would link the program names.
  std::string link_dir() const { return scratch() + "/link"; }
  // Text of the application log, "" when there is none yet.
  std::string app_log() const;

  // Discovery from here on: the simulator's volume and serial port, or no
  // unit at all, or a mount table or serial directory of the test's own.
  void show_unit(const SimProcess &sim);
  void hide_unit();
  void set_mounts(const std::string &mounts_file);
  void set_serial_dir(const std::string &serial_dir);

 private:
  TempDir root_;
  std::string home_;
  ScopedEnv home_env_;
  ScopedEnv mounts_env_;
  ScopedEnv serial_env_;
  ScopedEnv lock_env_;  // exchange locks beside the home, never in /run/lock
  ScopedEnv link_env_;  // the installation's link directory: an empty one beside the home
};

}  // namespace kx7::test
