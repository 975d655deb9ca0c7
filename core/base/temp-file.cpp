/*
 * Records each guarded path in a fixed table that a fatal-signal hook walks, unlinking every
 * marked file. The destructor or keep clears the mark, so a signal removes only live, unkept
 * files.
 */
#include "base/temp-file.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>

namespace kx7 {

namespace {

constexpr int SLOTS = 8;
constexpr size_t PATH_SIZE = 10000;

// Read by the signal handler: a slot's path is written before it is marked.
char paths[SLOTS][PATH_SIZE];
volatile sig_atomic_t in_use[SLOTS];

void remove_all(int) {
  for (int i = 0; i < SLOTS; ++i)
    if (in_use[i]) unlink(paths[i]);
}

}  // namespace

temp_file_guard::temp_file_guard(const std::string &path) : path_(path) {
  for (int i = 0; i < SLOTS && slot_ < 0; ++i) {
    if (in_use[i] || path.size() >= PATH_SIZE) continue;
    std::snprintf(paths[i], PATH_SIZE, "%s", path.c_str());
    in_use[i] = 1;
    slot_ = i;
  }
  // A path that is too long, or that finds all eight slots taken, gets no hook; the destructor
  // still removes it.
  if (slot_ >= 0) hook_ = std::make_unique<fatal_signal_hook>(remove_all);
}

temp_file_guard::~temp_file_guard() {
  if (!kept_) unlink(path_.c_str());
  hook_.reset();
  if (slot_ >= 0) in_use[slot_] = 0;
}

void temp_file_guard::keep() {
  kept_ = true;
  if (slot_ >= 0) in_use[slot_] = 0;
}

}  // namespace kx7
