"""A real FTP server on loopback for the firmware download tests.

    /usr/bin/python3 ftp_server.py ROOT LOG BEHAVIOUR

serves ROOT to the firmware account, prints its port on the first line of
standard output, and appends one line per event to LOG ("connect", "RETR
name" when a file was sent whole). BEHAVIOUR, read at every download, may
make the server misbehave for a file, one line each:

    NAME abort BYTES   send BYTES bytes, then close the data connection
                       and reply 426
    NAME stall BYTES   send BYTES bytes, then send nothing more (until
                       the server stops)

Stopped with SIGTERM.
"""

import logging
import signal
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer

USER = "vsfdazxihz"
PASSWORD = "plumvextoria"
CHUNK = 8192
STALL_LIMIT = 120.0


def misbehaviour(path, name):
    try:
        with open(path) as f:
            for line in f:
                words = line.split()
                if len(words) == 3 and words[0] == name:
                    return words[1], int(words[2])
    except FileNotFoundError:
        pass
    return None


class Misbehaving:
    """A producer that sends the first BYTES bytes of the file, then aborts
    the transfer (426) or stalls."""

    def __init__(self, handler, file, mode, limit, stopping):
        self.handler = handler
        self.file = file
        self.mode = mode
        self.left = limit
        self.stopping = stopping

    def more(self):
        if self.left > 0:
            data = self.file.read(min(CHUNK, self.left))
            self.left -= len(data)
            if data:
                return data
        if self.mode == "stall":
            self.stopping.wait(STALL_LIMIT)
            return b""
        dtp = self.handler.data_channel
        dtp._resp = ("426 Connection closed; transfer aborted.", logging.debug)
        dtp.close()
        return b""


def main():
    root, log_path, behaviour_path = sys.argv[1], sys.argv[2], sys.argv[3]
    stopping = threading.Event()

    def record(line):
        with open(log_path, "a") as log:
            log.write(line + "\n")

    class Handler(FTPHandler):
        use_sendfile = False

        def on_connect(self):
            record("connect")

        def on_file_sent(self, file):
            record("RETR " + file[len(root):].lstrip("/"))

        def push_dtp_data(self, data, isproducer=False, file=None, cmd=None):
            if cmd == "RETR" and file is not None:
                how = misbehaviour(behaviour_path, file.name[len(root):].lstrip("/"))
                if how:
                    data = Misbehaving(self, file, how[0], how[1], stopping)
            return super().push_dtp_data(data, isproducer, file, cmd)

    authorizer = DummyAuthorizer()
    authorizer.add_user(USER, PASSWORD, root, perm="elr")
    Handler.authorizer = authorizer
    server = ThreadedFTPServer(("127.0.0.1", 0), Handler)

    def stop(*_):
        stopping.set()
        server.close_all()

    signal.signal(signal.SIGTERM, stop)
    print(server.address[1], flush=True)
    try:
        server.serve_forever()
    except (KeyboardInterrupt, OSError, ValueError):
        pass


if __name__ == "__main__":
    logging.basicConfig(level=logging.ERROR)
    main()
