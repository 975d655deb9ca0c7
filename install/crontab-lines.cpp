#include "crontab-lines.h"

#include <functional>

namespace kx7::inst {

namespace {

std::string trimmed(const std::string &text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Calls each(line, with_end) for every line, the last one possibly
// without its line end.
void for_each_line(const std::string &table, const std::function<void(const std::string &, bool)> &each) {
  size_t start = 0;
  while (start < table.size()) {
    const size_t end = table.find('\n', start);
    if (end == std::string::npos) {
      each(table.substr(start), false);
      return;
    }
    each(table.substr(start, end - start), true);
    start = end + 1;
  }
}

}  // namespace

bool crontab_has_line(const std::string &table, const std::string &line) {
  bool found = false;
  for_each_line(table, [&](const std::string &l, bool) { found = found || trimmed(l) == line; });
  return found;
}

std::string crontab_with_line(const std::string &table, const std::string &line) {
  if (crontab_has_line(table, line)) return table;
  std::string out = table;
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out + line + '\n';
}

std::string crontab_without_line(const std::string &table, const std::string &line) {
  std::string out;
  for_each_line(table, [&](const std::string &l, bool with_end) {
    if (trimmed(l) == line) return;
    out += l;
    if (with_end) out += '\n';
  });
  return out;
}

}  // namespace kx7::inst
