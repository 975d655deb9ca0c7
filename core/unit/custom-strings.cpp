// Text tables for the unit's codes.
#include "unit/custom-strings.h"

namespace kx7 {

// Each table except mirror_status ends with an empty entry at its maximum index, which code_text
// returns for any code at or past it.
const char *const array_type[max_array_types + 1] = {
    "Not Installed", "Single Channel", "RAID-1  + Backup", "Big Volume",
    "Big Volume + Slave", "RAID-0", "RAID-10", "RAID-5",
    "RAID-50", "Large Volume Technology", "RAID-1", "Kopvane",
    "",
};

const char *const array_status[max_array_status + 1] = {
    "IDLE",
    "REBUILD IN PROGRESS",
    "REBUILD SUCCESSFULLY COMPLETED",
    "REBUILD COMPLETED WITH ERROR",
    "REBUILD TERMINATED BY USER",
    "SOURCE DRlVE FAILED DURING REBUILD",
    "TARGET DRlVE FAILED DURING REBUILD",
    "REBUILD IS PENDING",
    "DRIVE FAILED DURING REBUILD",
    "REBUILD PAUSED BY USER",
    "REBUILD PAUSED BY USER",
    "TARGET DRIVE IS SMALLER THAN SOURCE DRIVE",
    "",
};

// With no empty last entry, code_text returns "DATA IS IDENTICAL" for code 2 and any higher code.
const char *const mirror_status[3] = {"NOT IN MIRROR MODE", "DATA NOT IDENTICAL", "DATA IS IDENTICAL"};

const char *const host_type[max_host_type + 1] = {"Parallel", "SATA", "FireWire", "USB", "TCP/IP", "NAS", ""};

}  // namespace kx7
