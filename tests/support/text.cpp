/*
 * Whole-file binary reads and writes, and an overlapping substring count, for tests.
 */
#include "text.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kx7::test {

std::string read_text_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text_file(const std::filesystem::path &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

int count_of(const std::string &text, const std::string &what) {
  int n = 0;
  // Restarting one past each match counts overlaps: "aa" in "aaa" is 2; an empty what counts size
  // + 1.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace kx7::test
