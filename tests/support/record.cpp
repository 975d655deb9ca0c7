/*
 * Zeroes device records and fills in the transport and the path, either given directly or taken
 * from a running simulator.
 */
#include "record.h"

#include <cstring>
#include <stdexcept>

#include "sim_process.h"

namespace kx7::test {

std::unique_ptr<_kx7info> blank_record() {
  auto info = std::make_unique<_kx7info>();
  std::memset(info.get(), 0, sizeof *info);
  return info;
}

void init_record(_kx7info &info, int transport, const std::string &path) {
  // The path needs one more byte for its terminating NUL, so a path as long as the array is
  // refused.
  if (path.size() >= sizeof info.path) throw std::length_error("a device path too long for the record: " + path);
  std::memset(&info, 0, sizeof info);
  info.transport = transport;
  std::memcpy(info.path, path.c_str(), path.size() + 1);
}

void init_record(_kx7info &info, const SimProcess &sim, int transport) {
  // TRANSPORT_FILE takes the volume; any other transport takes the serial device.
  init_record(info, transport, transport == TRANSPORT_FILE ? sim.volume() : sim.serial_device());
}

}  // namespace kx7::test
