// A period given as text (an environment variable or a setting).
#pragma once

namespace kx7::mon {

// A number of seconds above 0 and at most max, decimals allowed; false
// (and *seconds untouched) for anything else.
bool parse_seconds(const char *text, double max, double *seconds);

}  // namespace kx7::mon
