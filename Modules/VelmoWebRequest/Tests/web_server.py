#!/usr/bin/env python3
"""Loopback HTTP server of the web request tests (standard library only). Prints "PORT <n>", then serves
until its standard input closes:
  GET /hello      200, "hello body"
  GET /slow       200 headers, then holds the body until stdin closes (for aborts)
  POST /echo      200, the request body
  anything else   404 Not Found (the server's own reason phrase)"""
import http.server
import sys
import threading

release = threading.Event()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, body):
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/hello":
            self.reply(b"hello body")
        elif self.path == "/slow":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"x")
            self.wfile.flush()
            release.wait()
        else:
            self.send_error(404)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        if self.path == "/echo":
            self.reply(body)
        else:
            self.send_error(404)


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(f"PORT {server.server_address[1]}", flush=True)
    sys.stdin.read()
    release.set()
    server.shutdown()


if __name__ == "__main__":
    main()
