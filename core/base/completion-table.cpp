/*
 * Writes a program's completion table as tab-separated lines. Each public writer picks a kind word
 * and its fields, and line or command cleans every field through field_text before printing one
 * line on out_. The lookup helpers work on the same option_spec tables.
 */
#include "base/completion-table.h"

#include <cstring>
#include <string>

namespace kx7 {

namespace {

// A tab or a line end would break the table's layout: such a character
// becomes a blank.
std::string field_text(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}

}  // namespace

void completion_table::line(std::initializer_list<std::string_view> fields) {
  std::string text;
  for (std::string_view field : fields) {
    // Each field after the first gets one tab; the first is always a non-empty kind word, so text
    // is non-empty after it.
    if (!text.empty()) text += '\t';
    text += field_text(field);
  }
  std::fprintf(out_, "%s\n", text.c_str());
}

void completion_table::option(const option_spec &spec) {
  if (spec.value == nullptr)
    line({"option", spec.name});
  else
    line({"option", spec.name, spec.value});
}

void completion_table::options(std::span<const option_spec> specs) {
  for (const option_spec &spec : specs) option(spec);
}

void completion_table::word(std::string_view option, std::string_view word) { line({"word", option, word}); }

void completion_table::pair(std::string_view option, std::string_view key, std::string_view value) {
  // An empty value drops the field, giving the key-alone form, which means any value.
  if (value.empty())
    line({"pair", option, key});
  else
    line({"pair", option, key, value});
}

void completion_table::argument(std::string_view value) { line({"argument", value}); }

// This is written field by field rather than through line, because the number of values is known
// only at run time.
void completion_table::command(std::string_view name, std::span<const char *const> values) {
  std::string text = "command\t" + field_text(name);
  for (const char *value : values) text += "\t" + field_text(value);
  std::fprintf(out_, "%s\n", text.c_str());
}

bool asks_completion_table(int argc, char **argv) {
  // Only an exact two-word command line counts; the option alongside any other argument does not.
  return argc == 2 && argv[1] != nullptr && std::strcmp(argv[1], COMPLETION_TABLE_OPTION) == 0;
}

const option_spec *find_option_spec(std::span<const option_spec> specs, std::string_view name) {
  for (const option_spec &spec : specs)
    if (name == spec.name) return &spec;
  return nullptr;
}

}  // namespace kx7
