// Test support: a running kx7sim in a throwaway directory (a TempHome from
// home.h points the programs at it). It cleans up after itself, including
// the FUSE mount, whatever the test's outcome.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kx7::test {

struct SimOptions {
  bool fuse = true;    // serve the command file volume
  bool serial = true;  // serve the pseudo-terminal serial port
  std::string serial_name = "ttyS0";
  unsigned baud = 0;  // paces the serial line (kx7sim --baud); 0: not paced
};

// One line of the simulator's "log list": a command buffer it received.
struct ReceivedBuffer {
  uint64_t index = 0;
  std::string transport;  // "file" or "serial"
  int cmd = 0;
  int sub = 0;
  int seq = 0;
  std::string outcome;  // done, refused-N, noanswer, unplugged, badecho, short, long, corrupt
  int send_size = -1;   // serial frame sizes; -1 for the file
  int recv_size = -1;
  int byte24 = 0;  // log block number
  int byte26 = 0;  // last-block flag of a log block read
  uint32_t flash_address = 0;  // bytes 60-63
};

class SimProcess {
 public:
  // Starts kx7sim (KX7SIM_PATH) and waits for it to be ready; throws
  // std::runtime_error if it does not come up within 10 seconds.
  explicit SimProcess(const SimOptions &options = {});
  ~SimProcess();
  SimProcess(const SimProcess &) = delete;
  SimProcess &operator=(const SimProcess &) = delete;

  const std::string &dir() const { return dir_; }
  std::string volume() const { return dir_ + "/vol"; }
  std::string mounts_file() const { return dir_ + "/mounts"; }
  std::string serial_dir() const { return dir_ + "/serial"; }
  std::string serial_device() const { return serial_dir() + "/" + serial_name_; }

  // Sends one control request; returns the reply lines (joined by '\n',
  // without the end line). Throws std::runtime_error on an ERR reply.
  std::string ctl(const std::string &line);
  // Same, but an ERR reply returns false (reply holds the ERR line).
  bool try_ctl(const std::string &line, std::string &reply);

  std::vector<ReceivedBuffer> received();
  // The unit's flash: length bytes from address, and "flash status" as
  // key and value.
  std::vector<uint8_t> flash_bytes(uint32_t address, size_t length);
  std::map<std::string, std::string> flash_status();
  // The 1024 bytes of received buffer number index (from 1).
  std::vector<uint8_t> received_bytes(uint64_t index);

 private:
  void stop();

  std::string dir_;
  std::string serial_name_;
  pid_t pid_ = -1;
};

}  // namespace kx7::test
