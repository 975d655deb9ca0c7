"""The array and general information screens for unit states set in kx7sim,
over the command file and over the serial port, and their read failures."""

import unittest

from console_io import HEADER, MENU_PROMPT, PRESS_ENTER, Console
from kx7env import Env, SharedEnvTestCase

VIEW_MENU_END = "\t0. Exit\n" + MENU_PROMPT


def text_hex(text):
    return text.encode().hex()


def channel(number, mode, model, serial, gigs, errors):
    return ("    Channel %d(%s): %s\n\tSerial Number: %s\n\tCapacity(GB): %s\n"
            "\tError Counter: %d\n\n" % (number, mode, model.ljust(40), serial.ljust(20),
                                         gigs, errors))


# Each case: control requests that set the unit up, then the screen expected.
ARRAY_CASES = [
    ("idle mirror, channel 1 active", [
        ("field", "array_type", 10), ("field", "array_status", 0), ("field", "active_channel", 0),
        ("field", "mirror_mode", 1), ("field", "data_identical", 1),
        ("drive", 1, "model", "Hard Disk Model One"), ("drive", 1, "serial", "SN-ONE-0001"),
        ("drive", 1, "sectors", 976773168), ("drive", 1, "errors", 3, 4), ("field", "err_extra_ch1", 5),
        ("drive", 2, "model", "Second Drive 500"), ("drive", 2, "serial", "SN2"),
        ("drive", 2, "sectors", 976773168), ("drive", 2, "errors", 0, 0), ("field", "err_extra_ch2", 0),
    ], "RAID-1", "IDLE",
        channel(1, "R/W", "Hard Disk Model One", "SN-ONE-0001", "500.1", 12)
        + channel(2, "W/O", "Second Drive 500", "SN2", "500.1", 0),
        "DATA IS IDENTICAL"),
    ("paused copy, channel 2 active", [
        ("field", "array_type", 11), ("field", "array_status", 10), ("field", "active_channel", 1),
        ("field", "mirror_mode", 1), ("field", "data_identical", 0),
        ("drive", 2, "sectors", 1953525168), ("drive", 2, "errors", 0, 1), ("field", "err_extra_ch2", 2),
    ], "Kopvane", "REBUILD PAUSED BY USER",
        channel(1, "W/O", "Hard Disk Model One", "SN-ONE-0001", "500.1", 12)
        + channel(2, "R/W", "Second Drive 500", "SN2", "1000.2", 3),
        "DATA NOT IDENTICAL"),
    # Codes past the tables show an empty text; an absent drive still has
    # its lines, and the model is read back from swapped pairs.
    ("unknown array type, no mirror, absent drive", [
        ("field", "array_type", 12), ("field", "array_status", 5), ("field", "active_channel", 0),
        ("field", "mirror_mode", 0), ("field", "data_identical", 1),
        ("set", "array", 64 + 20, text_hex("aHdr".ljust(40))), ("drive", 2, "absent"),
    ], "", "SOURCE DRlVE FAILED DURING REBUILD",
        channel(1, "R/W", "Hard", "SN-ONE-0001", "500.1", 12)
        + channel(2, "W/O", "Second Drive 500", "SN2", "1000.2", 3),
        "NOT IN MIRROR MODE"),
]


def general_screen(product, host, connection, serial, fw, fpga):
    return (HEADER + "    Product Type: %s\n    Host Type: %s\n    Connection Type: %s\n"
            "    Serial Number: %s\n\n" % (product, host, connection, serial)
            + "    Firmware Level - Base: %s ; Upgrade: %s\n" % fw
            + "    FPGA Code Level - Base: %s ; Upgrade: %s\n" % fpga)


GENERAL_CASES = [
    ("levels and host type", [
        ("field", "product_type", "KX7 Test Unit"), ("field", "host_type", 4),
        ("field", "unit_serial", "0123456789ABCDEF"),
        ("set", "config", 78, "05 01 00 00 34 12 00 00"),
    ], ("KX7 Test Unit ", "TCP/IP", "0123456789ABCDEF", ("0.10.5", "None"), ("1.23.4", "None"))),
    ("host type past the table", [
        ("field", "host_type", 6), ("set", "config", 78, "00 00 02 11 00 00 99 00"),
    ], ("KX7 Test Unit ", "", "0123456789ABCDEF", ("None", "1.10.2"), ("None", "0.09.9"))),
]


def open_view_menu(env):
    con = Console(env)
    con.screen(MENU_PROMPT)
    con.keys("4\r")
    con.screen(VIEW_MENU_END)
    return con


class InfoScreensTest(SharedEnvTestCase):

    def test_array_information(self):
        for name, setup, atype, status, channels, mirror in ARRAY_CASES:
            with self.subTest(state=name):
                for request in setup:
                    self.env.ctl(*request)
                # A new console: the error counter adds a configuration byte
                # as last read, and the unit search reads the configuration.
                con = open_view_menu(self.env)
                con.keys("1\r")
                last = "    Mirror Status: %s\n" % mirror
                expected = (HEADER + "    Array Type: %s\n    Array Status: %s\n\n" % (atype, status)
                            + channels + last)
                self.assertEqual(con.screen(last), expected)
                self.assertEqual(con.upto(PRESS_ENTER), PRESS_ENTER)  # it says what it waits for
                con.keys("\r")
                con.screen(VIEW_MENU_END)
                con.keys("0\r")
                con.keys("0\r")
                self.assertEqual(con.finish()[0], 0)

    def test_general_information_over_the_command_file(self):
        con = open_view_menu(self.env)
        for name, setup, (product, host, serial, fw, fpga) in GENERAL_CASES:
            with self.subTest(state=name):
                for request in setup:
                    self.env.ctl(*request)
                con.keys("2\r")
                expected = general_screen(product, host, "Normal", serial, fw, fpga)
                last = expected[expected.rindex("    FPGA"):]
                self.assertEqual(con.screen(last), expected)
                self.assertEqual(con.upto(PRESS_ENTER), PRESS_ENTER)
                con.keys("\r")
                con.screen(VIEW_MENU_END)

    def test_read_failures_keep_the_menu_and_wait_for_enter(self):
        con = open_view_menu(self.env)
        for item, line, fault in (("1", "    Error reading array buffer.\n", ("refuse", 5, 1)),
                                  ("2", "    Error reading config buffer.\n", ("refuse", 5, 1)),
                                  ("1", "    Error reading array buffer.\n", ("noanswer", 20)),
                                  ("2", "    Error reading config buffer.\n", ("noanswer", 20))):
            with self.subTest(item=item, fault=fault[0]):
                self.env.ctl("fault", *fault)
                con.keys(item + "\r")
                out = con.upto(line + PRESS_ENTER)
                self.assertEqual(out, item + "\n" + line + PRESS_ENTER)  # no clear: the menu stays above
                con.wait_input()
                con.keys("\r")
                con.screen(VIEW_MENU_END)


class SerialConnectionTest(unittest.TestCase):
    def test_connection_line_names_the_serial_port(self):
        for port in ("ttyS0", "ttyS1"):
            with self.subTest(port=port), Env(serial_only=True, serial_name=port) as env:
                con = open_view_menu(env)
                con.keys("2\r")
                screen = con.screen("    Serial Number: ")
                self.assertIn("    Connection Type: Serial (%s)\n" % port, screen)
                self.assertTrue(all(r.transport == "serial" for r in env.received()))


if __name__ == "__main__":
    unittest.main()
