// Where the unit is: named by the administrator, or remembered from the
// last time it answered. A named unit is the only one tried; a remembered
// one is tried first and must show the serial number it showed then. Only
// when neither is there does the search write to every mounted volume.
#pragma once

#include <string>

#include "link/kx7.h"

namespace kx7 {

// The file in the data directory that names the unit (its first line), and
// the one where the search remembers the unit that answered.
constexpr const char *UNIT_NAME_FILE = "unit";
constexpr const char *LAST_UNIT_FILE = "last-unit";
constexpr const char *UNIT_ENV = "KX7_UNIT";

// A unit named by the administrator, and where the name came from: the
// command line's --unit, the variable KX7_UNIT, or the file. An empty path
// when none names one.
struct unit_name {
  std::string path;
  std::string source;  // "--unit", "KX7_UNIT" or the file's path
};

// The command line's --unit PATH; nullptr or "" forgets it. It outranks
// KX7_UNIT, which outranks the file.
void set_unit_option(const char *path);
unit_name named_unit();

// The unit as it answered last: its path, transport and serial number.
struct remembered_unit {
  std::string path;
  int transport = TRANSPORT_FILE;
  std::string serial;  // the configuration's serial-number bytes as they came
};
// False when nothing is remembered or the file cannot be read as one.
bool read_remembered_unit(remembered_unit *unit);
// Records the unit the record reaches (after a search found it); the file
// is written only when what it says changes.
void remember_unit(const _kx7info *info);
// The serial-number bytes of a configuration buffer.
std::string config_serial(const unsigned char *config_buff);

// Why the last kx7_find_adapter failed when a named unit did not answer
// ("The KX7 unit named by KX7_UNIT, /mnt/kx7, does not answer."); empty
// after a success or a failed search of every volume and port.
const std::string &unit_search_failure();

}  // namespace kx7
