#!/usr/bin/env python3
"""A stand-in for the groupware server: its API over RPCP, XML-RPC and JSON-RPC, plain or with TLS.

    groupware_peer.py [--rpcp PORT] [--rpcps PORT] [--http PORT] [--https PORT] [--cert FILE --key FILE]
                      [--user NAME:PASSWORD]... [--state FILE] [--control FILE] [--session-locks]
                      [--fail|--hang|--drop|--garble|--oversize|--unavailable|--proxy|--lie|--late RULE]...
                      [--rpcp-close] [--trickle SECONDS] [--broken-list METHOD]...

Port 0 picks a free one. Once every listener is up, one line goes to standard output:
    READY rpcp=PORT rpcps=PORT http=PORT https=PORT
naming the listeners that were asked for. The server ends on SIGTERM or when its parent process is gone.

A RULE is METHOD, METHOD@N, METHOD@N+ or *@N: the method (or any call) at its N-th call (counted from 1), from its
N-th call on with "+", at it and at every later call of any method with "!", every call when @N is left out;
METHOD~TEXT (or *~TEXT) only counts the calls whose request body holds TEXT, so a rule can aim at the request that
carries one contact. fail answers error 500 (or CODE with RULE=CODE; 401 is the refused login); hang never answers;
drop closes the connection without an answer; garble sends half of the answer and closes; oversize announces a body
of 2 GiB, sends the real one and closes; unavailable answers HTTP status 503 (or CODE) with an HTML page, as a
server that is starting does, without running the call (over RPCP the status with "Service Unavailable"); proxy
runs the call and answers 200 with an HTML page in place of the result, as a proxy in between does (over RPCP it
closes the line instead). lie runs the call and answers, well-formed, what does not fit the question, by RULE=HOW:
RpcItems.Get=other gives another existing contact, RpcItems.Get=bare an item that holds only the ID asked for,
RpcItems.New=other the ID of another existing contact and RpcItems.New=N the number N (the item is made either way);
RpcItems.Lock=edit has another user change the item's subject just before the lock is taken. late runs the call and
holds its answer back until the server ends (or for SECONDS with RULE=SECONDS, then sends it), as a server that
takes long over a change does. The pseudo-methods "upload" and "download" name the file transfers. The control file,
when given, is read again before each call while its modification time changes; it holds a JSON object such as
    {"fail": ["RpcItems.Put"], "hang": [], "drop": ["*@3"], "garble": [], "oversize": [], "unavailable": [],
     "contentType": "text/html", "compressAnswers": true}
where contentType replaces the media type of every answer and compressAnswers deflates every answer (true) or
none (false); without it an answer is deflated when its request was.

Slow and curt servers: --rpcp-close answers every RPCP call with a header that says no keep-alive and closes the line
behind it; --trickle sends every answer (status line and headers too) one byte at a time with that pause between
them. --broken-list METHOD answers the method's list wrongly: over RPCP its count runs past the end of the body, over
JSON-RPC it comes as an object (XML-RPC is left alone).

The state file holds one list of objects per store ("items", "users", "groups", "filters", "userfields",
"smtpaccounts", "categories", "profiles", "colors", "topics", "rules"), each object with the field names of the
API, binary fields in base64 and date-times as day counts since 1899-12-30; "serverInfo" the server's own record,
"settings" the extension settings by product id, "files" the downloadable files by path as [name, base64]. The
server writes the whole state back after every change, with the held locks in "locks". Without a state file the
server starts with an administrator "admin" (password "admin"), two profiles and three groups; with --factory
as a newly installed server: the administrator and the SMTP relay user "vxsmtp", the profiles, standard groups and
filters, colours, topics, user fields and rules that the installer makes.
"""

import argparse
import base64
import http.server
import json
import os
import signal
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from control_file import ControlFile  # noqa: E402
from groupware_schema import METHODS  # noqa: E402
from groupware_state import BAD_REQUEST, LOGIN_FAILED, UNKNOWN_METHOD, ServerError, State  # noqa: E402
from groupware_wire import (WireError, from_ansi, json_decode_call, json_decode_params, json_encode_error,  # noqa: E402
                            json_encode_result, rpcp_decode_params, rpcp_encode_result, to_ansi, xml_decode_call,
                            xml_decode_params, xml_encode_fault, xml_encode_result)

CLIENT_NAME = "VOLANDRIX RPC Client "
MAX_BODY = 64 * 1024 * 1024
MAX_LINE = 65535


def log(text):
    print(f"groupware peer: {text}", file=sys.stderr, flush=True)


def inflate(data):
    """Inflates a zlib stream, refusing one that grows beyond what the server accepts at all."""
    inflater = zlib.decompressobj()
    try:
        out = inflater.decompress(data, MAX_BODY)
    except zlib.error as error:
        raise WireError(f"Body is no zlib stream: {error}") from None
    if inflater.unconsumed_tail or not inflater.eof:
        raise WireError("Compressed body too large or cut off")
    return out


class Dropped(Exception):
    """The test asked for the line to be dropped without an answer."""


class HtmlAnswer(Exception):
    """The test asked for an HTML page with this HTTP status in place of the protocol's answer."""

    def __init__(self, status):
        super().__init__(status)
        self.status = status


HTML_PAGE = b"<html><head><title>Service</title></head><body><h1>Please try again later.</h1></body></html>"


class Control:
    """What a test wants to go wrong, and when."""

    ACTIONS = ("fail", "hang", "drop", "garble", "oversize", "unavailable", "proxy", "lie", "late")

    def __init__(self, rules, control_file):
        self.lock = threading.Lock()
        self.fixed = rules
        self.control = ControlFile(control_file, log)
        self.loaded = {action: [] for action in self.ACTIONS}
        self.options = {}
        self.counts = {}
        self.total = 0
        self.fired = set()  # the rules with "!" that have struck, and so strike every later call

    def _reload(self):
        data = self.control.changed()
        if data is None:
            return
        self.loaded = {action: list(data.get(action, [])) for action in self.ACTIONS}
        self.options = {key: value for key, value in data.items() if key not in self.ACTIONS}

    def option(self, name, fallback=None):
        with self.lock:
            self._reload()
            return self.options.get(name, fallback)

    def next_call(self, method, body=b""):
        """Counts the call and gives the action (with its argument) that applies to it, or None."""
        with self.lock:
            self._reload()
            self.total += 1
            self.counts[method] = self.counts.get(method, 0) + 1
            for action in self.ACTIONS:
                for rule in self.fixed.get(action, []) + self.loaded[action]:
                    if (action, rule) in self.fired:
                        return action, rule.partition("=")[2]
                    target, _, argument = rule.partition("=")
                    target, _, nth = target.partition("@")
                    name, carrying, text = target.partition("~")
                    if name not in ("*", method) or (carrying and text.encode() not in body):
                        continue
                    if carrying:
                        key = (rule, action)
                        count = self.counts[key] = self.counts.get(key, 0) + 1
                    else:
                        count = self.total if name == "*" else self.counts[method]
                    onwards = nth.endswith("+")
                    sticky = nth.endswith("!")
                    nth = nth.rstrip("+!")
                    if not nth or int(nth) == count or (onwards and count >= int(nth)):
                        if sticky:
                            self.fired.add((action, rule))
                        return action, argument
            return None


class Server:
    def __init__(self, state, control, ascii_json, wire=None):
        self.state = state
        self.control = control
        self.ascii_json = ascii_json
        self.wire = wire if wire is not None else WireHabits()
        self.stopping = threading.Event()

    def apply_control(self, method, body=b""):
        """Raises or blocks as the test asked; gives how the answer is to be damaged ("garble", "oversize", "proxy")
        or None."""
        decision = self.control.next_call(method, body)
        if decision is None:
            return None
        action, argument = decision
        log(f"{action} at {method}")
        if action == "fail":
            code = int(argument or 500)
            if code == LOGIN_FAILED:
                raise ServerError(code, "Invalid user name or password")
            raise ServerError(code, f"Injected failure of {method}")
        if action == "unavailable":
            raise HtmlAnswer(int(argument or 503))
        if action == "hang":
            self.stopping.wait()
            raise Dropped()
        if action == "drop":
            raise Dropped()
        if action == "lie":
            return "lie:" + argument
        if action == "late":
            return action, argument
        return action

    def call(self, method, login, decode, body=b""):
        """One remote call; decode turns the method's parameter list into values. Gives (return type, value)."""
        if method not in METHODS:
            raise ServerError(UNKNOWN_METHOD, f"Unknown method {method}")
        params, result, _, _ = METHODS[method]
        garble = self.apply_control(method, body)
        late = None
        if isinstance(garble, tuple):
            (_, late), garble = garble, None
        try:
            values = decode(params)
        except WireError as error:
            raise ServerError(BAD_REQUEST, f"Invalid parameters of {method}: {error}") from None
        if garble and garble.startswith("lie:"):
            answer = self.state.lie(method, values, login, garble.removeprefix("lie:"))
            garble = None
        else:
            answer = self.state.call(method, values, login)
        if garble == "proxy":
            raise HtmlAnswer(200)
        if late is not None:
            if self.stopping.wait(float(late) if late else None):
                raise Dropped()
        return result, answer, garble


# ---------------------------------------------------------------------------------------------------------------------
# How the server treats the line and its answers, beyond what a call asks for


class WireHabits:
    def __init__(self, rpcp_close=False, trickle=None, broken_lists=()):
        self.rpcp_close = rpcp_close
        self.trickle = trickle
        self.broken_lists = set(broken_lists)

    def writer(self, wfile):
        return TrickleWriter(wfile, self.trickle) if self.trickle else wfile

    def rpcp_result(self, method, body):
        """The answer's body, with the list's count past its end when the method's list is to break."""
        if method not in self.broken_lists or len(body) < 8:
            return body
        count = int.from_bytes(body[4:8], "little", signed=True)
        return body[:4] + (count + 1).to_bytes(4, "little", signed=True) + body[8:]

    def json_result(self, method, document):
        """The answer, with the list as an object when the method's list is to break."""
        if method not in self.broken_lists:
            return document
        answer = json.loads(document)
        if isinstance(answer.get("result"), list):
            answer["result"] = {str(i): value for i, value in enumerate(answer["result"])}
        return json.dumps(answer, separators=(",", ":")).encode("utf-8")


class TrickleWriter:
    """Hands every byte to the line on its own, with a pause behind it."""

    def __init__(self, inner, pause):
        self.inner = inner
        self.pause = pause

    def write(self, data):
        for byte in bytes(data):
            self.inner.write(bytes([byte]))
            self.inner.flush()
            time.sleep(self.pause)
        return len(data)

    def __getattr__(self, name):
        return getattr(self.inner, name)


# ---------------------------------------------------------------------------------------------------------------------
# RPCP


def line_unescape(data):
    out = bytearray()
    i = 0
    while i < len(data):
        byte = data[i]
        if byte == 0x5C:
            i += 1
            if i < len(data):
                out.append(0x0A if data[i] == ord("n") else data[i])
        else:
            out.append(byte)
        i += 1
    return bytes(out)


def line_escape(data):
    return data.replace(b"\\", b"\\\\").replace(b"\n", b"\\n")


HEADER_STRINGS = ("Message", "Method", "FileName", "UserName", "Password", "ClientId")


def parse_header(line):
    data = line_unescape(line)
    if len(data) < 18 or data[:4] != b"RPCP" or data[4:7] != b"1.0":
        raise WireError("Not an RPCP 1.0 header")
    header = {"MessageType": data[7], "Compressed": data[8], "KeepAlive": data[9],
              "ContentLength": int.from_bytes(data[10:14], "little", signed=True),
              "Status": int.from_bytes(data[14:18], "little", signed=True)}
    if header["Compressed"] > 1 or header["KeepAlive"] > 1:
        raise WireError("Header flag is neither 0 nor 1")
    pos = 18
    for name in HEADER_STRINGS:
        if pos >= len(data) or pos + 1 + data[pos] > len(data):
            raise WireError(f"Header ends in {name}")
        header[name] = data[pos + 1:pos + 1 + data[pos]]
        pos += 1 + data[pos]
    if len(data) != pos + 4:
        raise WireError("Header has no time-out or bytes behind it")
    header["Timeout"] = int.from_bytes(data[pos:pos + 4], "little", signed=True)
    if header["ContentLength"] < 0 or header["ContentLength"] > MAX_BODY:
        raise WireError(f"Content length {header['ContentLength']} out of range")
    return header


def build_header(status, message=b"", length=0, compressed=False, keep_alive=False, file_name=b""):
    data = bytearray(b"RPCP1.0")
    data += bytes([4, int(compressed), int(keep_alive)])
    data += length.to_bytes(4, "little", signed=True) + status.to_bytes(4, "little", signed=True)
    for text in (message[:255], b"", file_name[:255], b"", b"", b""):
        data += bytes([len(text)]) + text
    data += (0).to_bytes(4, "little", signed=True)
    return line_escape(bytes(data)) + b"\n"


def read_exactly(stream, count):
    """Reads count bytes as they arrive, so that an announced length reserves nothing before its bytes are there."""
    chunks = []
    while count > 0:
        chunk = stream.read(min(count, 65536))
        if not chunk:
            raise ConnectionError("Line closed inside the body")
        chunks.append(chunk)
        count -= len(chunk)
    return b"".join(chunks)


class RpcpHandler(socketserver.StreamRequestHandler):
    def setup(self):
        super().setup()
        self.wfile = self.server.peer.wire.writer(self.wfile)

    def handle(self):
        server = self.server.peer
        while True:
            line = self.rfile.readline(MAX_LINE + 1)
            if not line:
                return
            if not line.endswith(b"\n") or len(line) > MAX_LINE:
                log("RPCP header line too long or cut off")
                return
            try:
                header = parse_header(line[:-1])
                body = read_exactly(self.rfile, header["ContentLength"])
                keep = self.exchange(server, header, body)
            except Dropped:
                return
            except WireError as error:
                log(f"RPCP: {error}")
                self.wfile.write(build_header(BAD_REQUEST, to_ansi(str(error))))
                return
            except (ConnectionError, OSError) as error:
                log(f"RPCP line: {error}")
                return
            if not keep:
                return

    def exchange(self, server, header, body):
        keep = bool(header["KeepAlive"]) and not server.wire.rpcp_close
        compress_answer = server.control.option("compressAnswers", bool(header["Compressed"]))
        login = (from_ansi(header["UserName"]), from_ansi(header["Password"]))
        try:
            if not from_ansi(header["ClientId"]).startswith(CLIENT_NAME):
                raise ServerError(BAD_REQUEST, "Unknown client")
            if header["Compressed"] and body:
                body = inflate(body)
            kind = header["MessageType"]
            method = from_ansi(header["Method"])
            if kind == 3:
                try:
                    result, answer, garble = server.call(method, login, lambda params: rpcp_decode_params(params, body),
                                                         body)
                except HtmlAnswer as html:
                    if html.status == 200:  # no proxy stands between RPCP peers: the answer is lost on the line
                        raise Dropped() from None
                    raise ServerError(html.status, "Service Unavailable") from None
                self.answer(200, server.wire.rpcp_result(method, rpcp_encode_result(result, answer)), compress_answer,
                            keep, garble=garble)
            elif kind == 2:
                path, _, query = method.partition("?")
                server.apply_control("upload")
                server.state.upload(login, path, query, from_ansi(header["FileName"]), body)
                self.answer(204, b"", False, keep)
            elif kind == 1:
                garble = server.apply_control("download")
                name, content = server.state.download(login, method)
                self.answer(200, content, compress_answer, keep, to_ansi(name), garble)
            else:
                raise ServerError(BAD_REQUEST, f"Unknown message type {kind}")
        except WireError as error:
            self.wfile.write(build_header(BAD_REQUEST, to_ansi(str(error)), keep_alive=keep))
        except ServerError as error:
            self.wfile.write(build_header(error.code, to_ansi(error.message), keep_alive=keep))
        self.wfile.flush()
        return keep

    def answer(self, status, body, compress, keep, file_name=b"", garble=None):
        if compress and body:
            body = zlib.compress(body, 6)
        length = 0x7FFFFFFF if garble == "oversize" else len(body)
        if garble == "garble":
            body = body[:len(body) // 2]
        self.wfile.write(build_header(status, b"", length, compress and bool(body), keep, file_name) + body)
        if garble:
            self.wfile.flush()
            raise Dropped()


class ThreadingServer(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, handler, peer, tls):
        self.peer = peer
        self.tls = tls
        self.address_family = socket.AF_INET6 if ":" in address[0] else socket.AF_INET
        super().__init__(address, handler)

    def finish_request(self, request, client_address):
        # The handshake runs in the connection's own thread, so a silent client holds up nobody else.
        if self.tls is not None:
            try:
                request = self.tls.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError) as error:
                log(f"TLS handshake: {error}")
                return
        super().finish_request(request, client_address)


# ---------------------------------------------------------------------------------------------------------------------
# HTTP: XML-RPC at xmlrpc/, JSON-RPC at json/

ENDPOINTS = {"xmlrpc/": "text/xml", "json/": "application/json"}


# A file name in a Content-Type travels form-encoded ("+" for a blank) in Windows-1252.
def form_encode(name):
    return urllib.parse.quote_plus(to_ansi(name), safe="-_.")


def form_decode(text):
    return from_ansi(urllib.parse.unquote_to_bytes(text.replace("+", " ")))


class HttpHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # The head and the body of an answer go out in two writes; with Nagle's algorithm the body would wait for the
    # client's delayed acknowledgement of the head, some milliseconds on every call.
    disable_nagle_algorithm = True

    def log_message(self, format, *args):
        pass

    def setup(self):
        super().setup()
        self.wfile = self.server.peer.wire.writer(self.wfile)

    def endpoint(self):
        path = self.path.lstrip("/")
        for prefix, media in ENDPOINTS.items():
            if path.startswith(prefix):
                return prefix, media, path[len(prefix):]
        return None, None, None

    def login(self):
        auth = self.headers.get("Authorization", "")
        if not auth.startswith("Basic "):
            return ("", "")
        try:
            raw = base64.b64decode(auth[6:], validate=True)
        except ValueError:
            return ("", "")
        # Basic authentication names no character set: UTF-8 where the bytes are that, else Windows-1252.
        try:
            text = raw.decode("utf-8")
        except UnicodeDecodeError:
            text = from_ansi(raw)
        name, _, password = text.partition(":")
        return (name, password)

    def read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            raise WireError("Chunked request bodies are not accepted")
        length = int(self.headers.get("Content-Length", "-1"))
        if length < 0 or length > MAX_BODY:
            raise WireError("Missing or oversized Content-Length")
        body = read_exactly(self.rfile, length)
        if self.headers.get("Content-Encoding", "").lower() == "deflate":
            body = inflate(body)
        elif self.headers.get("Content-Encoding"):
            raise WireError(f"Unknown Content-Encoding {self.headers['Content-Encoding']}")
        return body

    def send(self, status, content_type, body, compressed=False, file_name=None, garble=None):
        peer = self.server.peer
        content_type = peer.control.option("contentType", content_type) if content_type != "application/octet-stream" \
            else content_type
        if compressed and body:
            body = zlib.compress(body, 6)
        self.send_response(status)
        if file_name is not None:
            content_type += f'; name="{form_encode(file_name)}"'
        elif status != 204:
            content_type += "; charset=utf-8"
        if status != 204:
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(0x7FFFFFFF if garble == "oversize" else len(body)))
        if compressed and body:
            self.send_header("Content-Encoding", "deflate")
        self.end_headers()
        if garble:
            self.wfile.write(body[:len(body) // 2] if garble == "garble" else body)
            self.wfile.flush()
            raise Dropped()
        if status != 204:
            self.wfile.write(body)

    def error_document(self, prefix, code, message):
        if prefix == "xmlrpc/":
            return xml_encode_fault(code, message)
        return json_encode_error(code, message, self.server.peer.ascii_json)

    def check_client(self):
        if not self.headers.get("User-Agent", "").startswith(CLIENT_NAME):
            raise ServerError(BAD_REQUEST, "Unknown client")

    def do_POST(self):
        peer = self.server.peer
        prefix, media, rest = self.endpoint()
        if prefix is None:
            self.send(404, "text/plain", b"Not found")
            return
        compress_answer = peer.control.option(
            "compressAnswers", self.headers.get("Content-Encoding", "").lower() == "deflate")
        try:
            try:
                self.check_client()
                body = self.read_body()
                content_type = self.headers.get("Content-Type", "")
                if rest:
                    self.upload(peer, rest, content_type, body)
                    return
                if not content_type.lower().startswith(media) or media not in self.headers.get("Accept", ""):
                    raise ServerError(BAD_REQUEST, f"Content-Type and Accept must be {media}")
                login = self.login()
                if prefix == "xmlrpc/":
                    method, values = xml_decode_call(body)
                    result, answer, garble = peer.call(method, login, lambda p: xml_decode_params(p, values), body)
                    document = xml_encode_result(result, answer)
                else:
                    method, values = json_decode_call(body)
                    result, answer, garble = peer.call(method, login, lambda p: json_decode_params(p, values), body)
                    document = peer.wire.json_result(method, json_encode_result(result, answer, peer.ascii_json))
            except WireError as error:
                raise ServerError(BAD_REQUEST, str(error)) from None
            self.send(200, media, document, compress_answer, garble=garble)
        except ServerError as error:
            self.send(200, media, self.error_document(prefix, error.code, error.message), compress_answer)
        except HtmlAnswer as html:
            self.send_response(html.status)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(HTML_PAGE)))
            self.end_headers()
            self.wfile.write(HTML_PAGE)
        except Dropped:
            self.close_connection = True

    def upload(self, peer, rest, content_type, body):
        if not content_type.startswith("application/octet-stream; name=\""):
            raise ServerError(BAD_REQUEST, "Upload without application/octet-stream and a name")
        name = form_decode(content_type.split("name=", 1)[1].strip().strip('"'))
        path, _, query = rest.partition("?")
        peer.apply_control("upload")
        peer.state.upload(self.login(), urllib.parse.unquote(path), urllib.parse.unquote(query), name, body)
        self.send(204, "", b"")

    def do_GET(self):
        peer = self.server.peer
        prefix, media, rest = self.endpoint()
        if prefix is None or not rest:
            self.send(404, "text/plain", b"Not found")
            return
        try:
            self.check_client()
            if "application/octet-stream" not in self.headers.get("Accept", ""):
                raise ServerError(BAD_REQUEST, "Download without Accept application/octet-stream")
            garble = peer.apply_control("download")
            name, content = peer.state.download(self.login(), urllib.parse.unquote(rest))
            compress = peer.control.option("compressAnswers", False)
            self.send(200, "application/octet-stream", content, compress, file_name=name, garble=garble)
        except ServerError as error:
            self.send(200, media, self.error_document(prefix, error.code, error.message))
        except Dropped:
            self.close_connection = True




# ---------------------------------------------------------------------------------------------------------------------


def parse_args(argv):
    parser = argparse.ArgumentParser(description="Groupware stand-in")
    for name in ("rpcp", "rpcps", "http", "https"):
        parser.add_argument(f"--{name}", type=int, metavar="PORT")
    parser.add_argument("--host", default="127.0.0.1", help="address to listen on (::1 for IPv6)")
    parser.add_argument("--cert", help="PEM certificate chain of the TLS listeners")
    parser.add_argument("--key", help="PEM private key of the TLS listeners")
    parser.add_argument("--user", action="append", default=[], metavar="NAME:PASSWORD")
    parser.add_argument("--state", help="JSON file with the initial objects; rewritten after every change")
    parser.add_argument("--control", help="JSON file with failures to inject, read again when it changes")
    parser.add_argument("--factory", action="store_true",
                        help="without a state file to read: start as a newly installed server")
    parser.add_argument("--json-ascii", action="store_true", help="escape every non-ASCII character in JSON")
    parser.add_argument("--session-locks", action="store_true",
                        help="only the session that took a lock may release it, not the account's other sessions")
    for action in Control.ACTIONS:
        parser.add_argument(f"--{action}", action="append", default=[], metavar="RULE")
    parser.add_argument("--rpcp-close", action="store_true",
                        help="answer every RPCP call without keep-alive and close the line behind it")
    parser.add_argument("--trickle", type=float, metavar="SECONDS", help="send answers one byte at a time")
    parser.add_argument("--broken-list", action="append", default=[], metavar="METHOD",
                        help="answer the method's list wrongly (RPCP: count past the end; JSON-RPC: an object)")
    args = parser.parse_args(argv)
    if all(getattr(args, name) is None for name in ("rpcp", "rpcps", "http", "https")):
        parser.error("no listener asked for")
    if (args.rpcps is not None or args.https is not None) and not (args.cert and args.key):
        parser.error("TLS listeners need --cert and --key")
    return args


def tls_context(args):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(args.cert, args.key)
    return context


def watch_parent(parent):
    # A test that dies leaves no server behind.
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


def main(argv=None):
    args = parse_args(argv)
    users = [tuple(user.split(":", 1)) for user in args.user]
    state = State(args.state, users, args.factory, args.session_locks)
    state.save()
    control = Control({action: getattr(args, action) for action in Control.ACTIONS}, args.control)
    peer = Server(state, control, args.json_ascii, WireHabits(args.rpcp_close, args.trickle, args.broken_list))
    context = tls_context(args) if args.cert and args.key else None
    listeners = []
    for name, handler, tls in (("rpcp", RpcpHandler, None), ("rpcps", RpcpHandler, context),
                               ("http", HttpHandler, None), ("https", HttpHandler, context)):
        port = getattr(args, name)
        if port is None:
            continue
        server = ThreadingServer((args.host, port), handler, peer, tls)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        listeners.append(f"{name}={server.server_address[1]}")

    def stop(*_):
        peer.stopping.set()
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    threading.Thread(target=watch_parent, args=(os.getppid(),), daemon=True).start()
    print("READY " + " ".join(listeners), flush=True)
    while True:
        signal.pause()


if __name__ == "__main__":
    main()
