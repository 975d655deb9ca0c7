/*
 * Keeps a crontab's @reboot line for one program. cron_line writes the line. starts_at_boot
 * recognises such a line by reading it the way cron and then the shell would, so a line quoted
 * differently from cron_line's own still matches on the program's unquoted path. crontab_with_line
 * adds the line only when no match exists, and crontab_without_line drops every match while
 * copying other lines exactly as they were.
 */
#include "crontab-lines.h"

#include <functional>
#include <vector>

namespace kx7::inst {

namespace {

constexpr const char *REBOOT = "@reboot";
constexpr const char *BLANKS = " \t";

// Only letters, digits and / . _ + - pass, and an empty path fails; such a path needs no quoting
// for either the shell or cron.
bool plain_path(const std::string &path) {
  for (char c : path) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '/' || c == '.' || c == '_' || c == '+' || c == '-';
    if (!safe) return false;
  }
  return !path.empty();
}

// Cron's own reading of a command: an unescaped "%" ends it, "\%" is "%".
std::string cron_command(const std::string &line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    // Traced: "a\%b%c" gives "a%b", because the backslash is dropped, the escaped percent is kept
    // and the bare percent ends the command.
    if (line[i] == '%') break;
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '%') ++i;
    out += line[i];
  }
  return out;
}

struct Word {
  std::string raw;    // as written
  std::string value;  // with the shell's quotes taken away
};

// The shell's words of a command: blanks split them; single quotes,
// double quotes and backslashes quote.
std::vector<Word> shell_words(const std::string &text) {
  std::vector<Word> words;
  size_t i = text.find_first_not_of(BLANKS);
  while (i != std::string::npos && i < text.size()) {
    Word w;
    char quote = 0;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (quote == 0 && (c == ' ' || c == '\t')) break;
      w.raw += c;
      if (quote == 0 && (c == '\'' || c == '"')) {
        quote = c;
      } else if (c == quote) {
        quote = 0;
      } else if (c == '\\' && quote != '\'' && i + 1 < text.size()) {
        w.raw += text[++i];
        w.value += text[i];
      } else {
        w.value += c;
      }
    }
    words.push_back(w);
    i = text.find_first_not_of(BLANKS, i);
  }
  return words;
}

// A NAME=value word, whose name is letters, digits (not first) and underscores; such words may
// come before the command, and starts_at_boot skips them.
bool assignment(const std::string &raw) {
  const size_t eq = raw.find('=');
  if (eq == 0 || eq == std::string::npos) return false;
  for (size_t i = 0; i < eq; ++i) {
    const char c = raw[i];
    const bool ok = c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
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

std::string cron_line(const std::string &program) {
  // Otherwise the path is single-quoted, with each ' written as '\'' and each % as \% so cron does
  // not end the command there. For example /a%b gives "@reboot '/a\%b'", which starts_at_boot
  // reads back as /a%b.
  if (plain_path(program)) return std::string(REBOOT) + ' ' + program;
  std::string quoted = "'";
  for (char c : program) {
    if (c == '\'')
      quoted += "'\\''";
    else if (c == '%')
      quoted += "\\%";
    else
      quoted += c;
  }
  return std::string(REBOOT) + ' ' + quoted + "'";
}

bool starts_at_boot(const std::string &line, const std::string &program) {
  const std::vector<Word> words = shell_words(cron_command(line));
  // The first word must be @reboot exactly as written; after the assignments the first other word
  // decides. A line with only assignments matches nothing.
  if (words.empty() || words[0].raw != REBOOT) return false;
  for (size_t i = 1; i < words.size(); ++i)
    if (!assignment(words[i].raw)) return words[i].value == program;
  return false;
}

bool crontab_has_line(const std::string &table, const std::string &program) {
  bool found = false;
  for_each_line(table, [&](const std::string &l, bool) { found = found || starts_at_boot(l, program); });
  return found;
}

std::string crontab_with_line(const std::string &table, const std::string &program) {
  // The table comes back unchanged when the line is there, so repeated calls add no duplicate.
  if (crontab_has_line(table, program)) return table;
  std::string out = table;
  // A last line without its line end gets one, so the new line does not join onto it.
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out + cron_line(program) + '\n';
}

std::string crontab_without_line(const std::string &table, const std::string &program) {
  std::string out;
  for_each_line(table, [&](const std::string &l, bool with_end) {
    // Every matching line is dropped, not just the first; a final line that had no line end is
    // copied without one.
    if (starts_at_boot(l, program)) return;
    out += l;
    if (with_end) out += '\n';
  });
  return out;
}

}  // namespace kx7::inst
