"""kx7mon's life: one monitor per data directory (a stopping one is waited
for, a lock file it cannot write still locks, no lock at all is said and
survived), a stop by signal said in the log, and a unit whose volume moves:
nothing written into the bare mount point, the unit found where it went."""

import fcntl
import os
import shutil
import signal
import subprocess
import threading
import unittest

from kx7env import Env, wait_until
from monitor_env import MonitorEnv

WATCHING = "KX7 Monitor: watching the KX7 unit at "
LOCK_NAME = "kx7mon.lock"
ANOTHER = "KX7 Monitor: another kx7mon holds the monitor's lock; this one ends"


def hold_lock(path):
    """An open file holding an exclusive flock on path, as a monitor does."""
    f = open(path, "a+")
    fcntl.flock(f, fcntl.LOCK_EX)
    return f


class SingleInstance(unittest.TestCase):
    def test_a_monitor_that_is_stopping_is_waited_for(self):
        with MonitorEnv() as m:
            holder = hold_lock(m.env.path(LOCK_NAME))
            release = threading.Timer(2.0, holder.close)  # the old monitor ends two seconds later
            release.start()
            try:
                monitor = m.start()
                m.wait_log(WATCHING)
            finally:
                release.cancel()
                holder.close()
            self.assertIsNone(monitor.poll())
            self.assertEqual(m.log_count(ANOTHER), 0)

    def test_a_running_monitor_keeps_the_lock(self):
        with MonitorEnv() as m, hold_lock(m.env.path(LOCK_NAME)):
            status, _, _ = m.run(timeout=60)
            self.assertEqual(status, 0)
            self.assertEqual(m.log_count(ANOTHER), 1)  # not a silent exit
            self.assertEqual(m.log_count(WATCHING), 0)

    def test_a_lock_file_that_cannot_be_written_still_locks(self):
        # An immutable file refuses writing even to root, as a read-only or
        # full data directory does; flock needs only a read-only descriptor.
        with MonitorEnv() as m:
            lock = m.env.path(LOCK_NAME)
            open(lock, "w").close()
            subprocess.run(["chattr", "+i", lock], check=True)
            try:
                first = m.start()
                m.wait_log(WATCHING)
                self.assertEqual(m.run(timeout=60)[0], 0)
                self.assertIsNone(first.poll())
                self.assertEqual(m.log_count(ANOTHER), 1)
                self.assertNotIn("cannot take the monitor's lock", m.env.app_log())
            finally:
                subprocess.run(["chattr", "-i", lock])

    def test_without_any_lock_it_says_so_and_runs(self):
        with MonitorEnv() as m:
            os.mkdir(m.env.path(LOCK_NAME))  # no file can be had at that name
            monitor = m.start()
            m.wait_log(WATCHING)
            self.assertIsNone(monitor.poll())
            self.assertIn("KX7 Monitor: cannot take the monitor's lock (" + m.env.path(LOCK_NAME) + ": ",
                          m.env.app_log())
            self.assertIn("); running without it\n", m.env.app_log())


class Stopping(unittest.TestCase):
    def test_a_stop_signal_is_written_to_the_log(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name), MonitorEnv() as m:
                monitor = m.start()
                m.wait_log(WATCHING)
                monitor.send_signal(sig)
                self.assertEqual(monitor.wait(timeout=30), -sig)
                self.assertIn("KX7 Monitor: kx7mon stopped by signal %d (" % sig, m.env.app_log())

    def test_a_stop_signal_while_the_unit_is_silent(self):
        with MonitorEnv() as m:
            monitor = m.start()
            m.wait_log(WATCHING)
            m.env.ctl("fault", "noanswer", "0", "only", "4", "2")
            m.wait_log("unable to read the KX7 unit's status")
            monitor.terminate()
            self.assertEqual(monitor.wait(timeout=30), -signal.SIGTERM)
            self.assertIn("kx7mon stopped by signal 15", m.env.app_log())


class UnitMoves(unittest.TestCase):
    def test_the_bare_mount_point_is_not_written_and_the_unit_is_found_again(self):
        with MonitorEnv(serial=False) as m, Env(serial=False) as moved:
            m.write_options(once=1)
            m.start()
            m.wait_log(WATCHING + m.env.volume)
            # The volume goes away (the mount table first, as the kernel
            # has it) and comes back at another mount point.
            mounts = os.path.join(m.env.sim_dir, "mounts")
            shutil.copyfile(os.path.join(moved.sim_dir, "mounts"), mounts + ".new")
            os.replace(mounts + ".new", mounts)
            m.env.sim.terminate()
            m.env.sim.wait(timeout=30)
            m.env.sim = None
            os.makedirs(m.env.volume, exist_ok=True)  # the bare directory the mount leaves
            m.wait_log(WATCHING + moved.volume)
            checks = lambda: sum(r.cmd == 4 and r.sub == 2 for r in moved.received())
            wait_until(lambda: checks() >= 5, "checks of the unit where it went")
            self.assertEqual(os.listdir(m.env.volume), [])
            self.assertEqual(m.log_count("KX7 Monitor: the KX7 unit at %s is gone; searching for it again"
                                         % m.env.volume), 1)


if __name__ == "__main__":
    unittest.main()
