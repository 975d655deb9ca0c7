// Reading and writing whole files, and counting in text, for tests.
#pragma once

#include <filesystem>
#include <string>

namespace kx7::test {

// The whole file; "" when it cannot be read.
std::string read_text_file(const std::filesystem::path &path);
// Replaces the file with text; throws when it cannot be written.
void write_text_file(const std::filesystem::path &path, const std::string &text);
// How often what occurs in text (occurrences may overlap).
int count_of(const std::string &text, const std::string &what);

}  // namespace kx7::test
