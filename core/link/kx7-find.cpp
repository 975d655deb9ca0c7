// Finding the unit: each mounted "/dev" volume in mount-table order, then
// the serial ports.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "link/field-map.h"
#include "internal/kx7-internal.h"
#include "link/mount-table.h"
#include "app/paths.h"

namespace kx7 {

namespace {
int use_serial_only = 0;
constexpr int SERIAL_PORTS = 2;

bool set_path(_kx7info *info, const std::string &path) {
  if (path.size() > PATH_MAX_KX7) return false;
  std::snprintf(info->path, sizeof info->path, "%s", path.c_str());
  return true;
}

// Asks whoever is at info->path for its configuration; true when a unit answered.
bool probe(_kx7info *info, int transport) {
  info->transport = transport;
  return read_buffers(info, BUFF_CONFIG) == 0 &&
         info->config_buff[cfg::SIGNATURE] == cfg::SIG0 && info->config_buff[cfg::SIGNATURE + 1] == cfg::SIG1;
}

// A volume that does not answer keeps no command file of this search: the
// file is removed when this probe made it, never when it was there before.
// The lock is held from the look to the removal, so no other program's
// exchange can come between them.
bool probe_volume(_kx7info *info) {
  const exchange_lock lock(info->path);
  if (!lock.ok()) return false;
  const std::string name = command_file_path(info->path);
  struct stat st{};
  const bool was_there = lstat(name.c_str(), &st) == 0 || errno != ENOENT;
  const bool answered = probe(info, TRANSPORT_FILE);
  if (!answered && !was_there) unlink(name.c_str());
  return answered;
}

bool search_mounts(_kx7info *info) {
  std::ifstream mounts(mounts_path());
  if (!mounts) {
    log_device_error("kx7_find_adapter", "/proc/mounts: %s", std::strerror(errno));
    return false;
  }
  std::string line;
  while (std::getline(mounts, line)) {
    std::string mount_point;
    if (!unit_candidate(line, mount_point)) continue;
    if (set_path(info, mount_point) && probe_volume(info)) return true;
  }
  return false;
}

bool search_serial(_kx7info *info) {
  for (int port = 0; port < SERIAL_PORTS; ++port)
    if (set_path(info, serial_port_path(port)) && probe(info, TRANSPORT_SERIAL)) return true;
  return false;
}
}  // namespace

void set_use_serial_only(int on) { use_serial_only = on; }

bool kx7_unit_present(const _kx7info *info) {
  if (info->transport == TRANSPORT_FILE) return volume_mounted_at(info->path);
  struct stat st{};
  return stat(info->path, &st) == 0;
}

int kx7_find_adapter(_kx7info *info) {
  const quiet_unanswered probing;  // a silent volume is not the unit; no log line each
  std::memset(info->path, 0, sizeof info->path);
  std::memset(info->reply_header, 0, sizeof info->reply_header);
  std::memset(info->array_buff, 0, sizeof info->array_buff);
  std::memset(info->config_buff, 0, sizeof info->config_buff);
  if (use_serial_only != 1 && search_mounts(info)) return 0;
  return search_serial(info) ? 0 : -1;
}

}  // namespace kx7
