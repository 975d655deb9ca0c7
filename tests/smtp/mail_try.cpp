// Sends one message through the core's send_email_general for the tests:
//   kx7-mail-try FROM SERVER RCPT < message
// prints "result N" and the error text of the last call.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "mail/email-send.h"

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kx7-mail-try FROM SERVER RCPT < message\n");
    return 2;
  }
  const std::string message((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  const char *rcpt[] = {argv[3], nullptr};
  const int result = kx7::send_email_general(argv[1], argv[2], message.c_str(), rcpt);
  std::printf("result %d\nerror %s\n", result, kx7::last_email_error());
  return 0;
}
