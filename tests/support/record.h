// Device records for tests, set up as discovery would leave them: zeroed,
// with the transport and the unit's path.
#pragma once

#include <memory>
#include <string>

#include "link/kx7.h"

namespace kx7::test {

class SimProcess;

// A record with every byte zero, on the heap (it is about 14 KiB).
std::unique_ptr<_kx7info> blank_record();

// Zeroes info and points it at path over transport; throws when the path
// does not fit.
void init_record(_kx7info &info, int transport, const std::string &path);
// The same at the simulator's volume (TRANSPORT_FILE) or serial port
// (TRANSPORT_SERIAL).
void init_record(_kx7info &info, const SimProcess &sim, int transport);

}  // namespace kx7::test
