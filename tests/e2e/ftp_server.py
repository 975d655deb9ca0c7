"""A real FTP server on loopback for the firmware download tests.

    /usr/bin/python3 ftp_server.py ROOT LOG

serves ROOT to the firmware account, prints its port on the first line of
standard output, and appends one line per event to LOG ("connect", "RETR
name" when a file was sent whole). Stopped with SIGTERM.
"""

import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

USER = "vsfdazxihz"
PASSWORD = "plumvextoria"


def main():
    root, log_path = sys.argv[1], sys.argv[2]

    def record(line):
        with open(log_path, "a") as log:
            log.write(line + "\n")

    class Handler(FTPHandler):
        def on_connect(self):
            record("connect")

        def on_file_sent(self, file):
            record("RETR " + file[len(root):].lstrip("/"))

    authorizer = DummyAuthorizer()
    authorizer.add_user(USER, PASSWORD, root, perm="elr")
    Handler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", 0), Handler)
    signal.signal(signal.SIGTERM, lambda *a: server.close_all())
    print(server.address[1], flush=True)
    try:
        server.serve_forever()
    except (KeyboardInterrupt, OSError, ValueError):
        pass


if __name__ == "__main__":
    import logging
    logging.basicConfig(level=logging.ERROR)
    main()
