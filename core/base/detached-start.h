// Starting a daemon that outlives its starter, whoever starts it and from
// where: its own session, standard streams on /dev/null, working directory
// "/" (so no volume it was started from stays busy), default signal
// dispositions with nothing blocked, no other descriptor of the caller. Its
// intermediate parent ends at once, so no child is left to reap.
#pragma once

#include <string>
#include <vector>

namespace kx7 {

// Where program name is looked for, as dir/name: each directory of PATH
// (/bin:/usr/bin when PATH is unset; an empty entry is "."), then each of
// extra_dirs that is not empty.
std::vector<std::string> program_places(const char *name, const std::vector<std::string> &extra_dirs);

// Runs the first of paths[0..count) that can be executed, with argv. 0 once
// it runs; else the errno of the start (ENOENT when none of the places holds
// it). Async-signal-safe: a signal handler may call it with paths and argv
// made beforehand.
int start_detached(const char *const paths[], int count, char *const argv[]);

// What became of a program started detached and watched for a while.
struct watched_start {
  int start_error = 0;   // the errno of the start; 0 once it ran
  bool ended = false;    // it ended within the wait
  int exit_status = 0;   // then its exit status (128 + N for signal N)
};

// As start_detached, then waits up to wait_ms for the program to end, for a
// program whose quick failure says something (a desktop's opener exits
// non-zero at once when it has nothing to open a file with). The caller
// waits that long at most; one that runs on is not waited for and is no
// child of the caller. Not for a signal handler.
watched_start start_detached_watched(const char *const paths[], int count, char *const argv[], int wait_ms);

}  // namespace kx7
