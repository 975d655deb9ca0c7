// The parts of the programs' help texts that they share: the files in the
// data directory and the environment every program reads.
#pragma once

#include <cstdio>

namespace kx7 {

// "Files:" with the data directory's entries that every program uses.
void print_common_files(FILE *out);
// "Environment:" with the variables every program reads; each program
// adds its own lines after it.
void print_common_environment(FILE *out);

}  // namespace kx7
