#!/usr/bin/env python3
"""A stand-in for the maker's storage service, from which the initial set-up fetches its connection data once.

    storage_peer.py --cert FILE --key FILE --login USER:PASSWORD --entries FILE [--port PORT] [--host ADDRESS]

Port 0 picks a free one; once it listens it prints one line:
    READY https=PORT
and serves until SIGTERM or until its parent process is gone.

The entries file holds a JSON object from installation key to what the service stores for it: a JSON value is
sent as its JSON text (UTF-8), a string as the body itself, so that a test can store a broken answer. The only
request is GET /ptq/rest/storage/KEY/data?delete=1 with Basic authentication: it answers the stored body once
and deletes the entry, as the real service does, so a key serves once. A wrong login gets 401, an unknown or spent
key 404, anything else 400 or 405. Every request is written to standard error as its method and status, without
the key or its data.
"""

import argparse
import base64
import http.server
import json
import os
import signal
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

PREFIX = "/ptq/rest/storage/"
SUFFIX = "/data"


def log(text):
    print(f"storage peer: {text}", file=sys.stderr, flush=True)


class Store:
    def __init__(self, entries_file, login):
        self.lock = threading.Lock()
        self.login = login
        with open(entries_file, encoding="utf-8") as file:
            raw = json.load(file)
        self.entries = {key: value if isinstance(value, str) else json.dumps(value, ensure_ascii=False)
                        for key, value in raw.items()}

    def take(self, key):
        with self.lock:
            return self.entries.pop(key, None)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def reply(self, status, body=b"", content_type="text/plain; charset=utf-8", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)
        log(f"{self.command} {status}")

    def authorised(self):
        header = self.headers.get("Authorization", "")
        scheme, _, token = header.partition(" ")
        if scheme.lower() != "basic":
            return False
        try:
            return base64.b64decode(token, validate=True).decode("utf-8") == self.server.store.login
        except (ValueError, UnicodeDecodeError):
            return False

    def do_GET(self):
        if not self.authorised():
            self.reply(401, b"Unauthorized", extra=[("WWW-Authenticate", 'Basic realm="storage"')])
            return
        parts = urllib.parse.urlsplit(self.path)
        if not (parts.path.startswith(PREFIX) and parts.path.endswith(SUFFIX)):
            self.reply(404, b"Not found")
            return
        if urllib.parse.parse_qs(parts.query) != {"delete": ["1"]}:
            self.reply(400, b"Only reading with delete=1 is offered")
            return
        encoded = parts.path[len(PREFIX):-len(SUFFIX)]
        if not encoded or "/" in encoded:
            self.reply(400, b"Bad key")
            return
        body = self.server.store.take(urllib.parse.unquote(encoded))
        if body is None:
            self.reply(404, b"No data for this key")
            return
        self.reply(200, body.encode("utf-8"), "application/json; charset=utf-8")

    def do_POST(self):
        self.reply(405, b"Method not allowed", extra=[("Allow", "GET")])

    do_PUT = do_DELETE = do_POST


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def watch_parent(parent):
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Storage service stand-in")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--login", required=True, metavar="USER:PASSWORD")
    parser.add_argument("--entries", required=True)
    args = parser.parse_args(argv)

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(args.cert, args.key)
    server = Server((args.host, args.port), Handler)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    server.store = Store(args.entries, args.login)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    signal.signal(signal.SIGINT, lambda *_: os._exit(0))
    threading.Thread(target=watch_parent, args=(os.getppid(),), daemon=True).start()
    print(f"READY https={server.server_address[1]}", flush=True)
    while True:
        signal.pause()


if __name__ == "__main__":
    main()
