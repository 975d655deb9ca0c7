"""The SMTP layer's calls (libkx7smtp) against a real SMTP server on
loopback: what reaches the server, TLS (STARTTLS with verification, a CA
file, no verification, TLS from the start on port 465), authentication,
the server forms accepted, and how each failure is reported."""

import os
import socket
import subprocess
import threading
import unittest

from smtp_sink import CertificateTestCase, SmtpSink, free_port

MESSAGE = (b"To: ops@example.com\r\nSubject: layer test\r\n\r\n"
           b"first line\r\n.\r\n..two dots\r\n.leading dot\r\nlast line\r\n")


def run_try(server, rcpt="ops@example.com", sender="kx7@example.com", message=MESSAGE, options=(), env=None):
    """The calls' results as a dict: call name -> (result, error text)."""
    r = subprocess.run([os.environ["SMTP_TRY"], server, sender, rcpt] + list(options),
                       input=message, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=200, env=env)
    calls = {}
    for line in r.stdout.decode(errors="replace").splitlines():
        name, result, *error = line.split(" ", 2)
        calls[name] = (int(result), error[0] if error else "")
    return calls


class PlainDelivery(unittest.TestCase):
    def test_message_arrives_unchanged_on_one_connection(self):
        with SmtpSink() as sink:
            calls = run_try(sink.address)
            self.assertEqual(calls, {"init": (0, ""), "connect": (0, ""), "send": (0, ""), "close": (0, "")})
            mail = sink.wait_for(1)[0]
        self.assertEqual(mail.raw, MESSAGE)  # dot lines stuffed on the way and unstuffed by the server
        self.assertEqual(mail.mail_from, "kx7@example.com")
        self.assertEqual(mail.rcpt_tos, ["ops@example.com"])
        self.assertEqual([c.split()[0] for c in sink.commands], ["EHLO", "NOOP", "MAIL", "RCPT", "DATA", "QUIT"])

    def test_server_forms(self):
        for host in ("127.0.0.1", "::1"):
            with self.subTest(host=host), SmtpSink(host=host) as sink:
                self.assertEqual(run_try(sink.address)["send"], (0, ""))
                self.assertEqual(len(sink.wait_for(1)), 1)
        # A name with a port, and the default port when none is given
        # (nothing listens on 25 here, so the connection is refused).
        with SmtpSink() as sink:
            self.assertEqual(run_try("localhost:%d" % sink.port)["send"], (0, ""))
        result, error = run_try("127.0.0.1")["connect"]
        self.assertEqual(result, -1)
        self.assertIn("127.0.0.1", error)

    def test_refused_server_texts(self):
        # Nothing that could reach into the URL libcurl is given.
        for server in ("", "host/path", "user@host", "host:0", "host:99999", "host:2x", "[::1", "[zz]:25",
                       "::1", "a b", "host?x"):
            with self.subTest(server=server):
                calls = run_try(server)
                self.assertEqual(calls["init"][0], -1)
                self.assertEqual(calls["connect"][0], -1)
                self.assertNotIn("send", calls)

    def test_connection_refused(self):
        calls = run_try("127.0.0.1:%d" % free_port())
        self.assertEqual(calls["connect"][0], -1)
        self.assertIn("onnect", calls["connect"][1])
        self.assertNotIn("send", calls)

    def test_rejected_recipient_names_the_server_reply(self):
        with SmtpSink(rcpt_reply="550 5.1.1 no such user here") as sink:
            calls = run_try(sink.address)
        self.assertEqual(calls["connect"], (0, ""))
        self.assertEqual(calls["send"][0], -1)
        self.assertIn("550 5.1.1 no such user here", calls["send"][1])
        self.assertNotIn("close", calls)
        self.assertEqual(sink.received(), [])

    def test_failed_quit_after_delivery(self):
        with SmtpSink(quit_reply="500 not today") as sink:
            calls = run_try(sink.address)
            self.assertEqual(len(sink.wait_for(1)), 1)
        self.assertEqual(calls["send"], (0, ""))
        self.assertEqual(calls["close"][0], -1)

    def test_unsafe_addresses_never_reach_the_server(self):
        with SmtpSink() as sink:
            for rcpt in ("ops@example.com\r\nRCPT TO:<evil@example.com>", "a b@example.com", "<x>@example.com"):
                with self.subTest(rcpt=rcpt):
                    self.assertEqual(run_try(sink.address, rcpt=rcpt)["send"][0], -1)
        self.assertFalse(any(c.startswith(("RCPT", "MAIL")) for c in sink.commands))


class Tls(CertificateTestCase):
    def test_starttls_verification(self):
        settings = os.path.join(self.tmp, "smtp-settings")
        with SmtpSink(starttls=self.cert) as sink:
            failed = run_try(sink.address, options=["--settings-name", settings])
            with_ca = run_try(sink.address, options=["--ca-file", self.cert.cert])
            unchecked = run_try(sink.address, options=["--no-verify"])
            self.assertEqual(len(sink.wait_for(2)), 2)
        self.assertEqual(failed["connect"][0], -1)
        for words in ("SMTP_CA_FILE", "SMTP_TLS_VERIFY", settings, "verif"):
            self.assertIn(words, failed["connect"][1])
        self.assertEqual(with_ca["close"], (0, ""))
        self.assertEqual(unchecked["close"], (0, ""))
        self.assertEqual(sum(c == "STARTTLS" for c in sink.commands), 3)

    def test_implicit_tls_on_465(self):
        try:
            sink = SmtpSink(port=465, implicit_tls=self.cert).start()
        except Exception as e:  # the port is taken on this machine
            self.skipTest("port 465 unavailable: %s" % e)
        try:
            calls = run_try("127.0.0.1:465", options=["--ca-file", self.cert.cert])
            self.assertEqual(calls["close"], (0, ""))
            self.assertEqual(len(sink.wait_for(1)), 1)
            self.assertNotIn("STARTTLS", sink.commands)
        finally:
            sink.stop()

    def test_authentication(self):
        with SmtpSink(starttls=self.cert, auth=("kx7", "s3cret pass")) as sink:
            ok = run_try(sink.address, options=["--ca-file", self.cert.cert, "--user", "kx7",
                                                "--password", "s3cret pass"])
            wrong = run_try(sink.address, options=["--ca-file", self.cert.cert, "--user", "kx7",
                                                   "--password", "wrong"])
            none = run_try(sink.address, options=["--ca-file", self.cert.cert])
            self.assertEqual(len(sink.wait_for(1)), 1)
        self.assertEqual(ok["close"], (0, ""))
        self.assertEqual(wrong["connect"][0], -1)
        self.assertEqual(none["connect"], (0, ""))  # the server wants AUTH before MAIL
        self.assertEqual(none["send"][0], -1)

    def test_credentials_never_go_in_the_clear(self):
        with SmtpSink() as sink:  # no STARTTLS offered
            calls = run_try(sink.address, options=["--user", "kx7", "--password", "secret"])
        self.assertEqual(calls["connect"][0], -1)
        self.assertIn("TLS", calls["connect"][1])
        self.assertFalse(any(c.startswith("AUTH") for c in sink.commands))


class Limits(unittest.TestCase):
    """A server that accepts the connection and then says nothing: the layer
    gives up after its 60 s limit instead of hanging (the clock of the run is
    sped up tenfold with libfaketime, so this takes about 6 s)."""

    FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"

    def test_silent_server(self):
        if not os.path.exists(self.FAKETIME):
            self.skipTest("libfaketime is not installed")
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        held = []
        stop = threading.Event()

        def accept():
            listener.settimeout(0.2)
            while not stop.is_set():
                try:
                    held.append(listener.accept()[0])
                except OSError:
                    pass
        thread = threading.Thread(target=accept)
        thread.start()
        env = dict(os.environ, LD_PRELOAD=self.FAKETIME, FAKETIME="+0 x10",
                   ASAN_OPTIONS="verify_asan_link_order=0")
        try:
            calls = run_try("127.0.0.1:%d" % listener.getsockname()[1], env=env)
        finally:
            stop.set()
            thread.join()
            for s in held:
                s.close()
            listener.close()
        self.assertEqual(calls["connect"][0], -1)
        self.assertIn("imeout", calls["connect"][1])


if __name__ == "__main__":
    unittest.main()
