// Named fields of the configuration and array buffers that the control
// protocol can read and set by name.
#pragma once

#include <cstddef>
#include <string>

namespace kx7::sim {

enum class Which { CONFIG, ARRAY };

struct NamedField {
  const char *name;
  Which which;
  size_t at;
  size_t width;
  bool text;  // blank-padded characters instead of a little-endian number
};

const NamedField *find_field(const std::string &name);

}  // namespace kx7::sim
