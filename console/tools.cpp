// Tools: restore every factory setting of the unit.
#include <cstdio>

#include "kb.h"
#include "options.h"
#include "terminal.h"

namespace kx7::console {

void restore_all_factory_defaults(_kx7info *info) {
  // Only y or n ends the loop; the default 'n' goes to get_single_char, and any other key redraws
  // the header and asks again.
  for (;;) {
    show_header();
    fputs("    Do you want to restore all of the default Factory settings? [y/N]: ", stdout);
    fflush(stdout);
    const int c = get_single_char('n');
    if (c == 'n' || c == 'N') return;
    if (c == 'y' || c == 'Y') break;
  }
  // The result only picks the message; the Enter wait follows either way.
  if (command_sent(set_factory_defaults(info, DEFAULTS_ALL)))
    fputs("    Settings restored to factory default settings.\n", stdout);
  else
    fputs("    Unable to reset all default Factory settings.\n", stdout);
  wait_for_enter();
}

}  // namespace kx7::console
