#include "root-crontab.h"

#include "child.h"

namespace kx7::inst {

namespace {

constexpr const char *NO_CRONTAB = "no crontab for";

std::string failure(const RunResult &r, const char *what) {
  if (!r.started) return r.error;
  std::string why = std::string(what) + " ended with status " + std::to_string(r.status);
  if (!r.err.empty()) why += ": " + r.err.substr(0, r.err.find('\n'));
  return why;
}

}  // namespace

bool read_root_crontab(std::string *table, std::string *why) {
  const RunResult r = run_capture({"crontab", "-u", "root", "-l"});
  if (r.started && r.status == 0) {
    *table = r.out;
    return true;
  }
  if (r.started && r.err.rfind(NO_CRONTAB, 0) == 0) {
    table->clear();
    return true;
  }
  *why = failure(r, "crontab -l");
  return false;
}

bool write_root_crontab(const std::string &table, std::string *why) {
  const RunResult r = run_capture({"crontab", "-u", "root", "-"}, &table);
  if (r.started && r.status == 0) return true;
  *why = failure(r, "crontab");
  return false;
}

}  // namespace kx7::inst
