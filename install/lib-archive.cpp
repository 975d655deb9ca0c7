/*
 * Lists and unpacks the library archive by running tar on its bytes held in memory, and checks the
 * whole listing before anything is unpacked. A listing passes only when every line is a regular
 * file with a library name, a numeric size within LIB_MEMBER_MAX, and a path that appears once; a
 * single bad line rejects all of it. extract takes one member from tar's standard output and
 * requires exactly the listed size. write_library then writes it root-owned with fatal signals
 * held. open must succeed first, since list and extract feed bytes_ to tar.
 */
#include "lib-archive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "app/data-file.h"
#include "base/fatal-signals.h"
#include "child.h"
#include "install-files.h"
#include "layout.h"
#include "manifest.h"
#include "places.h"

namespace kx7::inst {

namespace {

constexpr long TAR_LIMIT_MS = 120000;
constexpr size_t LISTING_MAX = 1 << 20;
// With --numeric-owner, the owner is written as one uid/gid field, so a verbose line has five
// fields before the name.
constexpr size_t LISTED_FIELDS = 5;  // type and mode, owner, size, date, time
constexpr char REGULAR_TYPE = '-';
// tar's words stay the same whatever the locale.
const std::vector<std::string> TAR_ENV = {"LC_ALL=C"};

// The five fields before the name and the name, which is the rest of the
// line after one blank; false when the line has fewer fields.
bool split_listing_line(const std::string &line, std::vector<std::string> *fields, std::string *name) {
  // Fields are separated by runs of spaces, but only one space is skipped after the fifth field,
  // so a name keeps any further leading spaces.
  fields->clear();
  size_t at = 0;
  while (fields->size() < LISTED_FIELDS) {
    const size_t start = line.find_first_not_of(' ', at);
    if (start == std::string::npos) return false;
    at = line.find(' ', start);
    if (at == std::string::npos) return false;
    fields->push_back(line.substr(start, at - start));
  }
  *name = line.substr(at + 1);
  return true;
}

bool parse_size(const std::string &text, uint64_t *size) {
  // At most 19 digits keeps the value below 10^19, which is under 2^64, so the sum cannot
  // overflow.
  if (text.empty() || text.size() > 19) return false;
  *size = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    *size = *size * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

// Why a listed member is refused, "" when it is fine.
std::string member_problem(const std::vector<std::string> &fields, const std::string &name, uint64_t *size) {
  if (fields[0].empty() || fields[0][0] != REGULAR_TYPE) return "is not a regular file";
  // A backslash is refused as well as any name installed_lib_name rejects.
  if (name.find('\\') != std::string::npos || !installed_lib_name(name))
    return std::string("is not a shared library right in ") + LIB_MEMBER_DIR;
  if (!parse_size(fields[2], size)) return "has no size";
  if (*size > LIB_MEMBER_MAX) return "is larger than " + std::to_string(LIB_MEMBER_MAX) + " bytes";
  return "";
}

}  // namespace

bool check_lib_listing(const std::string &listing, std::vector<LibMember> *members, std::string *why) {
  members->clear();
  std::set<std::string> seen;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(start, end - start);
    // A trailing newline ends the loop, since start then equals the size. An empty line in the
    // middle fails to split and is reported as "cannot be read".
    start = end + 1;
    std::vector<std::string> fields;
    LibMember m;
    std::string problem = "cannot be read";
    if (split_listing_line(line, &fields, &m.path)) problem = member_problem(fields, m.path, &m.size);
    if (problem.empty() && !seen.insert(m.path).second) problem = "is in it twice";
    if (!problem.empty()) {
      *why = "the library archive's member \"" + escape_name(fields.size() == LISTED_FIELDS ? m.path : line) + "\" " +
             problem + "; nothing was unpacked";
      // Cleared so a caller never sees part of a rejected listing.
      members->clear();
      return false;
    }
    members->push_back(m);
  }
  // Output with no lines at all is refused as an empty archive.
  if (!members->empty()) return true;
  *why = "the library archive is empty";
  return false;
}

bool LibArchive::open(const std::string &path, std::string *why) {
  return read_file(path, &bytes_, LIB_ARCHIVE_MAX, why);
}

bool LibArchive::list(std::vector<LibMember> *members, std::string *why) const {
  RunOptions o;
  o.input = &bytes_;
  o.time_limit_ms = TAR_LIMIT_MS;
  o.max_output = LISTING_MAX;
  o.env = TAR_ENV;
  // "-" makes tar read the archive from its standard input, which is fed from bytes_.
  const RunResult r = run_capture({"tar", "--list", "--verbose", "--numeric-owner", "--bzip2", "--file", "-"}, o);
  if (!r.started || r.status != 0 || r.timed_out || r.overflowed) {
    *why = run_failure(r, "tar --list");
    return false;
  }
  return check_lib_listing(r.out, members, why);
}

bool LibArchive::extract(const LibMember &member, std::string *content, std::string *why) const {
  RunOptions o;
  o.input = &bytes_;
  o.time_limit_ms = TAR_LIMIT_MS;
  // Output is capped at the listed size, so a longer member overflows and a shorter one fails the
  // size check below.
  o.max_output = member.size;
  o.env = TAR_ENV;
  RunResult r = run_capture(
      {"tar", "--extract", "--to-stdout", "--bzip2", "--file", "-", "--no-wildcards", "--", member.path}, o);
  if (!r.started || r.status != 0 || r.timed_out || r.overflowed || r.out.size() != member.size) {
    *why = r.started && r.status == 0 && !r.timed_out
               ? "the library archive's member \"" + member.path + "\" is not the size its header gives"
               : run_failure(r, "tar --extract");
    return false;
  }
  *content = std::move(r.out);
  return true;
}

bool write_library(const std::string &to, const std::string &content, std::string *why) {
  // Fatal signals stay held until write_library returns, for the whole replacement.
  const fatal_signals_held held;
  // The file is given to uid 0 and gid 0 before any content is written; either failing makes fill
  // return false.
  const auto fill = [&content](int fd) { return ::fchown(fd, 0, 0) == 0 && write_all_fd(fd, content); };
  // Any result other than 0 is reported as the system error for writing to.
  if (replace_data_file_with(to, LIB_MODE, file_sync::rename_only, fill) == 0) return true;
  *why = system_error("write " + to);
  return false;
}

}  // namespace kx7::inst
