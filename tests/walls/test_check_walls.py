"""The include checker against small planted trees: each wall it keeps, a
break it must report, and the room order taken from the core's CMake list."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-walls")

ROOMS = "set(KX7CORE_ROOMS base app link unit firmware logs mail)\n"

# A tree that keeps every wall: rooms including earlier rooms, a private
# header used by its room and a test, front ends on the core alone, each
# with a header of the same bare name as another front end's.
CLEAN = {
    "core/CMakeLists.txt": ROOMS,
    "core/base/clock.h": "#pragma once\n",
    "core/link/kx7.h": '#include "base/clock.h"\n',
    "core/link/kx7-send.cpp": '#include "link/kx7.h"\n#include "internal/kx7-internal.h"\n',
    "core/unit/unit-state.h": '#include "link/kx7.h"\n',
    "core/logs/device-logs.h": '#include "link/kx7.h"\n',
    "core/mail/log-mail.cpp": '#include "logs/device-logs.h"\n#include "../../smtp/smtp.h"\n#include <vector>\n',
    "core/internal/kx7-internal.h": '#include "link/kx7.h"\n',
    "smtp/smtp.h": "#pragma once\n",
    "console/main.cpp": '#include "unit/unit-state.h"\n#include "dialogs.h"\n#include "ui_generated.h"\n',
    "console/dialogs.h": "#pragma once\n",
    "gui/dialogs.h": '#include "unit/unit-state.h"\n',
    "gui/main.cpp": '#include "dialogs.h"\n#include "form.h"\n#include "app-setup.h"\n',
    "gui/form.h": "#pragma once\n",
    "qtbase/app-setup.h": "#pragma once\n",
    "tests/core/test_send.cpp": '#include "internal/kx7-internal.h"\n',
}


class CheckWalls(unittest.TestCase):
    def run_checker(self, changes):
        """Runs the checker over CLEAN with changes (path: text, or None to
        remove); its exit status and output."""
        files = dict(CLEAN)
        files.update(changes)
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                if text is None:
                    continue
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True, timeout=60)
        return done.returncode, done.stdout + done.stderr

    def assert_breaks(self, changes, *expected):
        status, output = self.run_checker(changes)
        self.assertEqual(status, 1, output)
        for text in expected:
            self.assertIn(text, output)

    def test_a_tree_that_keeps_the_walls_passes(self):
        status, output = self.run_checker({})
        self.assertEqual((status, output), (0, ""))

    def test_a_room_including_a_room_after_it_fails(self):
        cases = {
            "link on unit": ("core/link/kx7-find.cpp", '#include "unit/unit-state.h"\n',
                             'core/link/kx7-find.cpp: #include "unit/unit-state.h": room link includes room unit'),
            "a header of a room": ("core/base/clock.h", '#include "app/paths.h"\n',
                                   "room base includes room app"),
            "by a relative path": ("core/logs/device-logs.cpp", '#include "../mail/log-mail.h"\n',
                                   "room logs includes room mail"),
        }
        for name, (path, text, expected) in cases.items():
            with self.subTest(name):
                extra = {"core/app/paths.h": "", "core/mail/log-mail.h": ""}
                self.assert_breaks({path: text, **extra}, expected)

    def test_a_later_room_reached_through_a_private_header_fails(self):
        self.assert_breaks({"core/internal/kx7-internal.h": '#include "unit/unit-state.h"\n'},
                           "core/link/kx7-send.cpp -> core/internal/kx7-internal.h: "
                           '#include "unit/unit-state.h": room link includes room unit')

    def test_the_order_is_the_one_the_cmake_list_writes(self):
        # Putting mail before logs turns the mail's include of the logs into a break.
        self.assert_breaks({"core/CMakeLists.txt": "set(KX7CORE_ROOMS base app link unit firmware mail logs)\n"},
                           "room mail includes room logs")

    def test_the_core_never_includes_a_front_end(self):
        self.assert_breaks({"core/unit/unit-state.cpp": '#include "../../gui/dialogs.h"\n'},
                           "the core includes gui/dialogs.h, outside the core")

    def test_a_front_end_including_another_front_ends_folder_fails(self):
        cases = {
            "by its bare name": ("monitor/kx7mon.cpp", '#include "form.h"\n', "gui/form.h of front end gui"),
            "by a path": ("sim/main.cpp", '#include "../console/dialogs.h"\n', "console/dialogs.h of front end console"),
            "in a header": ("console/menus.h", '#include "../monitor/metrics.h"\n', "front end console includes"),
        }
        for name, (path, text, expected) in cases.items():
            with self.subTest(name):
                self.assert_breaks({path: text, "monitor/metrics.h": ""}, expected)

    def test_only_the_core_and_its_tests_include_private_headers(self):
        for path in ("bench/kx7_bench.cpp", "console/cmd-line.cpp", "gui/kx7main.cpp"):
            with self.subTest(path):
                self.assert_breaks({path: '#include "internal/kx7-internal.h"\n'},
                                   f'{path}: #include "internal/kx7-internal.h": core/internal is')

    def test_the_windows_share_the_qt_base_not_each_other(self):
        # The installer stands on the shared Qt base, not on KX7App's folder.
        status, output = self.run_checker({"install/kx7install.cpp": '#include "app-setup.h"\n'})
        self.assertEqual(status, 0, output)
        self.assert_breaks({"install/kx7install.cpp": '#include "app-setup.h"\n', "gui/app-setup.h": "",
                            "qtbase/app-setup.h": None},
                           "front end install includes gui/app-setup.h of front end gui")

if __name__ == "__main__":
    unittest.main()
