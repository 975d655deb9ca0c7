// The threshold ranges of monitoring-system check plugins, as -w and -c
// take them: "10" (alert outside 0 to 10), "10:" (below 10), "~:10" (above
// 10), "10:20" (outside 10 to 20) and "@10:20" (inside 10 to 20, ends
// included).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kx7::console {

struct check_range {
  double low = 0;
  double high = 0;
  bool low_open = false;   // "~": no lower end
  bool high_open = false;  // nothing after ':': no upper end
  bool inside = false;     // '@': the alert is inside the range
  std::string text;        // as given, for the performance data

  // True when value is one the range alerts on.
  bool alerts(double value) const;
};

// The range text means, or nothing when it is not a range (empty, a
// number that is not one, or an upper end below the lower).
std::optional<check_range> parse_check_range(std::string_view text);

}  // namespace kx7::console
