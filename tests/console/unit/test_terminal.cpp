// Showing a text file on the console through less.
#include "terminal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "stub_path.h"

namespace kx7::console {
namespace {

using test::StubPath;

// Runs fn with standard input fed from `input` and standard output captured.
std::string with_console(const std::string &input, const std::function<void(const char *)> &fn, const char *arg) {
  // The whole input is written and the write end closed before fn runs, so fn reads exactly this
  // text and then end of input. Nothing reads the pipe until fn does, so the text must fit in the
  // pipe's buffer or this write blocks.
  int in_pipe[2];
  if (pipe(in_pipe) != 0) return "pipe failed";
  if (write(in_pipe[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) return "write failed";
  close(in_pipe[1]);
  FILE *captured = tmpfile();
  // Flushing before and after the redirection keeps stdio's buffer in step with the swapped
  // descriptor. Earlier output stays out of the capture, and fn's output reaches the file before
  // stdout is restored.
  fflush(stdout);
  const int saved_in = dup(STDIN_FILENO);
  const int saved_out = dup(STDOUT_FILENO);
  dup2(in_pipe[0], STDIN_FILENO);
  dup2(fileno(captured), STDOUT_FILENO);
  close(in_pipe[0]);
  fn(arg);
  fflush(stdout);
  dup2(saved_in, STDIN_FILENO);
  dup2(saved_out, STDOUT_FILENO);
  close(saved_in);
  close(saved_out);
  std::string text;
  // The shared descriptor's writes left the file offset at the end, so the file is rewound before
  // it is read back.
  rewind(captured);
  for (int c; (c = fgetc(captured)) != EOF;) text += static_cast<char>(c);
  fclose(captured);
  return text;
}

TEST(DisplayTextFileConsole, PromptsWaitsForEnterThenRunsLess) {
  StubPath stubs({"less"}, true);
  // The name holds a blank and shell syntax. The expected argument record shows it reaching less
  // whole, after --, with nothing expanded.
  const std::string file = (stubs.dir() / "my log $(x).log").string();
  int result = -2;
  const std::string shown = with_console(
      "typed\nleft for less\n", [&](const char *f) { result = display_text_file_console(f); }, file.c_str());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(shown,
            "\n    The file will be displayed using \"less\"\n"
            "    Use the up/down arrow keys to scroll, 'q' to exit.\n"
            "    Press enter to view.\n");
  // ran is checked first because the argument and input checks only mean something if less had
  // already run when the call returned.
  ASSERT_TRUE(stubs.ran("less")) << "returned before less ended";
  EXPECT_EQ(stubs.args("less"), "2:-- " + file + "\n");
  // Only the line up to Enter was consumed; the rest still belongs to less.
  EXPECT_EQ(stubs.input("less"), "left for less\n");
}

TEST(DisplayTextFileConsole, NoLessOnPathIsReported) {
  StubPath stubs({});
  int result = 0;
  // The stub set has no programs, so less cannot be found. The single line end keeps the Enter
  // wait from blocking, and the call returns -1.
  with_console("\n", [&](const char *f) { result = display_text_file_console(f); }, "/no/such/file");
  EXPECT_EQ(result, -1);
}

}  // namespace
}  // namespace kx7::console
