// Drives the SMTP layer's calls in their order for the tests:
//   kx7-smtp-try SERVER FROM RCPT [--user U] [--password P] [--ca-file F]
//                [--no-verify] [--settings-name N] < message
// prints one line per call ("connect 0", "send -1 <error>", ...).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "smtp.h"

namespace {

// Prints -1 with the SMTP layer's error text, or any other result as a number, and flushes so each
// line is out before the next call runs.
void show(const char *call, int result) {
  if (result == -1)
    std::printf("%s -1 %s\n", call, err_str_error());
  else
    std::printf("%s %d\n", call, result);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: kx7-smtp-try SERVER FROM RCPT [options] < message\n");
    return 2;
  }
  // With SIGPIPE ignored, a write to a closed connection fails with an error instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);
  std::string user, password, ca_file, settings_name;
  int verify = 1;
  // A value option with nothing after it, and any unknown argument, is ignored.
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--user" && has_value) user = argv[++i];
    else if (arg == "--password" && has_value) password = argv[++i];
    else if (arg == "--ca-file" && has_value) ca_file = argv[++i];
    else if (arg == "--settings-name" && has_value) settings_name = argv[++i];
    else if (arg == "--no-verify") verify = 0;
  }
  const std::string message((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  smtp_conn conn;
  // The server goes in as both host arguments, with port 25.
  show("init", smtp_init(&conn, argv[1], argv[2], argv[1], 25, 60));
  // Unset options are passed as empty strings, not null, and the pointers stay valid while the
  // strings live in main.
  const smtp_security security = {user.c_str(), password.c_str(), ca_file.c_str(), verify, settings_name.c_str()};
  smtp_set_security(&conn, &security);
  const char *rcpt[] = {argv[3], nullptr};
  int result = smtp_connect(&conn);
  show("connect", result);
  // send runs only after a connect that did not fail, and close only after a send that did not;
  // cleanup always runs.
  if (result != -1) {
    result = smtp_send_msg(&conn, message.c_str(), rcpt);
    show("send", result);
  }
  if (result != -1) show("close", smtp_close(&conn));
  smtp_cleanup(&conn);
  return 0;
}
