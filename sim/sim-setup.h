// Preparing and tidying the simulator's directory.
#pragma once

#include <string>

#include "sim-dir.h"

namespace kx7::sim {

// Creates the directory (and its parents) and returns its absolute path in
// dir.root; false with err set on failure.
bool make_sim_dir(const std::string &path, SimDir &dir, std::string &err);
// The volume's mount point, emptied of a mount left behind by a killed run.
bool make_mount_point(const SimDir &dir, std::string &err);
// One mount table line for the volume, or an empty table without one.
bool write_mount_table(const SimDir &dir, bool with_volume, std::string &err);
bool touch(const std::string &path);

}  // namespace kx7::sim
