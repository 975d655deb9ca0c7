"""The console's menu frame: every menu's lines, moving between menus, the
about screen, and the way into Sync Data."""

import unittest

from console_io import CLEAR, HEADER, MENU_PROMPT, PRESS_ENTER, Console, menu_screen
from kx7env import SharedEnvTestCase

SELECT = "    Please select from the following options: \n"

MAIN = menu_screen("    Main Menu\n", SELECT, [
    "\t1. Configure Mirvox\n", "\t2. Sync Data\n", "\t3. Tools\n",
    "\t4. View Mirvox Information\n", "\t5. Logs\n", "\t6. About Mirvox\n\n",
    "\t0. Exit\n"])

# (name, key from the main menu, the menu as drawn, the items that lead on)
SUB_MENUS = [
    ("configure", "1", menu_screen("    Configure Mirvox\n", SELECT, [
        "\t1. Startup Options\n", "\t2. Buzzer Options\n",
        "\t3. Raid Unit Options\n\n", "\t0. Exit\n"])),
    ("tools", "3", menu_screen("    Tools\n", SELECT, [
        "\t1. Restore All Factory Defaults\n", "\t2. Firmware Upgrade\n",
        "\t3. Email\n\n", "\t0. Exit\n"])),
    ("view", "4", menu_screen("    Hardware Information Menu\n", SELECT, [
        "\t1. Array Information\n", "\t2. General Information\n\n", "\t0. Exit\n"])),
    ("logs", "5", menu_screen("    Logs Menu\n",
                              "    Please select one of the following logs: \n", [
        "\t1. Application Log Buffer\n", "\t2. Copy Compare Log Buffer\n",
        "\t3. Event Log Buffer\n", "\t4. Write Log Buffer\n",
        "\t5. Host Error Log Buffer\n", "\t6. Channel Error Log Buffer\n\n",
        "\t0. Exit\n"])),
]

# The option group menus, reached through the configure menu.
GROUP_MENUS = [
    ("startup", "1", menu_screen("    Startup Options\n", SELECT, [
        "\t1. Serial Port Baud Rate\n", "\t2. Image Copy Type\n",
        "\t3. Lazy Drive Extra Delay\n", "\t4. Log Information\n",
        "\t5. Restore Defaults\n\n", "\t0. Exit\n"])),
    ("buzzer", "2", menu_screen("    Buzzer Options\n", SELECT, [
        "\t1. Buzzer Mode Control\n", "\t2. Time Buzzer Off at Start\n",
        "\t3. Beep On Time\n", "\t4. Beep Off Time\n",
        "\t5. Beep at Start if Drive Fails\n", "\t6. Beep at Start if Single Mode\n",
        "        7. Restore Defaults\n\n", "        0. Exit\n"],
        prompt="     Enter choice [0]:")),
    ("raid unit", "3", menu_screen("    Raid Unit Options\n", SELECT, [
        "\t1. Percent of Drive Capacity to Copy\n", "\t2. Reject Count Level\n",
        "\t3. Rebuild Release Time\n", "\t4. Restore Defaults\n\n", "\t0. Exit\n"])),
]

class MenuTest(SharedEnvTestCase):

    def start(self):
        con = Console(self.env)
        self.assertEqual(con.screen(MENU_PROMPT), MAIN)
        return con

    def test_enter_at_the_main_menu_exits(self):
        con = self.start()
        con.keys("\r")
        status, rest = con.finish()
        self.assertEqual(status, 0)
        self.assertNotIn(CLEAR, rest)

    def test_sub_menus_redraw_on_unknown_answers_and_return_on_0(self):
        con = self.start()
        for name, key, screen in SUB_MENUS:
            with self.subTest(menu=name):
                con.keys(key + "\r")
                self.assertEqual(con.screen(MENU_PROMPT), screen)
                for unknown in ("9", "12", "x"):
                    con.keys(unknown + "\r")
                    self.assertEqual(con.screen(MENU_PROMPT), screen)
                con.keys("0\r")
                self.assertEqual(con.screen(MENU_PROMPT), MAIN)
        con.keys("7\r")  # not an item: the main menu again
        self.assertEqual(con.screen(MENU_PROMPT), MAIN)

    def test_option_group_menus(self):
        con = self.start()
        con.keys("1\r")
        configure = con.screen(MENU_PROMPT)
        for name, key, screen in GROUP_MENUS:
            with self.subTest(menu=name):
                prompt = screen[screen.rindex("\n") + 1:]
                con.keys(key + "\r")
                self.assertEqual(con.screen(prompt), screen)
                con.keys("8\r")
                self.assertEqual(con.screen(prompt), screen)
                con.keys("\r")  # Enter is 0: back to the configure menu
                self.assertEqual(con.screen(MENU_PROMPT), configure)

    def test_about_screen(self):
        con = self.start()
        con.keys("6\r")
        about = con.screen("\n\n" + PRESS_ENTER)  # after the notice, a line apart, it says what it waits for
        self.assertTrue(about.startswith(HEADER), about)
        lines = [l for l in about[len(HEADER):-len(PRESS_ENTER)].split("\n") if l]
        self.assertGreaterEqual(len(lines), 6)
        for line in lines:
            self.assertTrue(line.startswith("    "), line)
        con.keys("\r")
        self.assertEqual(con.screen(MENU_PROMPT), MAIN)

    def test_sync_data_starts_the_copy(self):
        self.env.ctl("copy", "rate", 10 ** 12)  # the copy ends within a poll
        self.env.ctl("log", "clear")
        con = self.start()
        con.keys("2\r")
        con.upto(" Sync Data\n")
        con.upto("Mirror Copy Completed Succesfully.")
        con.keys("\r")
        self.assertEqual(con.screen(MENU_PROMPT), MAIN)
        starts = [r for r in self.env.received() if (r.cmd, r.sub) == (11, 2)]
        self.assertEqual(len(starts), 1)
        con.keys("\r")
        self.assertEqual(con.finish()[0], 0)


if __name__ == "__main__":
    unittest.main()
