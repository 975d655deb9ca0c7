// The control socket's client side: one request and its reply. Used by
// `kx7sim ctl DIR WORDS...` and by the test harnesses that drive a
// running simulator.
#pragma once

#include <string>

namespace kx7::sim {

// Sends one request line to the simulator's control socket and reads the
// reply up to its end line (removed). False, with why in reply, when the
// socket cannot be reached or no whole reply comes within the time limit.
bool ctl_request(const std::string &socket_path, const std::string &line, std::string &reply);
// An error reply from the simulator.
bool is_error_reply(const std::string &reply);

// Exit status: 0 reply, 1 error reply, 2 no simulator or bad usage.
int run_ctl_client(int argc, char **argv);

}  // namespace kx7::sim
