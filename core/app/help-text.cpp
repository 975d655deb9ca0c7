/*
 * Prints the help-text sections that every program shares, each as one fputs of a fixed string to
 * the given stream. The first lists the data directory's files and what each holds. The second
 * lists the environment variables with their defaults, and callers print their own lines after it.
 */
#include "app/help-text.h"

namespace kx7 {

void print_common_files(FILE *out) {
  // The continuation lines are aligned by hand in the literal, so a longer file name means
  // realigning them.
  std::fputs("Files:\n"
             "  ~/.orvanekx7/config  The installation's file: the console and KX7App do not\n"
             "                       start without it. Its LAST_IM_TM line holds the time\n"
             "                       of the last finished mirror copy.\n"
             "  ~/.orvanekx7/email-opts  The e-mail alert settings: recipient, sender, SMTP\n"
             "                           host, subject, and when the monitor mails.\n"
             "  ~/.orvanekx7/smtp-settings  Optional SMTP credentials and TLS settings (mode\n"
             "                              0600).\n"
             "  ~/.orvanekx7/logs/kx7_application.log  The application log every program\n"
             "                                         appends to.\n"
             "  ~/.orvanekx7/unit    Names the unit on its first line: its volume's mount\n"
             "                       point or its serial port. Then only it is tried.\n"
             "  ~/.orvanekx7/last-unit  Where the unit answered last, with its serial\n"
             "                          number; tried first, before any other volume.\n",
             out);
}

void print_common_environment(FILE *out) {
  // These defaults are written out by hand, not taken from paths.cpp, so they must be kept in step
  // with mounts_path, serial_port_path and lock_path there.
  std::fputs("Environment:\n"
             "  HOME             The data directory is HOME/.orvanekx7.\n"
             "  KX7_MOUNTS       The mount table searched for the unit's volume\n"
             "                   (default /proc/mounts).\n"
             "  KX7_SERIAL_DIR   The directory holding ttyS0 and ttyS1 (default /dev).\n"
             "  KX7_LOCK_DIR     Where each unit's exchange lock lives (default\n"
             "                   /run/lock).\n"
             "  KX7_UNIT         Names the unit as ~/.orvanekx7/unit does, before it.\n",
             out);
}

}  // namespace kx7
