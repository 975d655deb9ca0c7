/*
 * Turns a setting's stored value into the word scripts give or the text menus show, and turns a
 * script's text back into a value. Parsing tries a choice's word or menu text first, then a
 * "stored:N" code that no choice covers, then, for timed settings, a duration rewritten into the
 * form the choice words use. Number settings take any plain decimal the field can hold.
 */
#include "unit/setting-words.h"

#include <cctype>
#include <charconv>
#include <cstdint>

namespace kx7 {

namespace {

constexpr std::string_view STORED_PREFIX = "stored:";
constexpr int64_t MS_PER_SECOND = 1000;
constexpr int64_t LONGEST_NUMBER = 1000000000;  // far past any field; keeps the sums in range

// Compares byte by byte without regard to case; the cast to unsigned char keeps std::tolower
// defined for bytes above 127.
bool same_words(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Digits only, no sign or blanks; nothing past LONGEST_NUMBER.
std::optional<int64_t> digits(std::string_view text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // std::from_chars accepts a leading minus for a signed type, so the minus is refused here. The
  // end must reach the last character, so "12x" fails instead of reading as 12.
  if (text.empty() || text[0] == '-' || error != std::errc() || end != text.data() + text.size() ||
      value > LONGEST_NUMBER)
    return std::nullopt;
  return value;
}

// A number the field can hold.
std::optional<int> field_number(const setting &s, std::string_view text) {
  const std::optional<int64_t> n = digits(text);
  // The limit is the field's own, 255 or 65535 for ms16, not the setting's low and high, so the
  // int cast cannot truncate.
  if (!n || *n > setting_field_max(s)) return std::nullopt;
  return static_cast<int>(*n);
}

// "90", "90s", "1m", "500ms": milliseconds.
std::optional<int64_t> duration_ms(std::string_view text) {
  size_t end = 0;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0) ++end;
  const std::optional<int64_t> n = digits(text.substr(0, end));
  if (!n) return std::nullopt;
  const std::string_view unit = text.substr(end);
  // A bare number counts as seconds, so "90" gives 90000. Text with no leading digits fails in
  // digits.
  if (unit.empty() || same_words(unit, "s")) return *n * MS_PER_SECOND;
  if (same_words(unit, "m")) return *n * MS_PER_MINUTE;
  if (same_words(unit, "ms")) return *n;
  return std::nullopt;
}

// A time as the setting's words write it: whole seconds ("90"), or whole
// minutes ("2m").
std::optional<std::string> time_word(const setting &s, int64_t ms) {
  // A time that is not a whole count of the setting's unit has no word: "500ms" on a seconds
  // setting gives nothing, and a setting with unit none never gets one.
  if (s.unit == setting_unit::seconds && ms % MS_PER_SECOND == 0) return std::to_string(ms / MS_PER_SECOND);
  if (s.unit == setting_unit::minutes && ms % MS_PER_MINUTE == 0) return std::to_string(ms / MS_PER_MINUTE) + "m";
  return std::nullopt;
}

std::optional<int> named_choice(const setting &s, std::string_view text) {
  for (const setting_choice &c : s.choices)
    if (same_words(text, c.word) || same_words(text, c.text)) return c.code;
  return std::nullopt;
}

// "stored:N" stands only for a code no choice stands for: a choice is given
// by its word.
std::optional<int> stored_code(const setting &s, std::string_view text) {
  // The text must be longer than the prefix, so "stored:" alone is refused. The prefix matches in
  // any case.
  if (text.size() <= STORED_PREFIX.size() || !same_words(text.substr(0, STORED_PREFIX.size()), STORED_PREFIX))
    return std::nullopt;
  const std::optional<int> code = field_number(s, text.substr(STORED_PREFIX.size()));
  // Example: baud_rate "stored:9" gives 9, but "stored:1" is refused, because 1 is a choice's code
  // and must be given as that choice's word.
  if (!code || setting_offers(s, *code)) return std::nullopt;
  return code;
}

std::optional<int> timed_choice(const setting &s, std::string_view text) {
  const std::optional<int64_t> ms = duration_ms(text);
  if (!ms) return std::nullopt;
  const std::optional<std::string> word = time_word(s, *ms);
  if (!word) return std::nullopt;
  // Example: "120s" on buzzer_off_at_start becomes 120000 ms, then the word "2m", then that
  // choice's code.
  return named_choice(s, *word);
}

}  // namespace

std::string setting_word(const setting &s, int value) {
  if (s.choices.empty()) return std::to_string(value);
  const int index = choice_index(s, value);
  if (index < 0) return std::string(STORED_PREFIX) + std::to_string(value);
  return s.choices[static_cast<size_t>(index)].word;
}

std::string setting_text(const setting &s, int value) {
  if (s.choices.empty()) return std::to_string(value);
  const int index = choice_index(s, value);
  if (index < 0) return "unknown (stored " + std::to_string(value) + ")";
  return s.choices[static_cast<size_t>(index)].text;
}

std::optional<int> parse_setting_word(const setting &s, std::string_view text) {
  if (s.choices.empty()) return field_number(s, text);
  // Choice words are tried before durations, so "10" on lazy_drive_delay matches the word "10"
  // directly.
  if (const std::optional<int> code = named_choice(s, text)) return code;
  if (const std::optional<int> code = stored_code(s, text)) return code;
  if (s.unit != setting_unit::none) return timed_choice(s, text);
  return std::nullopt;
}

std::string setting_words(const setting &s) {
  if (s.choices.empty()) return std::to_string(s.low) + " to " + std::to_string(s.high);
  std::string out;
  for (const setting_choice &c : s.choices) out += (out.empty() ? "" : ", ") + std::string(c.word);
  if (s.unit == setting_unit::seconds) out += " (seconds)";
  if (s.unit == setting_unit::minutes) out += " (minutes)";
  return out;
}

}  // namespace kx7
