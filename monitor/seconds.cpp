/*
 * Parses a positive decimal number of seconds up to max, rejecting trailing text, overflow, NaN
 * and infinity.
 */
#include "seconds.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace kx7::mon {

bool parse_seconds(const char *text, double max, double *seconds) {
  char *end = nullptr;
  errno = 0;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value) || value <= 0 || value > max) return false;
  *seconds = value;
  return true;
}

}  // namespace kx7::mon
