// Finding the unit: the one the administrator named, else the one that
// answered last, else each mounted "/dev" volume in mount-table order and
// then the serial ports.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "link/field-map.h"
#include "internal/kx7-internal.h"
#include "link/mount-table.h"
#include "link/unit-name.h"
#include "app/paths.h"

namespace kx7 {

namespace {
int use_serial_only = 0;
constexpr int SERIAL_PORTS = 2;
std::string search_failure;

// The configuration the last search read, while nothing but reads has gone
// to the unit since.
struct search_copy {
  const _kx7info *record = nullptr;
  bool current = false;
  unsigned char config[DATA_SIZE] = {};
};
search_copy last_search;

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

bool probe_at(_kx7info *info, const std::string &path, int transport) {
  if (!set_path(info, path)) return false;
  return transport == TRANSPORT_FILE ? probe_volume(info) : probe(info, TRANSPORT_SERIAL);
}

// The mount points of the table's "/dev" lines, in order, each once.
bool listed_volumes(std::vector<std::string> *volumes) {
  std::ifstream mounts(mounts_path());
  if (!mounts) {
    log_device_error("kx7_find_adapter", "/proc/mounts: %s", std::strerror(errno));
    return false;
  }
  std::string line;
  while (std::getline(mounts, line)) {
    std::string mount_point;
    if (!unit_candidate(line, mount_point) || mount_point.size() > PATH_MAX_KX7) continue;
    bool seen = false;
    for (const std::string &v : *volumes) seen = seen || v == mount_point;
    if (!seen) volumes->push_back(mount_point);
  }
  return true;
}

bool search_mounts(_kx7info *info) {
  std::vector<std::string> volumes;
  return listed_volumes(&volumes) && probe_volumes(info, volumes) >= 0;
}

bool search_serial(_kx7info *info) {
  for (int port = 0; port < SERIAL_PORTS; ++port)
    if (probe_at(info, serial_port_path(port), TRANSPORT_SERIAL)) return true;
  return false;
}

bool search_everywhere(_kx7info *info) {
  if (use_serial_only != 1 && search_mounts(info)) return true;
  return search_serial(info);
}

std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// What a named path leads to: a mounted volume or a serial port. Empty
// when usable (transport set), else why not.
std::string named_kind(const std::string &path, int *transport) {
  if (path.empty() || path[0] != '/') return "is not an absolute path";
  if (path.size() > PATH_MAX_KX7) return "is too long";
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) return std::string("cannot be used: ") + std::strerror(errno);
  if (S_ISCHR(st.st_mode)) {
    *transport = TRANSPORT_SERIAL;
    return "";
  }
  if (!S_ISDIR(st.st_mode)) return "is neither a mount point nor a serial port";
  if (!volume_mounted_at(path)) return "is not a mounted volume (the mount table lists no /dev device there)";
  *transport = TRANSPORT_FILE;
  return "";
}

// A named unit is the only one tried.
bool find_named(_kx7info *info, const unit_name &named) {
  const std::string path = without_trailing_slashes(named.path);
  int transport = TRANSPORT_FILE;
  std::string why = named_kind(path, &transport);
  if (why.empty() && !probe_at(info, path, transport)) why = "does not answer";
  if (why.empty()) return true;
  search_failure = "The KX7 unit " + path + " (named by " + named.source + ") " + why + ".";
  return false;
}

// The unit where it answered last, when it still shows the same serial
// number there. A volume no longer mounted is not written to: what is left
// at its mount point is another disk's directory.
bool find_remembered(_kx7info *info) {
  remembered_unit last;
  if (!read_remembered_unit(&last)) return false;
  if (use_serial_only == 1 && last.transport != TRANSPORT_SERIAL) return false;
  if (last.transport == TRANSPORT_FILE && !volume_mounted_at(last.path)) return false;
  if (last.transport == TRANSPORT_SERIAL) {
    struct stat st{};
    if (stat(last.path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  }
  return probe_at(info, last.path, last.transport) && config_serial(info->config_buff) == last.serial;
}

void clear_record(_kx7info *info) {
  std::memset(info->path, 0, sizeof info->path);
  std::memset(info->reply_header, 0, sizeof info->reply_header);
  std::memset(info->array_buff, 0, sizeof info->array_buff);
  std::memset(info->config_buff, 0, sizeof info->config_buff);
}

void keep_search_copy(const _kx7info *info) {
  last_search.record = info;
  last_search.current = true;
  std::memcpy(last_search.config, info->config_buff, DATA_SIZE);
}
}  // namespace

void set_use_serial_only(int on) { use_serial_only = on; }

const std::string &unit_search_failure() { return search_failure; }

bool kx7_unit_present(const _kx7info *info) {
  if (info->transport == TRANSPORT_FILE) return volume_mounted_at(info->path);
  struct stat st{};
  return stat(info->path, &st) == 0;
}

int kx7_find_adapter(_kx7info *info) {
  const quiet_unanswered probing;  // a silent volume is not the unit; no log line each
  search_failure.clear();
  last_search.record = nullptr;
  clear_record(info);
  const unit_name named = named_unit();
  bool found = false;
  if (!named.path.empty()) {
    found = find_named(info, named);
  } else {
    found = find_remembered(info);
    if (!found) {
      clear_record(info);
      found = search_everywhere(info);
    }
  }
  if (!found) return -1;
  keep_search_copy(info);
  remember_unit(info);
  return 0;
}

void note_unit_command(const _kx7info *info, const unsigned char *request) {
  if (info == last_search.record && request[hdr::CMD] != CMD_READ_BUFFER) last_search.current = false;
}

bool config_from_search(const _kx7info *info) {
  return info == last_search.record && last_search.current &&
         std::memcmp(info->config_buff, last_search.config, DATA_SIZE) == 0;
}

int read_config_once(_kx7info *info) { return config_from_search(info) ? 0 : read_buffers(info, BUFF_CONFIG); }

}  // namespace kx7
