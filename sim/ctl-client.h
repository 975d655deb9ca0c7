// `kx7sim ctl DIR WORDS...`: sends one control request and prints the reply.
#pragma once

namespace kx7::sim {

// Exit status: 0 reply, 1 error reply, 2 no simulator or bad usage.
int run_ctl_client(int argc, char **argv);

}  // namespace kx7::sim
