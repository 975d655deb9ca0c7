// The installation's `config` file with its one "LAST_IM_TM=" line (the
// time of the last finished copy), and the checks every front end runs
// before it talks to the unit.
#pragma once

#include <cstdint>

namespace kx7 {

constexpr const char *PRODUCT_NAME = "Mirvox KX7";
constexpr const char *LAST_IMAGE_KEY = "LAST_IM_TM";

// Rewrites `config` whole as "LAST_IM_TM= <when>\n", atomically; 0 or -1.
int write_last_image_time(int64_t when);
// The time of the last "LAST_IM_TM" line that carries one (a negative number
// is none): 0 and *when set; 1 when the file holds no such time (as the
// installer leaves it); -1 when it cannot be read as a regular file of at
// most 1 MiB.
int read_last_image_time(int64_t *when);

// The program runs as root (its effective user id is 0): the programs act
// on the whole machine's disks. The USER variable has no say: sudo, su
// and cron's environments set it differently, or not at all.
bool is_root_user();
// The installation's `config` file exists as a regular file: 0, else -1
// (a `config` that is something else is named in the application log).
// Every front end judges the installation by this alone, whatever the
// file's size.
int check_install_directory();

}  // namespace kx7
