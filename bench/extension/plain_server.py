#!/usr/bin/env python3
"""plain_server.py - a plain HTTP/1.1 keep-alive file server on 127.0.0.1 for the
benchmarks: Python's own threaded server (http.server.ThreadingHTTPServer with its
SimpleHTTPRequestHandler, one thread per connection), answering each request after
DELAY_MS (the latency of a server far away) and writing every request's arrival to LOG as
"SECONDS PATH" (seconds since 1970, to the microsecond).
  plain_server.py ROOT LOG [DELAY_MS]
Prints "port N" once it listens (on a port the system chose)."""
import http.server
import sys
import threading
import time


def main():
    root, log_path = sys.argv[1], sys.argv[2]
    delay = float(sys.argv[3]) / 1000 if len(sys.argv) > 3 else 0.0
    log = open(log_path, "a", buffering=1)
    lock = threading.Lock()

    class Handler(http.server.SimpleHTTPRequestHandler):
        protocol_version = "HTTP/1.1"   # keep-alive: files carry their Content-Length
        extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                              **{".tvn": "application/tvn", ".bin": "application/octet-stream"})

        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=root, **kwargs)

        def parse_request(self):
            arrived = time.time()
            if not super().parse_request():
                return False
            with lock:
                log.write("%.6f %s\n" % (arrived, self.path))
            if delay:
                time.sleep(delay)
            return True

        def log_message(self, format, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("port %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
