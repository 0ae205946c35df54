#!/usr/bin/env python3
"""The game's content server on loopback (standard library only): the remote version, the remote file list
and the files the download manager fetches. Prints "PORT <n>", then serves until its standard input closes.

    content_server.py <root>

  GET /version.txt?t=...   the text of <root>/version.txt
  GET /files/<path>        the bytes of <root>/files/<path>
  GET /_hits/<path>        how many times /files/<path> was asked for (tests count attempts)

<root>/faults.json (read at every request, optional) maps a file path to a fault:
  "404"           404 Not Found
  "wrong-length"  announces one byte more than the file holds, sends the file and closes
  "truncate"      announces the file's length, sends half of it and closes
  "stall"         announces the file's length, sends half of it and holds the rest until stdin closes
  "corrupt"       the file's length with its first byte changed
  "silent"        holds the answer (no byte at all) until stdin closes
"""
import http.server
import json
import os
import sys
import threading
import urllib.parse

release = threading.Event()
hits = {}
hits_lock = threading.Lock()


def make_handler(root):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def reply(self, body, status=200, length=None):
            self.send_response(status)
            self.send_header("Content-Length", str(len(body) if length is None else length))
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()

        def faults(self):
            try:
                with open(os.path.join(root, "faults.json")) as f:
                    return json.load(f)
            except (OSError, ValueError):
                return {}

        def do_GET(self):
            path = urllib.parse.urlparse(self.path).path
            if path == "/version.txt":
                try:
                    with open(os.path.join(root, "version.txt"), "rb") as f:
                        self.reply(f.read())
                except OSError:
                    self.send_error(404)
                return
            if path.startswith("/_hits/"):
                with hits_lock:
                    self.reply(str(hits.get(path[len("/_hits/"):], 0)).encode())
                return
            if not path.startswith("/files/"):
                self.send_error(404)
                return
            name = path[len("/files/"):]
            with hits_lock:
                hits[name] = hits.get(name, 0) + 1
            full = os.path.realpath(os.path.join(root, "files", name))
            if not full.startswith(os.path.realpath(os.path.join(root, "files")) + os.sep):
                self.send_error(404)
                return
            fault = self.faults().get(name)
            try:
                with open(full, "rb") as f:
                    body = f.read()
            except OSError:
                self.send_error(404)
                return
            if fault == "404":
                self.send_error(404)
            elif fault == "wrong-length":
                self.reply(body, length=len(body) + 1)
                self.close_connection = True
            elif fault == "truncate":
                self.reply(body[: len(body) // 2], length=len(body))
                self.close_connection = True
            elif fault == "stall":
                self.reply(body[: len(body) // 2], length=len(body))
                release.wait()
                self.close_connection = True
            elif fault == "silent":
                release.wait()
                self.close_connection = True
            elif fault == "corrupt":
                self.reply(bytes([body[0] ^ 0xFF]) + body[1:] if body else body)
            else:
                self.reply(body)

    return Handler


def main():
    root = sys.argv[1]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make_handler(root))
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    release.set()
    server.shutdown()


if __name__ == "__main__":
    main()
