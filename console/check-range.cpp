/*
 * Parses threshold ranges in the monitoring-plugin syntax into check_range bounds, open ends and
 * an inside flag; alerts() tests a value against them. For example, "10:20" alerts for 5 and 25,
 * while "@10:20" alerts for 15.
 */
#include "check-range.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace kx7::console {

namespace {

// A whole text as a finite number.
std::optional<double> number(std::string_view text) {
  if (text.empty() || text.size() > 64) return std::nullopt;
  const std::string s(text);
  char *end = nullptr;
  // errno is reset so that an ERANGE from this strtod call can be detected.
  errno = 0;
  const double value = std::strtod(s.c_str(), &end);
  // The parse must consume the whole text, which rejects "10x"; infinities and NaN are refused.
  if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

bool check_range::alerts(double value) const {
  const bool below = !low_open && value < low;
  const bool above = !high_open && value > high;
  const bool outside = below || above;
  // With '@' the alert falls inside the bounds instead of outside them.
  return inside ? !outside : outside;
}

std::optional<check_range> parse_check_range(std::string_view text) {
  check_range r;
  r.text = std::string(text);
  if (!text.empty() && text.front() == '@') {
    r.inside = true;
    text.remove_prefix(1);
  }
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    // "N": 0 to N.
    const std::optional<double> high = number(text);
    if (!high) return std::nullopt;
    r.high = *high;
  } else {
    const std::string_view start = text.substr(0, colon);
    const std::string_view end = text.substr(colon + 1);
    // "~" removes the lower bound; an empty start keeps the default low.
    if (start == "~") {
      r.low_open = true;
    } else if (!start.empty()) {
      const std::optional<double> low = number(start);
      if (!low) return std::nullopt;
      r.low = *low;
    }
    if (end.empty()) {
      r.high_open = true;
    } else {
      const std::optional<double> high = number(end);
      if (!high) return std::nullopt;
      r.high = *high;
    }
  }
  // Rejects reversed bounds such as "20:10".
  if (!r.low_open && !r.high_open && r.high < r.low) return std::nullopt;
  return r;
}

}  // namespace kx7::console
