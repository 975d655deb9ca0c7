"""A real SMTP server on loopback (Debian's python3-aiosmtpd) that keeps
everything the programs send it, for tests run by /usr/bin/python3.

    with SmtpSink() as sink:                 # plain SMTP on 127.0.0.1:<free port>
        ... point the program at sink.address ...
        mail = sink.wait_for(1)[0]
        mail.mail_from, mail.rcpt_tos        # the envelope (MAIL and RCPT)
        mail.raw                             # the bytes of DATA, CR LF and all
        mail.message                         # parsed by the email module
        sink.commands                        # every command line received

SmtpSink(starttls=cert) offers STARTTLS with the certificate files made by
make_certificate() (CertificateTestCase makes one for a test class); SmtpSink(implicit_tls=cert, port=465) speaks TLS from
the start; SmtpSink(auth=("user", "secret")) wants authentication;
SmtpSink(quit_reply="500 ...") answers QUIT with an error, rcpt_reply="550 ..."
every RCPT. sink.stop() and
sink.start() take the server down and up again on the same port.
"""

import collections
import email
import email.policy
import logging
import os
import shutil
import socket
import ssl
import subprocess
import tempfile
import threading
import time
import unittest

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult

# aiosmtpd logs a client's failed TLS handshake with its traceback; the
# tests provoke those on purpose.
logging.getLogger("mail.log").setLevel(logging.CRITICAL)

Mail = collections.namedtuple("Mail", "mail_from rcpt_tos raw message")
Certificate = collections.namedtuple("Certificate", "cert key")


def free_port(host="127.0.0.1"):
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    with socket.socket(family) as s:
        s.bind((host, 0))
        return s.getsockname()[1]


def closed_port():
    """A host option for a loopback port nothing listens on (bound once and
    released): every connection to it is refused."""
    return "127.0.0.1:%d" % free_port()


def make_certificate(directory, name="localhost"):
    """A self-signed certificate for localhost and 127.0.0.1 (it is its own CA)."""
    cert = os.path.join(directory, name + ".pem")
    key = os.path.join(directory, name + ".key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-days", "2", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1",
                    "-keyout", key, "-out", cert],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return Certificate(cert, key)


class CertificateTestCase(unittest.TestCase):
    """Tests that share one certificate (cls.cert), made for the class in a
    scratch directory (cls.tmp) that is removed after the class."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.tmp = tempfile.mkdtemp(prefix="kx7certs.")
        cls.addClassCleanup(shutil.rmtree, cls.tmp, ignore_errors=True)
        cls.cert = make_certificate(cls.tmp)


class _Handler:
    def __init__(self, sink):
        self.sink = sink

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.sink.rcpt_reply:
            return self.sink.rcpt_reply
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content
        mail = Mail(envelope.mail_from, list(envelope.rcpt_tos), raw,
                    email.message_from_bytes(raw, policy=email.policy.default))
        with self.sink.lock:
            self.sink.mails.append(mail)
        return "250 OK"


class _RecordingSMTP(SMTP):
    """Records every command line and can refuse QUIT."""

    def __init__(self, handler, sink, **kwargs):
        super().__init__(handler, **kwargs)
        self.sink = sink

    def _record(self, line):
        with self.sink.lock:
            self.sink.commands.append(line)


def _recording(name):
    async def method(self, arg):
        self._record(name if not arg else name + " " + arg)
        return await getattr(SMTP, "smtp_" + name)(self, arg)
    return method


for _name in ("EHLO", "HELO", "MAIL", "RCPT", "DATA", "NOOP", "RSET", "STARTTLS", "AUTH", "VRFY"):
    setattr(_RecordingSMTP, "smtp_" + _name, _recording(_name))


async def _quit(self, arg):
    self._record("QUIT")
    if self.sink.quit_reply:
        await self.push(self.sink.quit_reply)
        return
    await SMTP.smtp_QUIT(self, arg)

_RecordingSMTP.smtp_QUIT = _quit


class _Controller(Controller):
    def __init__(self, sink, **kwargs):
        self.sink = sink
        super().__init__(_Handler(sink), **kwargs)

    def factory(self):
        return _RecordingSMTP(self.handler, self.sink, **self.SMTP_kwargs)


class SmtpSink:
    def __init__(self, host="127.0.0.1", port=None, starttls=None, implicit_tls=None, auth=None,
                 quit_reply=None, rcpt_reply=None):
        self.host = host
        self.port = port or free_port(host)
        self.starttls = starttls
        self.implicit_tls = implicit_tls
        self.auth = auth
        self.quit_reply = quit_reply
        self.rcpt_reply = rcpt_reply
        self.lock = threading.Lock()
        self.mails = []
        self.commands = []
        self.controller = None

    @property
    def address(self):
        """The SMTP host option that reaches this server."""
        host = "[%s]" % self.host if ":" in self.host else self.host
        return "%s:%d" % (host, self.port)

    def _context(self, cert):
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(cert.cert, cert.key)
        return ctx

    def start(self):
        kwargs = {}
        if self.starttls:
            kwargs["tls_context"] = self._context(self.starttls)
        if self.auth:
            kwargs["authenticator"] = self._authenticate
            kwargs["auth_required"] = True
            kwargs["auth_require_tls"] = True
        kwargs.update(hostname=self.host, port=self.port, ready_timeout=10)
        if self.implicit_tls:
            kwargs["ssl_context"] = self._context(self.implicit_tls)
        self.controller = _Controller(self, **kwargs)
        self.controller.start()
        return self

    def _authenticate(self, server, session, envelope, mechanism, auth_data):
        ok = (auth_data.login.decode(), auth_data.password.decode()) == self.auth
        return AuthResult(success=ok, handled=False)

    def stop(self):
        if self.controller is not None:
            self.controller.stop()
            self.controller = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        return False

    def received(self):
        with self.lock:
            return list(self.mails)

    def wait_for(self, count, timeout=30.0):
        """The mails once at least count have come; AssertionError after timeout."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            mails = self.received()
            if len(mails) >= count:
                return mails
            time.sleep(0.05)
        raise AssertionError("expected %d mail(s), got %d" % (count, len(self.received())))
