// The few statistics the benchmarks report their samples by.
#pragma once

#include <algorithm>
#include <numeric>
#include <vector>

namespace kx7::bench {

// The middle sample (the upper one of an even count); v must not be empty.
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

inline double mean(const std::vector<double> &v) {
  return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

}  // namespace kx7::bench
