// kx7sim: the unit simulator. Serves one simulated unit through a command
// file on a FUSE volume and a pseudo-terminal serial port, driven by tests
// through a control socket. See sim/README.md.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bytes.h"
#include "clock.h"
#include "control-server.h"
#include "ctl-client.h"
#include "fuse-volume.h"
#include "peer.h"
#include "serial-link.h"
#include "sim-setup.h"
#include "base/completion-table.h"
#include "base/version.h"

namespace kx7::sim {

namespace {

// Filled by parse, which requires a non-empty dir and a serial_name without a slash.
struct Options {
  std::string dir;
  bool fuse = true;
  bool serial = true;
  std::string serial_name = "ttyS0";
  unsigned baud = 0;  // 0: the serial line is not paced
};

// The largest rate parse_baud accepts; zero is refused as well, because a baud of zero means no
// pacing.
constexpr uint64_t MAX_BAUD = 4000000;

void usage(FILE *out) {
  std::fputs("kx7sim - a simulated KX7 RAID-1 unit for tests and demonstrations\n\n"
             "Usage: kx7sim --dir DIR [--no-fuse] [--no-serial] [--serial-name ttyS0] [--baud RATE]\n"
             "  or:  kx7sim ctl DIR REQUEST...\n"
             "  or:  kx7sim [-h] [--help] [--version]\n\n"
             "Serves the unit's command file on a FUSE volume at DIR/vol (listed in\n"
             "DIR/mounts) and a pseudo-terminal serial port at DIR/serial/ttyS0, and\n"
             "takes control requests on DIR/ctl. See sim/README.md for every request.\n\n"
             "Options:\n"
             "  --dir DIR           The directory the simulator serves from (created).\n"
             "  --no-fuse           No volume: the serial port only.\n"
             "  --no-serial         No serial port: the volume only.\n"
             "  --serial-name NAME  The serial port's name in DIR/serial (default ttyS0).\n"
             "  --baud RATE         Pace the serial line at RATE baud (1 to 4000000).\n"
             "  -h, --help          Print this help and exit.\n"
             "  --version           Print the program's version and exit.\n\n"
             "Exit status:\n"
             "  0                   Stopped by SIGTERM or SIGINT; ctl: the request was done.\n"
             "  1                   Could not start; ctl: the request was refused (ERR).\n"
             "  2                   Wrong usage; ctl: the simulator cannot be reached.\n",
             out);
}

bool parse_baud(const char *text, unsigned &baud) {
  const auto v = parse_number(text);
  if (!v || *v == 0 || *v > MAX_BAUD) return false;
  baud = static_cast<unsigned>(*v);
  return true;
}

// Every option of the simulator's run: what it parses and what the shell
// completes (with -h, --help, --version and the ctl command).
constexpr option_spec RUN_OPTIONS[] = {
    {"--dir", "DIR"}, {"--no-fuse"}, {"--no-serial"}, {"--serial-name", "NAME"}, {"--baud", "RATE"},
};
// Listed for completion only; parse rejects them, and main handles each when it is the sole
// argument.
constexpr option_spec INFO_OPTIONS[] = {{"-h"}, {"--help"}, {"--version"}};
constexpr const char *CTL_COMMAND = "ctl";

// Each argument must name a RUN_OPTIONS entry; an option with a value takes the next argument, and
// a value missing at the end fails. A repeated option overrides the earlier one.
bool parse(int argc, char **argv, Options &o) {
  for (int i = 1; i < argc; ++i) {
    const option_spec *spec = find_option_spec(RUN_OPTIONS, argv[i]);
    if (spec == nullptr || (spec->value != nullptr && i + 1 >= argc)) return false;
    const std::string a = spec->name;
    const char *value = spec->value != nullptr ? argv[++i] : nullptr;
    // The first four names are matched by text, so the last else can only be --baud.
    if (a == "--dir") o.dir = value;
    else if (a == "--no-fuse") o.fuse = false;
    else if (a == "--no-serial") o.serial = false;
    else if (a == "--serial-name") o.serial_name = value;
    else if (!parse_baud(value, o.baud)) return false;  // --baud
  }
  // For example --serial-name a/b fails, because the name becomes a single entry in DIR/serial.
  return !o.dir.empty() && !o.serial_name.empty() && o.serial_name.find('/') == std::string::npos;
}

void print_completion_table() {
  completion_table table(stdout);
  table.options(RUN_OPTIONS);
  table.options(INFO_OPTIONS);
  const char *const ctl_values[] = {"DIR", "REQUEST"};
  table.command(CTL_COMMAND, ctl_values);
  for (const char *request : control_request_names()) table.word(CTL_COMMAND, request);
}

// SIGTERM and SIGINT arrive through a descriptor, blocked for every thread.
int signal_fd() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  // Blocked before any thread starts, so threads created later inherit the mask and only the
  // signalfd receives these signals.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // A write to a closed socket or pseudo-terminal then fails with EPIPE rather than ending the
  // process.
  signal(SIGPIPE, SIG_IGN);
  return signalfd(-1, &set, SFD_CLOEXEC);
}

class Simulator {
 public:
  // peer_ is declared first, so it is built before the volume, serial link and control server that
  // all take it.
  explicit Simulator(unsigned baud) : volume_(peer_), serial_(peer_, baud), control_(peer_) {}

  bool start(const Options &o, std::string &err) {
    if (!make_sim_dir(o.dir, dir_, err)) return false;
    ::unlink(dir_.ready().c_str());
    // Each failing step returns at once; stop later undoes whatever did start.
    if (o.fuse && !(make_mount_point(dir_, err) && volume_.mount(dir_.volume(), err))) return false;
    if (o.serial && !serial_.open(dir_.serial_link(o.serial_name), err)) return false;
    if (!control_.open(dir_.control_socket(), err)) return false;
    if (!write_mount_table(dir_, o.fuse, err)) return false;
    // Written last, after the mount table, so its presence means every part is serving.
    if (!touch(dir_.ready())) {
      err = "cannot write " + dir_.ready();
      return false;
    }
    return true;
  }

  void run(int sig_fd) {
    for (;;) {
      std::vector<pollfd> fds = {{sig_fd, POLLIN, 0}};
      if (serial_.fd() >= 0) fds.push_back({serial_.fd(), POLLIN, 0});
      control_.add_to(fds);
      // The timeout comes from the serial pacing, so poll wakes when queued bytes fall due even
      // with no input.
      const int n = poll(fds.data(), fds.size(), serial_.timeout_ms(monotonic_ns()));
      if (n < 0 && errno != EINTR) return;
      if (n < 0) continue;
      // Any event on the signal descriptor ends the loop; the signal itself is not read.
      if (fds[0].revents != 0) return;
      const uint64_t now = monotonic_ns();
      if (serial_.fd() >= 0) {
        // fds[1] is the serial descriptor only when one was added; the control server finds its
        // own entries after it.
        if (fds[1].revents != 0) serial_.on_ready(fds[1].revents, now);
        // Runs on every pass, not only on timeouts, so bytes that are due go out after any
        // wake-up.
        serial_.on_timer(now);
      }
      control_.handle(fds);
    }
  }

  // Ready goes first so nobody starts on a simulator that is leaving.
  void stop() {
    // dir_.root stays empty if make_sim_dir failed, and then there is no ready file to remove.
    if (!dir_.root.empty()) ::unlink(dir_.ready().c_str());
    control_.close();
    serial_.close();
    volume_.unmount();
  }

 private:
  Peer peer_;
  SimDir dir_;
  FuseVolume volume_;
  SerialLink serial_;
  ControlServer control_;
};

int run_simulator(int argc, char **argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    usage(stderr);
    return 2;
  }
  const int sig_fd = signal_fd();
  if (sig_fd < 0) {
    std::perror("kx7sim: signalfd");
    return 1;
  }
  auto sim = std::make_unique<Simulator>(o.baud);
  std::string err;
  const bool started = sim->start(o, err);
  if (started) sim->run(sig_fd);
  else std::fprintf(stderr, "kx7sim: %s\n", err.c_str());
  // Runs whether or not start succeeded, undoing the parts that did start.
  sim->stop();
  close(sig_fd);
  return started ? 0 : 1;
}

}  // namespace
}  // namespace kx7::sim

int main(int argc, char **argv) {
  // Completion, help and version apply only when they are the sole argument; ctl goes to the
  // client, and everything else is a simulator run whose options parse checks.
  if (kx7::asks_completion_table(argc, argv)) {
    kx7::sim::print_completion_table();
    return 0;
  }
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    kx7::sim::usage(stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    kx7::print_version("kx7sim");
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], kx7::sim::CTL_COMMAND) == 0) return kx7::sim::run_ctl_client(argc, argv);
  return kx7::sim::run_simulator(argc, argv);
}
