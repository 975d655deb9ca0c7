"""The SMTP sink of the e2e tests as a process for the C++ GUI tests: it
prints "ADDRESS host:port" once listening, then writes each mail it gets,
parsed by Python's email module, as OUTDIR/mail-N.json (N from 1):
mail_from, rcpt_tos, the headers in order as [name, value] pairs, and the
decoded body with LF line ends. It runs until SIGTERM.

    /usr/bin/python3 smtp_json_sink.py OUTDIR     (tests/e2e on PYTHONPATH)
"""
import json
import os
import signal
import sys
import threading

from smtp_sink import SmtpSink


def as_json(mail):
    m = mail.message
    body = m.get_payload(decode=True).decode(m.get_content_charset() or "utf-8")
    return {
        "mail_from": mail.mail_from,
        "rcpt_tos": mail.rcpt_tos,
        "headers": [[name, str(value)] for name, value in m.items()],
        "content_type": m.get_content_type(),
        "body": body.replace("\r\n", "\n"),
    }


def main():
    out = sys.argv[1]
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    with SmtpSink() as sink:
        print("ADDRESS " + sink.address, flush=True)
        written = 0
        while not stop.wait(0.02):
            mails = sink.received()
            while written < len(mails):
                written += 1
                path = os.path.join(out, "mail-%d.json" % written)
                with open(path + ".tmp", "w") as f:
                    json.dump(as_json(mails[written - 1]), f)
                os.rename(path + ".tmp", path)


if __name__ == "__main__":
    main()
