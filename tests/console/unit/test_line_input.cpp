// Text answers read as lines: an over-long line is cut (never inside a UTF-8
// character) and its rest dropped, not left for the next question; end of
// input ends the program with status 0; control characters are found.
#include "line-input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace kx7::console {
namespace {

// Standard input replaced by a pipe holding text (closed behind it) for the
// life of the object.
class PipedStdin {
 public:
  explicit PipedStdin(const std::string &text) {
    int fds[2];
    if (pipe(fds) != 0) ADD_FAILURE() << "pipe";
    if (write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) ADD_FAILURE() << "write";
    close(fds[1]);
    saved_ = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
  }
  ~PipedStdin() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_ = -1;
};

std::string repeat(const std::string &piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(LineInput, EachAnswerIsOneLineCutToTheLimit) {
  const std::string e_acute = "\xC3\xA9";
  PipedStdin in("ops@example.com\n" + repeat("x", 1500) + "\n" + "a" + repeat(e_acute, 600) + "\n\nlast");
  EXPECT_EQ(read_answer_line(), "ops@example.com");
  EXPECT_EQ(read_answer_line(), repeat("x", 1000));          // the other 500 are dropped
  EXPECT_EQ(read_answer_line(), "a" + repeat(e_acute, 499)); // 999 bytes: byte 1000 is half a character
  EXPECT_EQ(read_answer_line(), "");                         // Enter alone
  EXPECT_EQ(read_answer_line(), "last");                     // a last line without its line end
  EXPECT_EXIT(read_answer_line(), testing::ExitedWithCode(0), "");
}

TEST(LineInput, ControlCharacters) {
  const struct {
    const char *text;
    bool control;
  } cases[] = {
      {"ops@example.com", false}, {"Mirror alarm \xC3\xA9", false}, {"a\rb", true}, {"a\tb", true},
      {"\x1b[A", true},           {"a\x7f", true},                  {"", false},
  };
  for (const auto &c : cases) EXPECT_EQ(has_control_char(c.text), c.control) << c.text;
}

}  // namespace
}  // namespace kx7::console
