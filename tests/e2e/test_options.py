"""The option menus: each writes back the configuration with exactly its own
field changed, and nothing when the answer keeps the value; out-of-range
answers are asked again; the restores send their group; read and write
failures."""

import unittest

from console_io import HEADER, MENU_PROMPT, Console
from kx7env import SharedEnvTestCase

SELECT = "    Please select from the following options: \n"
DATA = slice(256, 768)  # the data block of a command buffer
CMD_READ, CMD_WRITE, CMD_DEFAULTS = 4, 5, 10

# Keys from the main menu to each option group menu, and that menu's prompt.
STARTUP, BUZZER, RAID = ("1\r", "1\r"), ("1\r", "2\r"), ("1\r", "3\r")
GROUP_PROMPT = {STARTUP: MENU_PROMPT, BUZZER: "     Enter choice [0]:", RAID: MENU_PROMPT}


def choice(title, lines, default):
    return HEADER + title + SELECT + "".join(lines) + "\tEnter Choice[%d]: " % default


def number(title, current, prompt):
    return HEADER + title + current + prompt


SECONDS = ["\t0. No Delay\n", "\t1. 1 Second\n"] + [
    "\t%d. %d Seconds\n" % (i, i) for i in range(2, 10)] + ["\t10.10 Seconds\n\n"]
MINUTES = ["\t0. Disabled\n", "\t1. 1 Minute\n"] + [
    "\t%d. %d Minutes\n" % (i, i) for i in range(2, 6)] + ["\t6. 6 Minutes\n\n"]
BEEP_TIMES = ["\t1. 1 Seconds\n", "\t2. 2 Seconds\n", "\t3. 5 Seconds\n", "\t4. 10 Seconds\n\n"]
DISABLED_ENABLED = ["\t1. Disabled\n", "\t2. Enabled\n\n"]

# (group, item, field, bytes before, the screen drawn, answers asked again,
#  the answer kept, bytes written, confirmation)
OPTION_MENUS = [
    (STARTUP, "1", 4, [2], choice("    Serial Port Baud Rate\n",
                                  ["\t1. 9600\n", "\t2. 19200\n", "\t3. 38400\n\n"], 3),
     ["4", "0"], "1", [0], "\n    Serial Port BAUD rate set to 9600.\n"),
    (STARTUP, "2", 27, [0], choice("    Image Copy Type\n",
                                   ["\t1. Full Copy\n", "\t2. Block Copy\n\n"], 1),
     ["3"], "2", [1], "\n    Copy Type set to Block copy.\n"),
    (STARTUP, "3", 6, [3], choice("    Lazy Drive Extra Delay\n", SECONDS, 3),
     ["11"], "10", [10], "\n    Lazy Drive Extra Delay set to 10 Seconds.\n"),
    (STARTUP, "4", 22, [1], choice("    KX7 Hardware Logs\n", ["\t1. Disable\n", "\t2. Enabled\n\n"], 2),
     ["x"], "1", [0], "\n    KX7 Hardware logs are Disabled.\n"),
    (BUZZER, "1", 70, [0], choice("    Buzzer Mode Control\n",
                                  ["\t1. Disable\n", "\t2. Beep Continously\n", "\t3. Beep On/Off\n\n"], 1),
     ["0"], "3", [2], "\n    Buzzer Mode Control set to Beep On/Off.\n"),
    # Minutes are kept as 16-bit milliseconds: 2 minutes keep the low bits of 120000.
    (BUZZER, "2", 14, [0x60, 0xEA], choice("    Time Buzzer Off At Start\n", MINUTES, 1),
     ["7"], "2", [0xC0, 0xD4], "\n    Time Buzzer Off At Start set to 2 Minutes.\n"),
    (BUZZER, "3", 72, [1], choice("    Beep On time\n", BEEP_TIMES, 2),
     ["5"], "4", [3], "\n    Beep On time set to 10 Seconds.\n"),
    # Enter keeps the setting: nothing differs, nothing is written.
    (BUZZER, "4", 74, [0], choice("    Beep Off time\n", BEEP_TIMES, 1),
     [], "", [0], "\n    Beep Off time set to 1 Second.\n"),
    (BUZZER, "5", 7, [0], choice("    Beep at start if Drive Failed\n", DISABLED_ENABLED, 1),
     ["3"], "2", [1], "\n    Beep at start if Drive Failed time set to Enabled.\n"),
    (BUZZER, "6", 8, [1], choice("    Beep at start if in Single Mode\n", DISABLED_ENABLED, 2),
     ["12"], "1", [0], "\n    Beep at start if in Single Mode time set to Disabled.\n"),
    # A stored 0 per cent is shown and offered as 100, with the whole drive.
    (RAID, "1", 16, [0], number("    Percent of Drive Capacity to Copy\n",
                                "    Currently set at 100%, 500.1 GB\n\n", "\tEnter Percentage[100]: "),
     ["0", "101"], "50", [50], "\n    Copy Percent set to 50%, 250.1 GB.\n"),
    (RAID, "2", 62, [5], number("    Reject Count Level\n", "    Currently set at 5.\n\n",
                                "\tEnter Number[5]: "),
     ["0", "101"], "100", [100], "\n    Reject Count Level set to 100.\n"),
    (RAID, "3", 52, [7], number("    Rebuild Release Time\n", "    Currently set at 7.\n\n",
                                "\tEnter Number[7]: "),
     ["256"], "0", [0], "\n    Rebuild Release Time set to 0.\n"),
]

# The range each screen asks for, by field: an answer outside it is asked
# again with a line that says so.
RANGES = {4: (1, 3), 27: (1, 2), 6: (0, 10), 22: (1, 2), 70: (1, 3), 14: (0, 6), 72: (1, 4), 74: (1, 4),
          7: (1, 2), 8: (1, 2), 16: (1, 100), 62: (1, 100), 52: (0, 255)}


def asked_again(screen, field):
    """The screen drawn again after an answer out of its range."""
    prompt_at = screen.rindex("\t")
    return screen[:prompt_at] + "    Please enter a number from %d to %d.\n" % RANGES[field] + screen[prompt_at:]


# (group, item, factory group, question, success line, failure line)
RESTORES = [
    (STARTUP, "5", 2, "\tDo you want to restore the default Startup settings?[y/N]: ",
     "    Startup Options reset to factory default values\n",
     "    Unable to reset default Startup settings.\n"),
    (BUZZER, "7", 3, "\tDo you want to restore the default Buzzer settings?[y/N]: ",
     "    Buzzer Options reset to factory default values\n",
     "    Unable to reset default Buzzer settings.\n"),
    (RAID, "4", 4, "   Do you want to restore the default Raid Unit settings?[y/N]: ",
     "    Raid Unit Options reset to factory default values\n",
     "    Unable to reset default Raid Unit settings.\n"),
]

RESTORE_ALL = HEADER + "    Do you want to restore all of the default Factory settings? [y/N]: "


def hex_bytes(text):
    return bytes.fromhex("".join(text.split()))


class OptionsTest(SharedEnvTestCase):

    def config(self):
        return hex_bytes(self.env.ctl("get", "config", 0, 512))

    def sent(self, cmd):
        return [r for r in self.env.received() if r.cmd == cmd]

    def open_group(self, group):
        con = Console(self.env)
        con.screen(MENU_PROMPT)
        con.keys(group[0])
        con.screen(MENU_PROMPT)  # the configure menu
        con.keys(group[1])
        menu = con.screen(GROUP_PROMPT[group])
        return con, menu

    def leave(self, con, menu, group):
        """From the group menu back out; the console ends with status 0."""
        self.assertEqual(con.screen(GROUP_PROMPT[group]), menu)
        for _ in range(3):
            con.keys("0\r")
        self.assertEqual(con.finish()[0], 0)

    def test_each_menu_writes_back_only_its_field(self):
        for group, item, field, before, screen, again, answer, after, confirm in OPTION_MENUS:
            with self.subTest(field=field):
                self.fresh_unit()
                self.env.ctl("set", "config", field, " ".join("%02x" % b for b in before))
                read = self.config()
                con, menu = self.open_group(group)
                con.keys(item + "\r")
                prompt = screen[screen.rindex("\t"):]
                self.assertEqual(con.screen(prompt), screen)
                for wrong in again:
                    con.keys(wrong + "\r")
                    self.assertEqual(con.screen(prompt), asked_again(screen, field))
                self.assertEqual(self.sent(CMD_WRITE), [])
                con.keys(answer + "\r")
                self.assertEqual(con.upto(confirm), answer + "\n" + confirm)
                writes = self.sent(CMD_WRITE)
                expected = bytearray(read)
                expected[field:field + len(after)] = bytes(after)
                if after == before:
                    self.assertEqual(writes, [])
                else:
                    self.assertEqual([w.sub for w in writes], [0])
                    self.assertEqual(self.env.received_bytes(writes[0].index)[DATA], bytes(expected))
                self.assertEqual(self.config(), bytes(expected))
                con.wait_input()  # one key before the menu comes back
                con.keys("\r")
                self.leave(con, menu, group)

    def test_a_number_typed_as_soon_as_the_refusal_shows_is_kept(self):
        con, menu = self.open_group(RAID)
        con.keys("1\r")
        con.upto("\tEnter Percentage[100]: ")
        con.keys("150\r")
        con.upto("    Please enter a number from 1 to 100.\n")
        con.child.send("80\r")  # at once, before the prompt is drawn
        con.upto("\n    Copy Percent set to 80%")
        self.assertEqual(self.config()[16], 80)
        con.wait_input()
        con.keys("\r")
        self.leave(con, menu, RAID)

    def test_group_restores_send_their_group(self):
        for group, item, factory_group, question, success, failure in RESTORES:
            with self.subTest(group=factory_group):
                self.fresh_unit()
                con, menu = self.open_group(group)
                con.keys(item + "\r")
                con.upto(question)
                con.keys("\r")  # Enter is no: back at once, nothing sent
                self.assertEqual(con.screen(GROUP_PROMPT[group]), menu)
                self.assertEqual(self.sent(CMD_DEFAULTS), [])
                con.keys(item + "\r")
                con.upto(question)
                con.keys("y")
                self.assertEqual(con.upto(success), "y\n" + success)
                self.assertEqual([r.sub for r in self.sent(CMD_DEFAULTS)], [factory_group])
                con.keys("\r")
                con.screen(GROUP_PROMPT[group])
                self.env.ctl("fault", "refuse", 5, 1)
                con.keys(item + "\r")
                con.upto(question)
                con.keys("Y")
                self.assertEqual(con.upto(failure), "Y\n" + failure)
                con.keys("\r")
                self.leave(con, menu, group)

    def test_restore_all_asks_until_yes_or_no(self):
        con = Console(self.env)
        con.screen(MENU_PROMPT)
        con.keys("3\r")
        tools = con.screen(MENU_PROMPT)
        con.keys("1\r")
        self.assertEqual(con.screen(RESTORE_ALL), RESTORE_ALL)
        con.keys("x")  # neither yes nor no: asked again
        self.assertEqual(con.screen(RESTORE_ALL), RESTORE_ALL)
        con.keys("N")
        self.assertEqual(con.screen(MENU_PROMPT), tools)
        self.assertEqual(self.sent(CMD_DEFAULTS), [])
        for fault, line in ((None, "    Settings restored to factory default settings.\n"),
                            (5, "    Unable to reset all default Factory settings.\n")):
            if fault:
                self.env.ctl("fault", "refuse", fault, 1)
            con.keys("1\r")
            con.screen(RESTORE_ALL)
            con.keys("y")
            self.assertEqual(con.upto(line), "y\n" + line)
            con.keys("\r")
            self.assertEqual(con.screen(MENU_PROMPT), tools)
        self.assertEqual([r.sub for r in self.sent(CMD_DEFAULTS)], [1, 1])

    def test_read_and_write_failures(self):
        # An unreadable configuration: nothing asked, nothing written.
        for group, item in ((STARTUP, "1"), (RAID, "1")):
            with self.subTest(read_fails=item):
                self.fresh_unit()
                con, menu = self.open_group(group)
                self.env.ctl("fault", "refuse", 5, 1)
                con.keys(item + "\r")
                con.upto("Error reading current configuration\n")
                con.keys("\r")
                self.leave(con, menu, group)
                self.assertEqual(self.sent(CMD_WRITE), [])
        with self.subTest(array_read_fails=True):
            # The copy percent also needs the capacity from the array buffer.
            self.fresh_unit()
            con, menu = self.open_group(RAID)
            self.env.ctl("fault", "refuse", 5, 1, "only", 4, 2)
            con.keys("1\r")
            con.upto("Error reading current configuration\n")
            con.keys("\r")
            self.leave(con, menu, RAID)
            self.assertEqual(self.sent(CMD_WRITE), [])
            self.assertEqual([(r.cmd, r.sub, r.outcome) for r in self.env.received()[-2:]],
                             [(4, 0, "done"), (4, 2, "refused-5")])
        with self.subTest(write_fails=True):
            self.fresh_unit()
            con, menu = self.open_group(STARTUP)
            con.keys("1\r")
            con.upto("\tEnter Choice[3]: ")
            self.env.ctl("fault", "refuse", 5, 1)
            con.keys("1\r")
            con.upto("1\n\n    Error writting configuration.\n")
            self.assertEqual(self.config()[4], 2)  # the unit keeps its setting
            con.keys("\r")
            self.leave(con, menu, STARTUP)
        with self.subTest(write_refused=True):
            self.fresh_unit()
            con, menu = self.open_group(STARTUP)
            con.keys("1\r")
            con.upto("\tEnter Choice[3]: ")
            self.env.ctl("fault", "refuse", 5, 1, "only", CMD_WRITE, 0)
            con.keys("1\r")
            con.upto("1\n\n    Error writting configuration.\n")
            self.assertEqual([w.outcome for w in self.sent(CMD_WRITE)], ["refused-5"])
            self.assertEqual(self.config()[4], 2)
            self.assertIn(": Console Option Menus: Settings baud_rate=9600: not written, the unit refused the write\n",
                          self.env.app_log())
            con.keys("\r")
            self.leave(con, menu, STARTUP)

    def test_a_change_made_meanwhile_elsewhere_is_kept(self):
        # The menu read the configuration before its question; another
        # program changes a setting while the question waits. The menu's
        # write reads the unit again and changes only its own setting.
        con, menu = self.open_group(STARTUP)
        con.keys("1\r")
        con.upto("\tEnter Choice[3]: ")
        self.env.ctl("field", "reject_count", 77)
        con.keys("1\r")
        con.upto("\n    Serial Port BAUD rate set to 9600.\n")
        self.assertEqual((self.config()[4], self.config()[62]), (0, 77))
        self.assertIn(": Console Option Menus: Settings baud_rate=9600: written\n", self.env.app_log())
        con.keys("\r")
        self.leave(con, menu, STARTUP)

    def test_unanswered_reads_write_nothing(self):
        # The unit never answers the read (every retry): the menu says so,
        # offers nothing and writes nothing; the unit keeps its settings.
        # (group, item, read that goes unanswered)
        cases = [(STARTUP, "1", (4, 0)), (BUZZER, "2", (4, 0)), (RAID, "1", (4, 0)), (RAID, "1", (4, 2))]
        for group, item, (cmd, sub) in cases:
            with self.subTest(item=item, read=(cmd, sub)):
                self.fresh_unit()
                before = self.config()
                con, menu = self.open_group(group)
                self.env.ctl("fault", "noanswer", 20, "only", cmd, sub)
                con.keys(item + "\r")
                out = con.upto("Error reading current configuration\n")
                self.assertNotIn("Enter ", out)  # no choice offered
                con.keys("\r")
                self.leave(con, menu, group)
                self.assertEqual(self.sent(CMD_WRITE), [])
                self.assertEqual(self.config(), before)
                self.assertEqual(sum(r.outcome == "noanswer" for r in self.env.received()), 20)
                self.assertIn(": send_command_kx7: no answer from ", self.env.app_log())


if __name__ == "__main__":
    unittest.main()
