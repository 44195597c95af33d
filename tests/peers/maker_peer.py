#!/usr/bin/env python3
"""A stand-in for the maker's web host: the release list, the setup programs and the storage service over HTTPS.

    maker_peer.py --files DIR --cert FILE --key FILE [--https PORT] [--http PORT] [--log FILE]
                  [--fail PATH[=STATUS]]... [--hang PATH]... [--short PATH]...
                  [--redirect PATH=TARGET]... [--redirect-http PATH=TARGET]...
                  [--storage FILE --storage-login USER:PASSWORD]

Every GET of /files/volandrix/fenwix/NAME answers the file DIR/NAME (404 when there is none), so a test puts the
release list "versions.json", its setup programs and their ".sig" files there. Requests without the user agent
"KRV-Fenwix", other methods and other paths are refused. Port 0 picks a free one; once both listeners are up, one line
goes to standard output:
    READY https=PORT http=PORT
The plain HTTP listener serves the same files, so that a redirect to it would succeed if a client followed it.

For the PATH given: fail answers STATUS (500 by default); hang accepts the request and never answers; short announces
the file's whole length, sends half of it and closes; redirect answers 302 to TARGET on the HTTPS listener, and
redirect-http to TARGET on the plain one. Each request is appended to the log file as "METHOD PATH". The server ends
on SIGTERM or when its parent process is gone.

The storage service, from which the initial set-up fetches its connection data once: the storage file holds a JSON
object from installation key to what is stored for it, a JSON value sent as its JSON text (UTF-8) or a string sent
as the body itself, so that a test can store a broken answer. The only request is
GET /ptq/rest/storage/KEY/data?delete=1 over HTTPS with Basic authentication, from the user agent
"VOLANDRIX Client"; it answers the stored body once and deletes the entry, as the real service does, so a key serves
once. Another user agent gets 403, a wrong login 401, an unknown or spent key 404, other queries 400. The log names
these requests without their key.
"""

import argparse
import base64
import binascii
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

PREFIX = "/files/volandrix/fenwix/"
STORAGE = "/ptq/rest/storage/"


def pair(text, default=None):
    path, _, value = text.partition("=")
    return path, (value if value else default)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "MakerHost/1.0"

    def log_message(self, format, *args):
        pass

    def note(self):
        config = self.server.config
        path = STORAGE + "KEY" if self.path.startswith(STORAGE) else self.path
        if config.log:
            with config.lock, open(config.log, "a", encoding="utf-8") as log:
                log.write(f"{self.command} {path}\n")

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def storage(self):
        config = self.server.config
        if config.storage is None or not isinstance(self.connection, ssl.SSLSocket):
            return self.answer(404, b"not found\n")
        if self.headers.get("User-Agent") != "VOLANDRIX Client":
            return self.answer(403, b"unknown client\n")
        scheme, _, token = self.headers.get("Authorization", "").partition(" ")
        try:
            login = base64.b64decode(token, validate=True).decode("utf-8") if scheme.lower() == "basic" else None
        except (binascii.Error, UnicodeDecodeError):
            login = None
        if login != config.storage_login:
            return self.answer(401, b"unauthorized\n", [("WWW-Authenticate", 'Basic realm="storage"')])
        parts = urllib.parse.urlsplit(self.path)
        encoded = parts.path[len(STORAGE):]
        if not encoded.endswith("/data") or "/" in encoded[:-5] or len(encoded) == 5:
            return self.answer(404, b"not found\n")
        if urllib.parse.parse_qs(parts.query) != {"delete": ["1"]}:
            return self.answer(400, b"only reading with delete=1 is offered\n")
        with config.lock:
            body = config.storage.pop(urllib.parse.unquote(encoded[:-5]), None)
        if body is None:
            return self.answer(404, b"no data for this key\n")
        self.answer(200, body.encode("utf-8"), [("Content-Type", "application/json; charset=utf-8")])

    def do_GET(self):
        self.note()
        config = self.server.config
        path = self.path
        if path.startswith(STORAGE):
            return self.storage()
        if self.headers.get("User-Agent") != "KRV-Fenwix":
            return self.answer(403, b"unknown client\n")
        if path in config.hang:
            threading.Event().wait()
        if path in config.fail:
            return self.answer(int(config.fail[path]), b"failed on purpose\n")
        if path in config.redirect:
            target = f"https://{self.headers.get('Host')}{config.redirect[path]}"
            return self.answer(302, headers=[("Location", target)])
        if path in config.redirect_http:
            target = f"http://127.0.0.1:{config.http_port}{config.redirect_http[path]}"
            return self.answer(302, headers=[("Location", target)])
        if not path.startswith(PREFIX) or "/" in path[len(PREFIX):] or path.endswith("/.."):
            return self.answer(404, b"not found\n")
        name = path[len(PREFIX):]
        file = os.path.join(config.files, name)
        if not name or name.startswith(".") or not os.path.isfile(file):
            return self.answer(404, b"not found\n")
        with open(file, "rb") as source:
            body = source.read()
        if path in config.short:
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        self.answer(200, body, [("Content-Type", "application/octet-stream")])

    def do_POST(self):
        self.note()
        self.answer(405, b"GET only\n", [("Allow", "GET")])

    do_PUT = do_DELETE = do_HEAD = do_POST


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


class TlsServer(Server):
    def __init__(self, address, handler, context):
        super().__init__(address, handler)
        self.context = context

    def get_request(self):
        sock, address = super().get_request()
        sock.settimeout(30)
        try:
            return self.context.wrap_socket(sock, server_side=True), address
        except (ssl.SSLError, OSError):
            sock.close()
            raise


def main(argv=None):
    parser = argparse.ArgumentParser(description="Maker's web host stand-in")
    parser.add_argument("--files", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--https", type=int, default=0)
    parser.add_argument("--http", type=int, default=0)
    parser.add_argument("--log")
    parser.add_argument("--fail", action="append", default=[], metavar="PATH[=STATUS]")
    parser.add_argument("--hang", action="append", default=[], metavar="PATH")
    parser.add_argument("--short", action="append", default=[], metavar="PATH")
    parser.add_argument("--redirect", action="append", default=[], metavar="PATH=TARGET")
    parser.add_argument("--redirect-http", action="append", default=[], metavar="PATH=TARGET")
    parser.add_argument("--storage", help="JSON object from installation key to the data stored for it")
    parser.add_argument("--storage-login", metavar="USER:PASSWORD")
    args = parser.parse_args(argv)
    if bool(args.storage) != bool(args.storage_login):
        parser.error("--storage and --storage-login go together")
    storage = None
    if args.storage:
        with open(args.storage, encoding="utf-8") as file:
            storage = {key: value if isinstance(value, str) else json.dumps(value, ensure_ascii=False)
                       for key, value in json.load(file).items()}

    config = argparse.Namespace(
        files=args.files, log=args.log, lock=threading.Lock(),
        fail=dict(pair(item, "500") for item in args.fail), hang=set(args.hang), short=set(args.short),
        redirect=dict(pair(item) for item in args.redirect),
        redirect_http=dict(pair(item) for item in args.redirect_http),
        storage=storage, storage_login=args.storage_login)

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(args.cert, args.key)
    secure = TlsServer(("127.0.0.1", args.https), Handler, context)
    plain = Server(("127.0.0.1", args.http), Handler)
    config.http_port = plain.server_address[1]
    for server in (secure, plain):
        server.config = config
        threading.Thread(target=server.serve_forever, daemon=True).start()

    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print(f"READY https={secure.server_address[1]} http={plain.server_address[1]}", flush=True)
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.2)


if __name__ == "__main__":
    main()
