"""A stand-in for the system log's socket: a Unix datagram socket bound at a
path of the test's, read by a thread, keeping every datagram and parsing it
as an RFC 3164 message the way a local log socket receives one.

    with SyslogSink(path) as log:            # KX7_SYSLOG_SOCKET=path
        ... start kx7mon ...
        m = log.wait_for("mirror not intact")
        m.facility, m.severity, m.ident, m.pid, m.text
"""

import collections
import re
import socket
import threading

from kx7env import Closing, wait_until

# <PRI>Mmm dd hh:mm:ss TAG[PID]: CONTENT (the day padded with a blank)
RFC3164 = re.compile(rb"<(\d{1,3})>(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ([ 1-3]\d) "
                     rb"([01]\d|2[0-3]):([0-5]\d):([0-5]\d) ([!-9;-~]{1,32})\[(\d+)\]: (.*)\Z", re.S)

Message = collections.namedtuple("Message", "facility severity month day time ident pid text raw")


def parse(raw):
    """The datagram's parts; ValueError when it is not such a message."""
    m = RFC3164.match(raw)
    if not m:
        raise ValueError("not an RFC 3164 message: %r" % raw)
    pri = int(m.group(1))
    if pri > 191:
        raise ValueError("PRI out of range: %r" % raw)
    return Message(pri // 8, pri % 8, m.group(2).decode(), int(m.group(3)),
                   b":".join(m.group(i) for i in (4, 5, 6)).decode(), m.group(7).decode(),
                   int(m.group(8)), m.group(9).decode("utf-8"), raw)


class SyslogSink(Closing):
    def __init__(self, path):
        self.path = path
        self.raw = []
        self._lock = threading.Lock()
        self._sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self._sock.bind(path)
        self._sock.settimeout(0.1)
        self._running = True
        self._thread = threading.Thread(target=self._receive, daemon=True)
        self._thread.start()

    def _receive(self):
        while self._running:
            try:
                data = self._sock.recv(65536)
            except socket.timeout:
                continue
            except OSError:
                return
            with self._lock:
                self.raw.append(data)

    def messages(self):
        """Every datagram so far, parsed (ValueError for one that does not parse)."""
        with self._lock:
            return [parse(d) for d in self.raw]

    def wait_for(self, text, count=1):
        """The first message whose text holds `text`, once `count` of them came."""
        def found():
            return [m for m in self.messages() if text in m.text]
        wait_until(lambda: len(found()) >= count, what="%r in syslog" % text)
        return found()[0]

    def close(self):
        self._running = False
        self._thread.join()
        self._sock.close()


if __name__ == "__main__":
    # The parser on a message of glibc's syslog(3), which local sockets get.
    m = parse(b"<29>Dec  3 04:05:06 kx7mon[42]: hello")
    assert (m.facility, m.severity, m.day, m.time, m.ident, m.pid, m.text) == (3, 5, 3, "04:05:06", "kx7mon", 42,
                                                                               "hello"), m
    print("syslog_sink ok")
