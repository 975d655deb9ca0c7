// Asking many volumes at once whether the unit is behind them. A volume that
// is not the unit never answers, and costs the whole retry loop; asked one
// after the other, twelve of them cost twelve loops. Here the first attempt
// goes to each volume in order until one answers; the volumes before it
// that did not answer yet are then asked together, each by a child of its
// own, so a first start past many ordinary volumes takes about as long as
// past one.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/unique-fd.h"
#include "internal/kx7-internal.h"
#include "app/paths.h"
#include "link/exchange-deadline.h"
#include "link/field-map.h"

namespace kx7 {

namespace {

enum class probe_state { pending, answered, silent };

struct candidate {
  std::unique_ptr<_kx7info> record = std::make_unique<_kx7info>();
  std::unique_ptr<exchange_lock> lock;
  std::string command_file;
  bool file_was_there = false;  // a command file of someone else's, kept
  unsigned char request[CMD_BUFF_ALLOC] = {};
  probe_state state = probe_state::pending;
};

bool is_unit_config(const unsigned char *reply) {
  return reply[DATA_OFFSET + cfg::SIGNATURE] == cfg::SIG0 && reply[DATA_OFFSET + cfg::SIGNATURE + 1] == cfg::SIG1;
}

// The volume's lock is held from the first look at its command file to the
// tidying after the last attempt, as for an exchange of its own.
void prepare(candidate &c, const std::string &mount_point) {
  std::snprintf(c.record->path, sizeof c.record->path, "%s", mount_point.c_str());
  c.record->transport = TRANSPORT_FILE;
  c.lock = std::make_unique<exchange_lock>(c.record->path);
  if (!c.lock->ok()) {
    c.state = probe_state::silent;
    return;
  }
  c.command_file = command_file_path(c.record->path);
  struct stat st{};
  c.file_was_there = lstat(c.command_file.c_str(), &st) == 0 || errno != ENOENT;
  init_kx7_buffer(c.request);
  c.request[hdr::CMD] = CMD_READ_BUFFER;
  c.request[hdr::SUB] = BUFF_CONFIG;
  set_kx7buff_chksum(c.request);
}

// One attempt of the command-file transport; the reply of a unit is kept
// in the candidate's record, as read_buffers keeps it.
void attempt(candidate &c) {
  unsigned char buf[CMD_BUFF_ALLOC];
  std::memcpy(buf, c.request, sizeof buf);
  const int result = send_command_kx7_file(c.record.get(), buf);
  if (result == KX7_BUSY) return;
  if (result == 0 && is_unit_config(buf)) {
    std::memcpy(c.record->reply_header, buf, HEADER_SIZE);
    std::memcpy(c.record->config_buff, buf + DATA_OFFSET, DATA_SIZE);
    c.state = probe_state::answered;
    return;
  }
  c.state = probe_state::silent;
}

// The first volume in order not yet ruled out: the search's answer once it
// has answered.
size_t first_open(const std::vector<candidate> &all) {
  size_t i = 0;
  while (i < all.size() && all[i].state == probe_state::silent) ++i;
  return i;
}

void tidy(std::vector<candidate> &all, size_t winner) {
  for (size_t i = 0; i < all.size(); ++i)
    if (i != winner && all[i].lock->ok() && all[i].state != probe_state::answered && !all[i].file_was_there)
      unlink(all[i].command_file.c_str());
  // Locks are let go in the reverse of the order they were taken in.
  for (size_t i = all.size(); i-- > 0;) all[i].lock.reset();
}

// The first volume in order that answered, or all.size().
size_t first_answered(const std::vector<candidate> &all, size_t from) {
  for (size_t i = from; i < all.size(); ++i)
    if (all[i].state == probe_state::answered) return i;
  return all.size();
}

// Round 0 in this process, each volume in order until one answers: a unit
// that answers at once (the usual case) is found without a word to the
// volumes after it.
void first_round(std::vector<candidate> &all) {
  for (candidate &c : all) {
    if (c.state != probe_state::pending) continue;
    if (exchange_deadline_passed()) {
      note_deadline_cut(deadline_cut::before_exchange);
      return;
    }
    attempt(c);
    if (c.state == probe_state::answered) return;
  }
}

// The later rounds in this process: every volume still open before the one
// that answered gets each attempt, and all share the pause.
void later_rounds_here(std::vector<candidate> &all, int first) {
  for (int round = first; round < SEND_ATTEMPTS; ++round) {
    size_t answered = first_answered(all, 0);
    if (first_open(all) >= answered) return;
    sleep_ms(RETRY_PAUSE_MS);
    if (exchange_deadline_passed()) return;
    for (size_t i = first_open(all); i < answered; ++i) {
      if (all[i].state != probe_state::pending) continue;
      attempt(all[i]);
      if (all[i].state == probe_state::answered) answered = i;
    }
  }
}

// A child that goes on asking one volume. Each attempt forces the command
// file through the volume's caches to its disk, which takes a busy disk
// milliseconds: one process per volume lets those waits overlap. It stops
// when its volume answers or the attempts run out, or at once when the
// search closes its end of `stop`.
struct follower {
  pid_t pid = -1;
  unique_fd result;  // the child's verdict, then its reply's header and configuration
  unique_fd stop;    // closed by the search: the child ends before its next attempt
};
constexpr size_t VERDICT_SIZE = 1 + HEADER_SIZE + DATA_SIZE;

[[noreturn]] void follow(candidate &c, int stop, int result) {
  for (int n = 1; n < SEND_ATTEMPTS && c.state == probe_state::pending; ++n) {
    pollfd p{stop, POLLIN, 0};
    int ready;
    while ((ready = poll(&p, 1, RETRY_PAUSE_MS)) < 0 && errno == EINTR) {
    }
    if (ready != 0) _exit(0);
    // The run's time limit ends the retries here as in any exchange.
    if (exchange_deadline_passed()) break;
    attempt(c);
  }
  unsigned char verdict[VERDICT_SIZE];
  verdict[0] = c.state == probe_state::answered ? 1 : 0;
  std::memcpy(verdict + 1, c.record->reply_header, HEADER_SIZE);
  std::memcpy(verdict + 1 + HEADER_SIZE, c.record->config_buff, DATA_SIZE);
  (void)!write(result, verdict, sizeof verdict);
  _exit(0);
}

bool start_follower(std::vector<candidate> &all, std::vector<follower> &followers, size_t i) {
  int result[2], stop[2];
  if (pipe2(result, O_CLOEXEC) != 0) return false;
  if (pipe2(stop, O_CLOEXEC) != 0) {
    close(result[0]);
    close(result[1]);
    return false;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // The other followers' stop pipes must close when the search closes
    // them, not stay open in this child.
    for (follower &f : followers) f.stop.reset();
    close(result[0]);
    close(stop[1]);
    follow(all[i], stop[0], result[1]);
  }
  close(result[1]);
  close(stop[0]);
  followers[i].pid = pid;
  followers[i].result = unique_fd(result[0]);
  followers[i].stop = unique_fd(stop[1]);
  if (pid < 0) {
    followers[i].result.reset();
    followers[i].stop.reset();
  }
  return pid > 0;
}

void end_follower(follower &f) {
  if (f.pid <= 0) return;
  f.stop.reset();
  while (waitpid(f.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  f.pid = -1;
  f.result.reset();
}

// A follower's verdict (an ended child with none left no answer).
void take_verdict(candidate &c, follower &f) {
  unsigned char verdict[VERDICT_SIZE];
  ssize_t got;
  while ((got = read(f.result.get(), verdict, sizeof verdict)) < 0 && errno == EINTR) {
  }
  c.state = got == static_cast<ssize_t>(sizeof verdict) && verdict[0] == 1 ? probe_state::answered : probe_state::silent;
  if (c.state == probe_state::answered) {
    std::memcpy(c.record->reply_header, verdict + 1, HEADER_SIZE);
    std::memcpy(c.record->config_buff, verdict + 1 + HEADER_SIZE, DATA_SIZE);
  }
  end_follower(f);
}

// Waits, in poll(2), for the followers' verdicts until the first volume
// in order that has not failed has answered, or none is left.
void await_verdicts(std::vector<candidate> &all, std::vector<follower> &followers) {
  for (;;) {
    const size_t answered = first_answered(all, 0);
    const size_t open = first_open(all);
    if (open >= answered) return;
    std::vector<pollfd> fds;
    std::vector<size_t> which;
    for (size_t i = open; i < answered; ++i) {
      if (all[i].state != probe_state::pending || followers[i].pid <= 0) continue;
      fds.push_back({followers[i].result.get(), POLLIN, 0});
      which.push_back(i);
    }
    if (fds.empty()) return;
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (size_t k = 0; k < fds.size(); ++k)
      if (fds[k].revents != 0) take_verdict(all[which[k]], followers[which[k]]);
  }
}

// Rounds 1 and later, one child per volume still open before the first that
// answered; in this process when a child cannot be started.
void later_rounds(std::vector<candidate> &all) {
  const size_t answered = first_answered(all, 0);
  std::vector<follower> followers(all.size());
  for (size_t i = first_open(all); i < answered; ++i) {
    if (all[i].state != probe_state::pending || start_follower(all, followers, i)) continue;
    for (follower &f : followers) end_follower(f);
    later_rounds_here(all, 1);
    return;
  }
  await_verdicts(all, followers);
  // Children no longer needed end before their command files are tidied.
  for (follower &f : followers) end_follower(f);
}

}  // namespace

int probe_volumes(_kx7info *info, const std::vector<std::string> &mount_points) {
  std::vector<candidate> all(mount_points.size());
  for (size_t i = 0; i < all.size(); ++i) prepare(all[i], mount_points[i]);
  first_round(all);
  if (first_open(all) < first_answered(all, 0)) later_rounds(all);
  // A volume still unanswered after every attempt is not the unit.
  for (candidate &c : all)
    if (c.state == probe_state::pending) c.state = probe_state::silent;
  const size_t open = first_open(all);
  const bool found = open < all.size() && all[open].state == probe_state::answered;
  if (!found && exchange_deadline_passed()) note_deadline_cut(deadline_cut::retries);
  if (found) {
    std::memcpy(info->path, all[open].record->path, sizeof info->path);
    info->transport = TRANSPORT_FILE;
    std::memcpy(info->reply_header, all[open].record->reply_header, sizeof info->reply_header);
    std::memcpy(info->config_buff, all[open].record->config_buff, sizeof info->config_buff);
  }
  tidy(all, found ? open : all.size());
  return found ? static_cast<int>(open) : -1;
}

}  // namespace kx7
