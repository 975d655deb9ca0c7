// kx7-console's help: the options as the menus' users know them, then every
// option for scripts, the exit statuses, files and environment.
#include <cstdio>

#include "app/help-text.h"
#include "cmd-line.h"
#include "log-cmd.h"
#include "settings-cmd.h"

namespace kx7::console {

// Writes the whole help to out, which is standard output for -h and --help and standard error
// after an invalid argument in parse_cmd_line; name is program_name, the base name of argv[0], so
// "/usr/sbin/kx7-console" shows as "kx7-console" in every line that prints it.
void usage(const char *name, FILE *out) {
  std::fprintf(out, "%s - manage a KX7 RAID-1 disk controller unit from a terminal\n\n", name);
  // The synopsis follows the OPTIONS table in cmd-line.cpp by hand: the shell completion table is
  // built from that table, not from this text, so an option added there has to be added here as
  // well.
  std::fprintf(out,
               "Usage: %s [-v] [-h] [--help] [--copy] [--stop] [--pause] [--percent] [--version] "
               "[--status [--json]] [--log NAME [--out FILE]] [--check-hex FILE] [--upgrade FILE] "
               "[--check [-t|--timeout SECONDS] [-w|--warning RANGE] [-c|--critical RANGE]] "
               "[--get NAME|all [--json]] [--set NAME=VALUE]... [--unit PATH]\n\n",
               name);
  // This matches console_main: no arguments, or "--unit PATH" alone, leads to main_menu, and any
  // other command line goes through execute_commands and returns its status.
  std::fputs("Without options the program shows its menus. With options it carries out\n"
             "one action for a script and ends with an exit status that tells the outcome.\n\n",
             out);
  std::fputs("Options:\n", out);
  std::fputs("    The possible options are:\n\n", out);
  // Given alone, -v only sets its flag; execute_commands then prints a newline and returns 0.
  std::fputs("    -v\t\t Verbose. Combined with another option, causes progress and/or\n", out);
  std::fputs("\t\t other messages to be displayed.\n", out);
  std::fputs("    -h, --help   Display this help menu\n", out);
  std::fputs("    --version\t Print the program's version and exit.\n", out);
  std::fputs("    --copy\t Copy drives fro active for reads to non active.\n", out);
  std::fputs("\t\t If a copy is in progress, this option is ignored.\n", out);
  std::fputs("    --stop\t Stop a background copy.\n", out);
  // pause_command pauses only a full image copy: with a block copy type it logs that nothing was
  // paused, leaves the copy running and still returns 0.
  std::fputs("    --pause\t Pause a background copy. Sending the --copy option at a\n", out);
  std::fputs("\t\t later time resumes the copy from where it was paused.\n", out);
  // percent_command returns the percentage itself as the exit status, so a script reads it from
  // the status and needs -v only to see it printed; a unit that cannot be read gives 255, which
  // lies outside 0 to 100.
  std::fputs("    --percent\t Returns cureent copy percent. If -v is given, the value will\n", out);
  std::fputs("\t\t be printed to the screen.\n", out);
  std::fputs("    --status\t Print the unit's state: array, mirror, both channels,\n", out);
  std::fputs("\t\t firmware levels and copy percent.\n", out);
  // check_combination refuses --json without --status or --get with status 2, before any unit is
  // searched.
  std::fputs("    --json\t With --status or --get, print one JSON object.\n", out);
  std::fputs("    --log NAME\t Read one of the unit's logs and print its hex dump.\n", out);
  // script_log_names() gives the list at run time, the same text check_combination quotes for an
  // unknown log name, so this help and that message name the same logs.
  std::fprintf(out, "\t\t NAME is one of %s.\n", script_log_names());
  std::fputs("    --out FILE\t With --log, write the dump into FILE instead.\n", out);
  std::fputs("    --check-hex FILE  Read and check a firmware HEX file without the unit:\n", out);
  std::fputs("                      print its base address, data length and block count, or\n", out);
  std::fputs("                      the first error.\n", out);
  std::fputs("    --upgrade FILE  Upgrade the unit's firmware from a HEX file. With -v,\n", out);
  std::fputs("                    progress is printed.\n", out);
  // parse_cmd_line stores the -t, -w and -c texts as given; check_combination checks them
  // afterwards, so a value outside what is stated here ends with status 2, or an UNKNOWN line when
  // --check is on the command line.
  std::fputs("    -t, --timeout SECONDS  With --check: the time limit of the whole check,\n"
             "                    1 to 3600 seconds (default 10), the wait for another\n"
             "                    program's exchange with the unit included. When it runs\n"
             "                    out the check says UNKNOWN and why; an exchange under way\n"
             "                    is finished, no new one begun.\n",
             out);
  // These are the ranges check_range parses: with "10" the values 11 and -1 alert while 0 and 10
  // do not, and with "@10:20" both ends alert.
  std::fputs("    -w, --warning RANGE  With --check: the warning threshold of each\n"
             "                    channel's error counter (default 0: a counter above 0).\n"
             "    -c, --critical RANGE  With --check: the critical threshold (default\n"
             "                    none). RANGE is the check plugins' range syntax: 10\n"
             "                    (alert above 10 or below 0), 10: (below 10), ~:10 (above\n"
             "                    10), 10:20 (outside 10 to 20), @10:20 (inside 10 to 20).\n",
             out);
  print_fleet_usage(out);
  // console_main counts "--unit PATH" as two arguments, so with nothing else on the line the menus
  // still open, now on that unit.
  std::fputs("    --unit PATH\t The unit is at PATH, its volume's mount point or its\n", out);
  std::fputs("\t\t serial port, and only there: no other disk is written to. Goes\n", out);
  std::fputs("\t\t with any action, or alone for the menus. KX7_UNIT and the file\n", out);
  std::fputs("\t\t ~/.orvanekx7/unit name it too (in that order after --unit).\n", out);
  // check_combination counts the action flags together with --get and every --set as one action
  // between them, so several --set options still count once, and a second action gives status 2.
  std::fputs("\nOnly one of --copy, --stop, --pause, --percent, --status, --log, --check-hex,\n"
             "--upgrade, --check, --get and --set (repeated as often as needed) can be given\n"
             "at once. --help, --version and --check-hex need neither root nor the unit.\n"
             "Root is the effective user id 0, whatever USER says.\n\n",
             out);
  // For --check, usage_error hands a refused command line to print_check_unknown instead of
  // returning 2, because 2 there means CRITICAL; with --json, usage_error and run_failure print
  // the JSON object described below.
  std::fputs("Exit status:\n"
             "  0              Done: the copy started (or was running), stopped or paused;\n"
             "                 the state printed; the log written; the HEX file sound; the\n"
             "                 firmware upgraded; the settings printed or written; help or\n"
             "                 version shown; -v alone; --pause with a block copy type,\n"
             "                 which cannot be paused.\n"
             "  0-100          With --percent: the percentage of the running copy (0 when\n"
             "                 none runs).\n"
             "  1              Not root, HOME not set, or the installation's config file\n"
             "                 is missing; the user declined (-v --copy) or cancelled\n"
             "                 (--upgrade).\n"
             "  2              A command line that cannot be carried out, and nothing is\n"
             "                 sent: an invalid argument, an option without its value,\n"
             "                 more than one action, options that do not go together, an\n"
             "                 unknown log name, a -t, -w or -c value that is not one, an\n"
             "                 unknown setting, a value the setting does not take or a\n"
             "                 setting given twice; with --log, the log is empty.\n"
             "  3              With --log, the dump was written but some blocks could not\n"
             "                 be read.\n"
             "  255            The unit was not found, could not be read, refused the\n"
             "                 command or did not answer it and shows no change; a HEX\n"
             "                 file refused; the upgrade failed.\n"
             "  --check        0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN; every refusal is\n"
             "                 UNKNOWN: a command line that cannot be carried out, not\n"
             "                 root, no installation, the unit not found or not answering,\n"
             "                 the time limit reached.\n"
             "  --json         A failure prints one JSON object on standard output,\n"
             "                 {\"error\": WORD, \"message\": TEXT, \"exit_status\": N}, with\n"
             "                 WORD one of usage, not_root, no_home, no_installation,\n"
             "                 unit_not_found, unit_not_answering, and the status above.\n\n",
             out);
  // The common file and environment lines come first; the two variables written after them
  // complete the environment section.
  print_common_files(out);
  std::fputs("\n", out);
  print_common_environment(out);
  std::fputs("  KX7_FTP_HOST     The firmware FTP server, host or host:port.\n"
             "  PATH             Finds less, clear, ftp, pkill and kx7mon.\n",
             out);
}

}  // namespace kx7::console
