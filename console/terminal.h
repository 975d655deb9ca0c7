// The only terminal code in the core: waiting for Enter and the text viewer
// that the console's screens share. Everything else in the core returns codes
// and fills records; the front ends print.
#pragma once

namespace kx7::console {

// Waits for Enter (or end of input) on standard input and drops the line.
void wait_for_enter();
// The same after saying so: "    Press Enter to continue. ".
void press_enter_to_continue();
// Prompts, waits for Enter, then shows the file with "less" and waits for it;
// 0 when it ran, -1 when it could not be started.
int display_text_file_console(const char *path);

}  // namespace kx7::console
