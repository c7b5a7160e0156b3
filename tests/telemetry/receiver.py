#!/usr/bin/env python3
"""A scripted HTTP receiver for the telemetry tests, on 127.0.0.1 only.

usage: receiver.py MODE READY_FILE LOG_FILE

Every request is appended to LOG_FILE as one JSON line (method, path,
headers, body) before it is answered. MODE says how to answer:
  a status code ("200", "500")  answer with that status
  "never"                       read the request and answer nothing
  "gate"                        answer 200 once LOG_FILE + ".release" exists
The chosen port is written to READY_FILE once the server listens. The
receiver ends by itself when the test process that started it is gone.
"""
import http.server
import json
import os
import sys
import threading
import time

mode, ready_file, log_file = sys.argv[1:4]
parent = os.getppid()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        record = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": body.decode("utf-8", "replace"),
        }
        with open(log_file, "a") as log:
            log.write(json.dumps(record) + "\n")

        if mode == "never":
            while True:
                time.sleep(60)

        if mode == "gate":
            while not os.path.exists(log_file + ".release"):
                time.sleep(0.01)
            status = 200
        else:
            status = int(mode)

        reply = b'{"ok": true}'
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    do_GET = do_POST

    def log_message(self, *args):
        pass


def watch_parent():
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
threading.Thread(target=watch_parent, daemon=True).start()

temporary = ready_file + ".tmp"
with open(temporary, "w") as ready:
    ready.write(str(server.server_address[1]))
os.rename(temporary, ready_file)

server.serve_forever()
