"""Shell completion of the programs, as the build makes it from their own
option tables, completed in a real interactive bash (and zsh) by pressing
Tab: options, setting keys and values for --get and --set, log names,
files and directories, the simulator's ctl requests, an installer's CD
directory; and the installed files found by bash-completion's own loader."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

import pexpect

BUILD = os.environ["KX7_BUILD"]
COMPLETIONS = os.path.join(BUILD, "completion")
PROMPT = "kx7$ "
SHOW = "\x18\x0c"  # C-x C-l, bound to print the line being edited as [[LINE]]
KILL_LINE = "\x15"
ESCAPES = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]|\x07|\r")


def built(name):
    """The built program's path in the build tree (not its staging)."""
    for root, dirs, files in os.walk(BUILD):
        dirs[:] = [d for d in dirs if d not in ("stage", "deb", "cd", "completion")]
        if name in files and os.access(os.path.join(root, name), os.X_OK):
            return os.path.join(root, name)
    raise AssertionError("no built " + name)


def table(name):
    out = subprocess.run([built(name), "--completion-table"], stdout=subprocess.PIPE, text=True, check=True,
                         env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0")).stdout
    return [line.split("\t") for line in out.splitlines()]


class Shell:
    """An interactive shell on a pseudo-terminal. type() presses keys and
    returns the line as then edited and the candidates listed meanwhile,
    then empties the line."""

    def __init__(self, argv, setup, env, cwd):
        self.child = pexpect.spawn(argv[0], argv[1:], env=env, cwd=cwd, encoding="utf-8", timeout=15,
                                   dimensions=(200, 400))
        for line in setup:
            self.child.sendline(line)
        self.child.sendline("echo READY")
        # The output's own line, not the echo of the command typed.
        self.child.expect("\r\nREADY\r\n")
        self.child.expect_exact(PROMPT)

    def type(self, keys):
        self.child.send(keys + SHOW)
        self.child.expect(r"\[\[(.*?)\]\]\r\n")
        line = self.child.match.group(1)
        shown = ESCAPES.sub("", self.child.before).split("\n")
        listed = [l.strip() for l in shown[1:] if l.strip() and PROMPT not in l]
        self.child.send(KILL_LINE)
        return line, listed

    def run(self, command):
        """Runs command in the shell; its exit status."""
        self.child.sendline(command + " </dev/null; echo STATUS=$?")
        self.child.expect(r"STATUS=(\d+)\r\n")
        status = int(self.child.match.group(1))
        self.child.expect_exact(PROMPT)
        return status

    def close(self):
        self.child.sendline("exit")
        self.child.expect(pexpect.EOF)


class Place(unittest.TestCase):
    """A scratch directory holding a few files, a throwaway HOME, and the
    built programs' directories first on PATH."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kx7compl.")
        self.addCleanup(shutil.rmtree, self.dir, True)
        for name in ("fw_new.hex", "fw old.hex"):
            open(os.path.join(self.dir, name), "w").close()
        os.makedirs(os.path.join(self.dir, "cdrom"))
        self.home = os.path.join(self.dir, "home")
        os.makedirs(self.home)
        dirs = sorted({os.path.dirname(built(p)) for p in ("kx7-console", "kx7mon", "kx7sim", "instcon")})
        self.env = dict(os.environ, HOME=self.home, USER="root", PATH=":".join(dirs + ["/usr/bin", "/bin"]), TERM="dumb",
                        INPUTRC="/dev/null", ASAN_OPTIONS="detect_leaks=0",
                        KX7_MOUNTS=os.path.join(self.dir, "no-mounts"), KX7_SERIAL_DIR=self.dir,
                        KX7_LOCK_DIR=self.dir)
        self.env.pop("BASH_COMPLETION_USER_DIR", None)


BASH_SETUP = [
    "PS1='%s'" % PROMPT,
    "bind 'set completion-display-width 0'",   # one candidate a line
    "bind 'set completion-query-items 10000'",
    "bind 'set page-completions off'",
    "bind 'set show-all-if-ambiguous on'",     # one Tab lists the candidates
    "bind 'set bell-style none'",
    "bind -x '\"\\C-x\\C-l\": printf \"\\n[[%s]]\\n\" \"$READLINE_LINE\"'",
]


class Bash(Place):
    def setUp(self):
        super().setUp()
        sources = ["source '%s'" % os.path.join(COMPLETIONS, "bash", p)
                   for p in ("kx7-console", "kx7mon", "kx7sim", "instcon")]
        self.sh = Shell(["bash", "--norc", "--noprofile", "-i"], BASH_SETUP + sources, self.env, self.dir)
        self.addCleanup(self.sh.close)

    def test_options_and_their_values(self):
        cases = [
            # typed, the line after Tab, the candidates listed
            ("kx7-console --ver\t", "kx7-console --version ", []),
            ("kx7-console --st\t", "kx7-console --st", ["--status", "--stop"]),
            ("kx7-console --log \t", "kx7-console --log ", ["cp-cmp", "event", "write", "host-err", "ch-err"]),
            ("kx7-console --log ev\t", "kx7-console --log event ", []),
            ("kx7-console --upgrade fw_n\t", "kx7-console --upgrade fw_new.hex ", []),
            ("kx7-console --upgrade fw\\ o\t", "kx7-console --upgrade fw\\ old.hex ", []),
            ("kx7-console -v --out c\t", "kx7-console -v --out cdrom/", []),
            ("kx7mon --t\t", "kx7mon --test ", []),
            ("kx7sim --serial-name \t", "kx7sim --serial-name ", []),
            ("kx7sim --dir cd\t", "kx7sim --dir cdrom/", []),
            ("kx7sim ctl cdrom fl\t", "kx7sim ctl cdrom flash ", []),
            ("instcon c\t", "instcon cdrom/", []),
            ("instcon --v\t", "instcon --version ", []),
        ]
        for typed, line, listed in cases:
            with self.subTest(typed=typed):
                got_line, got_listed = self.sh.type(typed)
                self.assertEqual(got_line, line)
                if listed:
                    self.assertEqual(sorted(got_listed), sorted(listed))

    def test_setting_keys_and_values(self):
        keys = [row[2] for row in table("kx7-console") if row[:2] == ["word", "--get"]]
        self.assertIn("buzzer_mode", keys)
        cases = [
            ("kx7-console --get buzzer_m\t", "kx7-console --get buzzer_mode ", []),
            ("kx7-console --get \t", "kx7-console --get ", keys),
            ("kx7-console --set buzzer_m\t", "kx7-console --set buzzer_mode=", []),
            ("kx7-console --set baud_rate=\t", "kx7-console --set baud_rate=", ["9600", "19200", "38400"]),
            ("kx7-console --set baud_rate=38\t", "kx7-console --set baud_rate=38400 ", []),
            ("kx7-console --set copy_percent=\t", "kx7-console --set copy_percent=", []),
            ("kx7-console --set baud_rate=9600 --set image_copy_type=b\t",
             "kx7-console --set baud_rate=9600 --set image_copy_type=block ", []),
        ]
        for typed, line, listed in cases:
            with self.subTest(typed=typed):
                got_line, got_listed = self.sh.type(typed)
                self.assertEqual(got_line, line)
                self.assertEqual(sorted(got_listed), sorted(listed))

    def test_every_completed_value_is_one_the_program_takes(self):
        # Each setting's values as Tab lists them after KEY=, given to the
        # program as listed: a value it refuses ends it with 2 before
        # anything is looked at; one it takes gets as far as the missing
        # installation (1).
        pairs = [row[2:] for row in table("kx7-console") if row[:2] == ["pair", "--set"]]
        for key in sorted({p[0] for p in pairs}):
            values = [p[1] for p in pairs if p[0] == key and len(p) > 1]
            with self.subTest(key=key):
                _, listed = self.sh.type("kx7-console --set %s=\t" % key)
                self.assertEqual(len(listed), len(values), listed)
                for candidate in listed:
                    self.assertEqual(self.sh.run("kx7-console --set %s=%s" % (key, candidate)), 1, candidate)
        self.assertEqual(self.sh.run("kx7-console --set buzzer_mode=Loud"), 2)


class BashCompletionLoader(Place):
    """The files as `cmake --install` puts them, found by bash-completion's
    loader when the program's name is first completed."""

    def test_installed_completion_is_loaded_on_demand(self):
        loader = "/usr/share/bash-completion/bash_completion"
        if not os.path.exists(loader):
            self.skipTest("bash-completion is not installed")
        stage = subprocess.run([os.path.join(os.environ["KX7_SOURCE"], "scripts", "stage-install"), BUILD],
                               stdout=subprocess.PIPE, text=True, check=True).stdout.strip()
        share = os.path.join(stage, "usr/local/share")
        for name in ("kx7-console", "kx7mon", "instcon"):
            self.assertTrue(os.path.exists(os.path.join(share, "bash-completion/completions", name)), name)
        env = dict(self.env, XDG_DATA_DIRS=share)
        sh = Shell(["bash", "--norc", "--noprofile", "-i"], BASH_SETUP + ["source " + loader], env, self.dir)
        self.addCleanup(sh.close)
        self.assertEqual(sh.type("kx7-console --set hardware_l\t")[0], "kx7-console --set hardware_logs=")
        self.assertEqual(sh.type("kx7mon --he\t")[0], "kx7mon --help ")


ZSH_SETUP = [
    "PS1='%s'" % PROMPT,
    "setopt no_beep",
    "LISTMAX=10000",
    "zstyle ':completion:*' list-rows-first true",
    "zmodload zsh/complist",
    "show-line() { print -rn -- $'\\n[['\"$BUFFER\"$']]\\n' }",
    "zle -N show-line",
    "bindkey '^X^L' show-line",
]


@unittest.skipUnless(shutil.which("zsh"), "zsh is not installed")
class Zsh(Place):
    def setUp(self):
        super().setUp()
        fpath = os.path.join(COMPLETIONS, "zsh")
        setup = ZSH_SETUP + ["fpath=('%s' $fpath)" % fpath,
                             "autoload -Uz compinit && compinit -u -d '%s/zcompdump'" % self.dir]
        self.sh = Shell(["zsh", "-f", "-i"], setup, self.env, self.dir)
        self.addCleanup(self.sh.close)

    def test_options_keys_and_values(self):
        cases = [
            ("kx7-console --ver\t", "kx7-console --version "),
            ("kx7-console --log ev\t", "kx7-console --log event "),
            ("kx7-console --get buzzer_m\t", "kx7-console --get buzzer_mode "),
            ("kx7-console --set buzzer_m\t", "kx7-console --set buzzer_mode="),
            ("kx7-console --set baud_rate=38\t", "kx7-console --set baud_rate=38400 "),
            ("kx7-console --set buzzer_mode=con\t", "kx7-console --set buzzer_mode=continuous "),
            ("kx7-console --upgrade fw_n\t", "kx7-console --upgrade fw_new.hex "),
            ("kx7sim ctl cdrom fl\t", "kx7sim ctl cdrom flash "),
            ("instcon cd\t", "instcon cdrom/"),
        ]
        for typed, line in cases:
            with self.subTest(typed=typed):
                self.assertEqual(self.sh.type(typed)[0], line)


if __name__ == "__main__":
    unittest.main()
