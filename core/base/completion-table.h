// Every program answers one hidden option, --completion-table, with the
// options and values it takes, read from the same tables its command line
// is parsed with. The build turns these tables into the shell completions
// it installs, so a completion never offers what the program would refuse.
//
// The table is text, one entry a line, fields separated by tabs:
//   option   NAME [VALUE]        an option; VALUE names what follows it
//   word     OPTION WORD         one word OPTION (or a command) takes
//   pair     OPTION KEY [VALUE]  OPTION takes KEY=VALUE; a key alone: any value
//   argument VALUE               a positional argument
//   command  NAME [VALUE]...     a first argument NAME and what follows it
// A VALUE with FILE or PATH in its name completes file names, one with DIR
// directories; a value with words or pairs completes those.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace kx7 {

constexpr const char *COMPLETION_TABLE_OPTION = "--completion-table";

// One option of a program's command line.
struct option_spec {
  const char *name;             // "--dir", "-h"
  const char *value = nullptr;  // the name of the value that follows, or none
};

// Writes one program's table on out.
class completion_table {
 public:
  explicit completion_table(FILE *out) : out_(out) {}
  void option(const option_spec &spec);
  void options(std::span<const option_spec> specs);
  void word(std::string_view option, std::string_view word);
  void pair(std::string_view option, std::string_view key, std::string_view value = {});
  void argument(std::string_view value);
  void command(std::string_view name, std::span<const char *const> values);

 private:
  void line(std::initializer_list<std::string_view> fields);
  FILE *out_;
};

// True when the command line is the program's name and the hidden option alone.
bool asks_completion_table(int argc, char **argv);

// The spec of name in specs, or nullptr.
const option_spec *find_option_spec(std::span<const option_spec> specs, std::string_view name);

}  // namespace kx7
