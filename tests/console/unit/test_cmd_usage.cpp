// The help names every option the command line takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmd-line.h"

namespace kx7::console {
namespace {

std::string help_text() {
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  usage("kx7-console", out);
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

TEST(Usage, NamesEveryOptionInTheUsageLineAndTheList) {
  const std::string help = help_text();
  const std::string usage_line = help.substr(help.find("Usage: "), help.find('\n', help.find("Usage: ")));
  for (const char *name : option_names()) {
    const std::string option(name);
    // "[-t|--timeout SECONDS]": one bracket for an option's two names.
    const bool in_usage =
        usage_line.find("[" + option) != std::string::npos || usage_line.find("|" + option + " ") != std::string::npos;
    EXPECT_TRUE(in_usage) << option;
    const bool listed = help.find("\n    " + option) != std::string::npos || help.find(", " + option + " ") != std::string::npos;
    EXPECT_TRUE(listed) << option;
  }
}

}  // namespace
}  // namespace kx7::console
