#!/usr/bin/env python3
"""A stand-in for the ERP's SQL Server: TDS 7.4 over TCP with TLS, and the SQL Browser over UDP, on SQLite.

    tds_peer.py --data DIR --login USER:PASSWORD [--login ...] [--port PORT] [--browser PORT]
                [--cert FILE --key FILE] [--force-encryption] [--database NAME] [--instance NAME]
                [--customers N] [--fresh] [--mail-cipher PASSWORD:SALT] [--control FILE]
                [--fail|--hang|--drop RULE]...
    tds_peer.py --data DIR [--customers N] [--fresh] [--mail-cipher PASSWORD:SALT] --sql "T-SQL"

With --mail-cipher the mail settings of the sample companies hold passwords enciphered as the ERP enciphers
them, and the second form knows MAILENCRYPT(text) and MAILDECRYPT(hex) for checking them.

The first form serves until SIGTERM or until its parent process is gone. Port 0 picks a free one; once the
listeners are up it prints one line:
    READY tds=PORT browser=PORT
The database lives in DIR (created with German sample data and N generated customers when it is not there, or
always with --fresh). The second form runs a T-SQL batch on the same files, with the ANSI options on, prints each
result as a JSON line and exits; a test changes rows with it while the server runs, and the row versions rise as
they would on the server.

A RULE is TARGET, TARGET@N or TARGET@N=NUMBER. TARGET is LOGIN, * (any statement) or a text that the statement
contains (letter case and runs of blanks do not count); @N picks the N-th such statement, counted from 1, and
without it every one. fail answers the statement with error NUMBER (default 50000); hang never answers it until
the client cancels or leaves; drop closes the connection without an answer. The control file, when given, is read
again whenever it changes; it holds a JSON object such as {"fail": ["INSERT INTO \\"dbo\\".\\"tWorkflowAktion\\"@2"],
"hang": [], "drop": ["LOGIN"]}.
"""

import argparse
import datetime
import json
import os
import queue
import re
import select
import signal
import socket
import ssl
import struct
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import erp_data  # noqa: E402
import tds_engine  # noqa: E402
from control_file import ControlFile  # noqa: E402
from tds_engine import SqlError  # noqa: E402

# Packet types
SQL_BATCH, RPC, REPLY, ATTENTION, LOGIN7, PRELOGIN = 0x01, 0x03, 0x04, 0x06, 0x10, 0x12
EOM, RESET_CONNECTION, RESET_SKIPTRAN = 0x01, 0x08, 0x10

# Tokens
T_COLMETADATA, T_ROW, T_NBCROW, T_ERROR, T_INFO, T_LOGINACK = 0x81, 0xD1, 0xD2, 0xAA, 0xAB, 0xAD
T_ENVCHANGE, T_DONE, T_DONEPROC, T_DONEINPROC, T_RETURNSTATUS, T_RETURNVALUE = 0xE3, 0xFD, 0xFE, 0xFF, 0x79, 0xAC
T_FEATUREEXTACK = 0xAE
DONE_FINAL, DONE_MORE, DONE_ERROR, DONE_COUNT, DONE_ATTN = 0x00, 0x01, 0x02, 0x10, 0x20

ENCRYPT_OFF, ENCRYPT_ON, ENCRYPT_NOT_SUP, ENCRYPT_REQ = 0, 1, 2, 3
TDS74 = 0x74000004
SERVER_VERSION = (15, 0, 4322)
# SQL_Latin1_General_CP1_CI_AS: code page 1252, case-insensitive.
COLLATION = bytes([0x09, 0x04, 0xD0, 0x00, 0x34])
PROCEDURES = {1: "sp_cursor", 2: "sp_cursoropen", 3: "sp_cursorprepare", 4: "sp_cursorexecute",
              5: "sp_cursorprepexec", 6: "sp_cursorunprepare", 7: "sp_cursorfetch", 8: "sp_cursoroption",
              9: "sp_cursorclose", 10: "sp_executesql", 11: "sp_prepare", 12: "sp_execute", 13: "sp_prepexec",
              14: "sp_prepexecrpc", 15: "sp_unprepare"}
MAX_MESSAGE = 64 * 1024 * 1024


def log(text):
    print(f"database peer: {text}", file=sys.stderr, flush=True)


class Dropped(Exception):
    """The line is gone, or a test asked for it to go."""


# ---------------------------------------------------------------------------------------------------------------
# What a test wants to go wrong

def normalise(text):
    return re.sub(r"\s+", " ", text).strip().lower()


class Rules:
    ACTIONS = ("fail", "hang", "drop")

    def __init__(self, fixed, control_file):
        self.lock = threading.Lock()
        self.fixed = fixed
        self.control = ControlFile(control_file, log)
        self.loaded = {action: [] for action in self.ACTIONS}
        self.counts = {}

    def _reload(self):
        data = self.control.changed()
        if data is None:
            return
        self.loaded = {action: list(data.get(action, [])) for action in self.ACTIONS}
        self.counts = {}

    @staticmethod
    def parse(rule):
        target, number = rule, None
        head, sep, tail = rule.rpartition("=")
        if sep and tail.strip().isdigit() and "@" in head:
            target, number = head, int(tail)
        nth = None
        head, sep, tail = target.rpartition("@")
        if sep and tail.isdigit():
            target, nth = head, int(tail)
        return target, nth, number

    def check(self, statement):
        """Counts the statement (or LOGIN) against every rule; gives (action, error number) or None."""
        with self.lock:
            self._reload()
            text = normalise(statement)
            decision = None
            for action in self.ACTIONS:
                for source, rule in [("fixed", r) for r in self.fixed.get(action, [])] + \
                                    [("loaded", r) for r in self.loaded[action]]:
                    target, nth, number = self.parse(rule)
                    if target == "LOGIN":
                        hit = statement == "LOGIN"
                    elif target == "*":
                        hit = statement != "LOGIN"
                    else:
                        hit = statement != "LOGIN" and normalise(target) in text
                    if not hit:
                        continue
                    key = (source, action, rule)
                    self.counts[key] = self.counts.get(key, 0) + 1
                    if decision is None and (nth is None or nth == self.counts[key]):
                        decision = (action, number)
            return decision


# ---------------------------------------------------------------------------------------------------------------
# Encoding

def b_varchar(text):
    data = text.encode("utf-16-le")
    return bytes([len(text)]) + data


def us_varchar(text):
    return struct.pack("<H", len(text)) + text.encode("utf-16-le")


def message_token(token, number, text, severity, state, server, procedure="", line=1):
    body = struct.pack("<iBB", number, state, severity) + us_varchar(text) + b_varchar(server) + \
        b_varchar(procedure) + struct.pack("<i", line)
    return bytes([token]) + struct.pack("<H", len(body)) + body


def envchange(kind, new, old):
    def value(v):
        if isinstance(v, bytes):
            return bytes([len(v)]) + v
        return b_varchar(v)
    body = bytes([kind]) + value(new) + value(old)
    return bytes([T_ENVCHANGE]) + struct.pack("<H", len(body)) + body


def done(token, status, command, count):
    return struct.pack("<BHHQ", token, status, command, count)


COMMANDS = {"SELECT": 0xC1, "INSERT": 0xC3, "DELETE": 0xC4, "UPDATE": 0xC5}


class ColumnType:
    """How one SQL Server type travels: its TYPE_INFO in COLMETADATA and its values in rows."""

    def __init__(self, sql_type):
        self.sql_type = sql_type
        self.base = tds_engine.base_type(sql_type)
        self.length = tds_engine.type_length(sql_type)
        self.user_type = 0
        base = self.base
        if base in ("INT", "INTEGER", "BIGINT", "SMALLINT", "TINYINT"):
            self.size = {"TINYINT": 1, "SMALLINT": 2, "BIGINT": 8}.get(base, 4)
            self.info = bytes([0x26, self.size])
            self.kind = "int"
        elif base == "BIT":
            self.info = bytes([0x68, 1])
            self.kind = "bit"
        elif base in ("FLOAT", "REAL"):
            self.size = 4 if base == "REAL" else 8
            self.info = bytes([0x6D, self.size])
            self.kind = "float"
        elif base in ("DECIMAL", "NUMERIC"):
            match = re.search(r"\((\d+)\s*(?:,\s*(\d+))?\)", sql_type)
            self.precision = int(match.group(1)) if match else 18
            self.scale = int(match.group(2) or 0) if match else 0
            self.size = 5 if self.precision <= 9 else 9 if self.precision <= 19 else 13 if self.precision <= 28 \
                else 17
            self.info = bytes([0x6A if base == "DECIMAL" else 0x6C, self.size, self.precision, self.scale])
            self.kind = "decimal"
        elif base in ("MONEY", "SMALLMONEY"):
            self.size = 8 if base == "MONEY" else 4
            self.info = bytes([0x6E, self.size])
            self.kind = "money"
        elif base in ("DATETIME", "SMALLDATETIME", "DATETIME2"):
            self.info = bytes([0x6F, 8])
            self.kind = "datetime"
        elif base == "DATE":
            self.info = bytes([0x28])
            self.kind = "date"
        elif base in ("ROWVERSION", "TIMESTAMP"):
            self.user_type = 0x50
            self.info = bytes([0xAD]) + struct.pack("<H", 8)
            self.kind = "rowversion"
        elif base in ("VARBINARY", "BINARY", "IMAGE"):
            self.max = base == "IMAGE" or self.length == -1
            self.fixed = base == "BINARY"
            size = 0xFFFF if self.max else (self.length or 1)
            self.info = bytes([0xAD if self.fixed else 0xA5]) + struct.pack("<H", size)
            self.kind = "binary"
        elif base in ("NVARCHAR", "NCHAR", "NTEXT", "SYSNAME", "UNIQUEIDENTIFIER"):
            self.max = base == "NTEXT" or self.length == -1
            self.fixed = base == "NCHAR"
            length = 36 if base == "UNIQUEIDENTIFIER" else 128 if base == "SYSNAME" else (self.length or 1)
            size = 0xFFFF if self.max else 2 * length
            self.length = length if not self.max else -1
            self.info = bytes([0xEF if self.fixed else 0xE7]) + struct.pack("<H", size) + COLLATION
            self.kind = "ntext"
        else:
            # VARCHAR, CHAR, TEXT and whatever else: text in the collation's code page.
            self.max = base == "TEXT" or self.length == -1
            self.fixed = base == "CHAR"
            size = 0xFFFF if self.max else (self.length or 1)
            self.info = bytes([0xAF if self.fixed else 0xA7]) + struct.pack("<H", size) + COLLATION
            self.kind = "text"

    def meta(self, name):
        return struct.pack("<IH", self.user_type, 0x0009 if self.kind != "rowversion" else 0x0000) + self.info + \
            b_varchar(name)

    def _plp(self, data, textsize):
        data = data[:textsize]
        out = struct.pack("<Q", len(data))
        if data:
            out += struct.pack("<I", len(data)) + data
        return out + struct.pack("<I", 0)

    def value(self, v, textsize):
        kind = self.kind
        if v is None:
            if kind in ("text", "ntext", "binary") and self.max:
                return b"\xff" * 8
            if kind in ("text", "ntext", "binary", "rowversion"):
                return b"\xff\xff"
            return b"\x00"
        if kind == "int":
            return bytes([self.size]) + int(v).to_bytes(self.size, "little", signed=True)
        if kind == "bit":
            return b"\x01" + (b"\x01" if v else b"\x00")
        if kind == "float":
            return bytes([self.size]) + struct.pack("<f" if self.size == 4 else "<d", float(v))
        if kind == "decimal":
            scaled = round(float(v) * 10 ** self.scale) if not isinstance(v, int) else v * 10 ** self.scale
            sign = 1 if scaled >= 0 else 0
            return bytes([self.size, sign]) + abs(int(scaled)).to_bytes(self.size - 1, "little")
        if kind == "money":
            cents = round(float(v) * 10000)
            if self.size == 4:
                return b"\x04" + struct.pack("<i", cents)
            return b"\x08" + struct.pack("<iI", cents >> 32, cents & 0xFFFFFFFF)
        if kind == "datetime":
            moment = tds_engine.parse_datetime(v) if isinstance(v, str) else v
            delta = moment - datetime.datetime(1900, 1, 1)
            ticks = round((delta.seconds + delta.microseconds / 1e6) * 300)
            days = delta.days
            if ticks >= 300 * 86400:
                days, ticks = days + 1, 0
            return b"\x08" + struct.pack("<iI", days, ticks)
        if kind == "date":
            moment = tds_engine.parse_datetime(v) if isinstance(v, str) else v
            days = (moment.date() - datetime.date(1, 1, 1)).days
            return b"\x03" + days.to_bytes(3, "little")
        if kind == "rowversion":
            data = int(v).to_bytes(8, "big") if isinstance(v, int) else bytes(v)[:8].rjust(8, b"\0")
            return struct.pack("<H", 8) + data
        if kind == "binary":
            data = bytes(v) if isinstance(v, (bytes, bytearray, memoryview)) else \
                tds_engine.convert(v, "VARBINARY(MAX)")
            if self.max:
                return self._plp(data, textsize)
            data = data[:self.length]
            if self.fixed:
                data = data.ljust(self.length, b"\0")
            return struct.pack("<H", len(data)) + data
        text = v if isinstance(v, str) else (v.decode("cp1252", "replace") if isinstance(v, bytes) else
                                           repr(v) if isinstance(v, float) else str(v))
        if self.fixed and not self.max:
            text = text.ljust(self.length)
        if kind == "ntext":
            data = text.encode("utf-16-le")
        else:
            # A character outside the code page reads back as a question mark, as on the server.
            data = text.encode("cp1252", "replace")
        if self.max:
            return self._plp(data, textsize)
        return struct.pack("<H", len(data)) + data


# ---------------------------------------------------------------------------------------------------------------
# Decoding of RPC parameters

class Reader:
    def __init__(self, data, pos=0):
        self.data = data
        self.pos = pos

    def take(self, n):
        if self.pos + n > len(self.data):
            raise ValueError("message cut short")
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def b_varchar(self):
        return self.take(2 * self.u8()).decode("utf-16-le")

    def done(self):
        return self.pos >= len(self.data)


FIXED_TYPES = {0x30: ("TINYINT", 1), 0x32: ("BIT", 1), 0x34: ("SMALLINT", 2), 0x38: ("INT", 4),
               0x7F: ("BIGINT", 8), 0x3B: ("REAL", 4), 0x3E: ("FLOAT", 8), 0x3D: ("DATETIME", 8),
               0x3A: ("SMALLDATETIME", 4), 0x3C: ("MONEY", 8), 0x7A: ("SMALLMONEY", 4), 0x1F: ("INT", 0)}


def decode_fixed(sql_type, data):
    if sql_type in ("TINYINT", "SMALLINT", "INT", "BIGINT"):
        return int.from_bytes(data, "little", signed=sql_type != "TINYINT")
    if sql_type == "BIT":
        return 1 if data[0] else 0
    if sql_type == "REAL":
        return struct.unpack("<f", data)[0]
    if sql_type == "FLOAT":
        return struct.unpack("<d", data)[0]
    if sql_type == "DATETIME":
        days, ticks = struct.unpack("<iI", data)
        moment = datetime.datetime(1900, 1, 1) + datetime.timedelta(days=days, milliseconds=round(ticks * 10 / 3))
        return tds_engine.format_datetime(moment)
    if sql_type == "SMALLDATETIME":
        days, minutes = struct.unpack("<HH", data)
        return tds_engine.format_datetime(datetime.datetime(1900, 1, 1) + datetime.timedelta(days=days,
                                                                                            minutes=minutes))
    if sql_type == "MONEY":
        high, low = struct.unpack("<iI", data)
        return ((high << 32) | low) / 10000
    if sql_type == "SMALLMONEY":
        return struct.unpack("<i", data)[0] / 10000
    return None


def read_plp(reader):
    total = struct.unpack("<Q", reader.take(8))[0]
    if total == 0xFFFFFFFFFFFFFFFF:
        return None
    chunks = []
    while True:
        size = reader.u32()
        if size == 0:
            break
        chunks.append(reader.take(size))
    return b"".join(chunks)


def read_param_value(reader):
    """One TYPE_INFO and value; gives (SQL type, value, is Unicode text)."""
    code = reader.u8()
    if code in FIXED_TYPES:
        sql_type, size = FIXED_TYPES[code]
        return sql_type, (decode_fixed(sql_type, reader.take(size)) if size else None), False
    if code in (0x26, 0x68, 0x6D, 0x6E, 0x6F, 0x24):
        maxlen = reader.u8()
        size = reader.u8()
        names = {0x26: {1: "TINYINT", 2: "SMALLINT", 4: "INT", 8: "BIGINT"}, 0x68: {1: "BIT"},
                 0x6D: {4: "REAL", 8: "FLOAT"}, 0x6E: {4: "SMALLMONEY", 8: "MONEY"},
                 0x6F: {4: "SMALLDATETIME", 8: "DATETIME"}, 0x24: {16: "UNIQUEIDENTIFIER"}}[code]
        sql_type = names.get(maxlen, "INT")
        if size == 0:
            return sql_type, None, False
        data = reader.take(size)
        if code == 0x24:
            import uuid
            return sql_type, str(uuid.UUID(bytes_le=data)).upper(), False
        return names.get(size, sql_type), decode_fixed(names.get(size, sql_type), data), False
    if code in (0x6A, 0x6C, 0x37, 0x3F):
        reader.u8()
        precision, scale = reader.u8(), reader.u8()
        sql_type = f"{'DECIMAL' if code in (0x6A, 0x37) else 'NUMERIC'}({precision},{scale})"
        size = reader.u8()
        if size == 0:
            return sql_type, None, False
        data = reader.take(size)
        magnitude = int.from_bytes(data[1:], "little")
        value = magnitude if data[0] == 1 else -magnitude
        return sql_type, (value if scale == 0 else value / 10 ** scale), False
    if code == 0x28:
        size = reader.u8()
        if size == 0:
            return "DATE", None, False
        days = int.from_bytes(reader.take(3), "little")
        return "DATE", tds_engine.format_datetime(datetime.datetime(1, 1, 1) + datetime.timedelta(days=days)), False
    if code in (0x29, 0x2A, 0x2B):
        scale = reader.u8()
        size = reader.u8()
        if size == 0:
            return "DATETIME2", None, False
        data = reader.take(size)
        time_size = size - (3 if code != 0x29 else 0) - (2 if code == 0x2B else 0)
        units = int.from_bytes(data[:time_size], "little")
        seconds = units / 10 ** scale
        if code == 0x29:
            return "TIME", str(datetime.timedelta(seconds=seconds)), False
        days = int.from_bytes(data[time_size:time_size + 3], "little")
        moment = datetime.datetime(1, 1, 1) + datetime.timedelta(days=days, seconds=seconds)
        return "DATETIME2", tds_engine.format_datetime(moment), False
    if code in (0xA7, 0xAF, 0xE7, 0xEF, 0xA5, 0xAD):
        maxlen = reader.u16()
        unicode = code in (0xE7, 0xEF)
        text = code in (0xA7, 0xAF, 0xE7, 0xEF)
        if text:
            reader.take(5)
        base = {0xA7: "VARCHAR", 0xAF: "CHAR", 0xE7: "NVARCHAR", 0xEF: "NCHAR", 0xA5: "VARBINARY",
                0xAD: "BINARY"}[code]
        if maxlen == 0xFFFF:
            sql_type = f"{base}(MAX)"
            data = read_plp(reader)
        else:
            sql_type = f"{base}({max(maxlen // 2 if unicode else maxlen, 1)})"
            size = reader.u16()
            data = None if size == 0xFFFF else reader.take(size)
        if data is None:
            return sql_type, None, unicode
        if unicode:
            return sql_type, data.decode("utf-16-le"), True
        if text:
            return sql_type, data.decode("cp1252", "replace"), False
        return sql_type, data, False
    if code in (0x23, 0x63, 0x22):
        reader.u32()
        if code != 0x22:
            reader.take(5)
        size = reader.u32()
        base = {0x23: "VARCHAR(MAX)", 0x63: "NVARCHAR(MAX)", 0x22: "VARBINARY(MAX)"}[code]
        if size == 0xFFFFFFFF:
            return base, None, code == 0x63
        data = reader.take(size)
        if code == 0x63:
            return base, data.decode("utf-16-le"), True
        if code == 0x23:
            return base, data.decode("cp1252", "replace"), False
        return base, data, False
    raise SqlError(8016, f"The incoming tabular data stream (TDS) remote procedure call (RPC) protocol stream is "
                         f"incorrect. Parameter has an unknown data type 0x{code:02X}.", 16)


# ---------------------------------------------------------------------------------------------------------------
# The line: TDS packets over TCP, with TLS inside the pre-login packets during the handshake

class Line:
    def __init__(self, sock):
        self.sock = sock
        self.tls = None
        self.plain = b""
        self.packet_size = 4096
        self.tls_lock = threading.Lock()
        self.send_lock = threading.Lock()

    def _recv(self):
        data = self.sock.recv(65536)
        if not data:
            raise Dropped()
        return data

    def _fill(self, need):
        while len(self.plain) < need:
            if self.tls is None:
                self.plain += self._recv()
                continue
            obj, incoming, _ = self.tls
            with self.tls_lock:
                try:
                    self.plain += obj.read(65536)
                    continue
                except ssl.SSLWantReadError:
                    pass
                except ssl.SSLError as error:
                    raise Dropped() from error
            data = self._recv()
            with self.tls_lock:
                incoming.write(data)

    def read_packet(self):
        self._fill(8)
        kind, status, length = struct.unpack(">BBH", self.plain[:4])
        if length < 8 or length > 32768:
            raise Dropped()
        self._fill(length)
        payload = self.plain[8:length]
        self.plain = self.plain[length:]
        return kind, status, payload

    def read_message(self):
        kind, status, payload = self.read_packet()
        first_status = status
        parts = [payload]
        size = len(payload)
        while not status & EOM:
            next_kind, status, payload = self.read_packet()
            if next_kind == ATTENTION:
                return ATTENTION, status, b""
            parts.append(payload)
            size += len(payload)
            if size > MAX_MESSAGE:
                raise Dropped()
        return kind, first_status, b"".join(parts)

    def _send_raw(self, data):
        if self.tls is not None:
            obj, _, outgoing = self.tls
            with self.tls_lock:
                obj.write(data)
                data = outgoing.read()
        try:
            self.sock.sendall(data)
        except OSError:
            raise Dropped() from None

    def packets(self, kind, payload, last=True, packet_id=1):
        chunk = self.packet_size - 8
        out = []
        pieces = [payload[i:i + chunk] for i in range(0, len(payload), chunk)] or [b""]
        for index, piece in enumerate(pieces):
            status = EOM if last and index == len(pieces) - 1 else 0
            out.append(struct.pack(">BBHHBB", kind, status, len(piece) + 8, 0, (packet_id + index) % 256, 0) + piece)
        return b"".join(out)

    def send(self, kind, payload):
        with self.send_lock:
            self._send_raw(self.packets(kind, payload))

    def start_tls(self, context):
        incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        obj = context.wrap_bio(incoming, outgoing, server_side=True)
        while True:
            try:
                obj.do_handshake()
                finished = True
            except ssl.SSLWantReadError:
                finished = False
            except ssl.SSLError as error:
                log(f"TLS handshake failed: {error}")
                data = outgoing.read()
                if data:
                    self._send_raw(self.packets(PRELOGIN, data))
                raise Dropped() from error
            data = outgoing.read()
            if data:
                # Until the handshake is done its records travel inside pre-login packets.
                self._send_raw(self.packets(PRELOGIN, data))
            if finished:
                break
            kind, _, payload = self.read_packet()
            if kind != PRELOGIN:
                raise Dropped()
            incoming.write(payload)
        self.tls = (obj, incoming, outgoing)


class Stream:
    """One response message, sent in packets as it grows so that a long result need not wait."""

    def __init__(self, line):
        self.line = line
        self.buffer = bytearray()
        self.packet_id = 1

    def add(self, data):
        self.buffer += data
        chunk = self.line.packet_size - 8
        if len(self.buffer) > 4 * chunk:
            whole = (len(self.buffer) - 1) // chunk * chunk
            with self.line.send_lock:
                self.line._send_raw(self.line.packets(REPLY, bytes(self.buffer[:whole]), last=False,
                                                      packet_id=self.packet_id))
            self.packet_id = (self.packet_id + whole // chunk) % 256
            del self.buffer[:whole]

    def finish(self):
        with self.line.send_lock:
            self.line._send_raw(self.line.packets(REPLY, bytes(self.buffer), packet_id=self.packet_id))
        self.buffer = bytearray()
        self.packet_id = 1


# ---------------------------------------------------------------------------------------------------------------
# One client

class Attention(Exception):
    pass


class Client:
    def __init__(self, server, sock, spid):
        self.server = server
        self.line = Line(sock)
        self.sock = sock
        self.spid = spid
        self.session = None
        self.requests = queue.Queue()
        self.attention = threading.Event()
        self.gone = threading.Event()
        self.transaction = 0
        self.reading = False

    def run(self):
        try:
            self.prelogin()
            if not self.login():
                return
            self.reading = True
            threading.Thread(target=self.reader, daemon=True).start()
            while True:
                item = self.requests.get()
                if item is None:
                    return
                kind, status, payload = item
                if kind == ATTENTION:
                    if self.attention.is_set():
                        self.attention.clear()
                        self.line.send(REPLY, done(T_DONE, DONE_ATTN, 0, 0))
                    continue
                self.request(kind, status, payload)
        except Dropped:
            pass
        except Exception as error:  # noqa: BLE001 - the peer must outlive any single client
            log(f"client {self.spid} failed: {error!r}")
        finally:
            self.gone.set()
            self.attention.set()
            if self.session is not None:
                self.session.close()
            try:
                self.sock.close()
            except OSError:
                pass

    def reader(self):
        try:
            while True:
                kind, status, payload = self.line.read_message()
                if kind == ATTENTION:
                    self.attention.set()
                    self.requests.put((ATTENTION, status, b""))
                else:
                    self.requests.put((kind, status, payload))
        except (Dropped, OSError):
            pass
        finally:
            self.gone.set()
            self.attention.set()
            self.requests.put(None)

    # -- pre-login and login ----------------------------------------------------------------------------------

    def prelogin(self):
        kind, _, payload = self.line.read_message()
        if kind != PRELOGIN:
            raise Dropped()
        options = {}
        reader = Reader(payload)
        while True:
            token = reader.u8()
            if token == 0xFF:
                break
            offset, length = struct.unpack(">HH", reader.take(4))
            options[token] = payload[offset:offset + length]
        client = options.get(1, bytes([ENCRYPT_NOT_SUP]))[0] if options.get(1) else ENCRYPT_NOT_SUP
        instance = options.get(2, b"\0").split(b"\0")[0].decode("latin-1")
        context = self.server.tls_context
        if context is None:
            answer = ENCRYPT_NOT_SUP
        elif client == ENCRYPT_NOT_SUP:
            answer = ENCRYPT_REQ if self.server.force_encryption else ENCRYPT_NOT_SUP
        elif client == ENCRYPT_OFF and not self.server.force_encryption:
            answer = ENCRYPT_OFF
        else:
            answer = ENCRYPT_ON
        instance_ok = not instance or instance.upper() in ("MSSQLSERVER", self.server.instance.upper())
        fields = [(0, struct.pack(">BBHH", SERVER_VERSION[0], SERVER_VERSION[1], SERVER_VERSION[2], 0)),
                  (1, bytes([answer])), (2, b"\0" if instance_ok else b"\1"), (3, b""), (4, b"\0")]
        header = b""
        body = b""
        offset = 5 * len(fields) + 1
        for token, data in fields:
            header += struct.pack(">BHH", token, offset + len(body), len(data))
            body += data
        self.line.send(REPLY, header + b"\xff" + body)
        if answer == ENCRYPT_REQ or (answer == ENCRYPT_NOT_SUP and client in (ENCRYPT_ON, ENCRYPT_REQ)):
            raise Dropped()
        self.encryption = answer
        if answer in (ENCRYPT_ON, ENCRYPT_OFF):
            self.line.start_tls(context)

    def login(self):
        kind, _, payload = self.line.read_message()
        if kind != LOGIN7:
            raise Dropped()
        if self.encryption == ENCRYPT_OFF:
            # Only the login travels encrypted when the client asked for no more.
            self.line.tls = None
        decision = self.server.rules.check("LOGIN")
        if decision and self.apply_rule(decision) == "fail":
            self.login_failed("", decision[1] or 18456)
            return False
        (length, version, packet_size, _, _, _, flags1, flags2, type_flags, flags3, _, _) = struct.unpack(
            "<IIIIIIBBBBiI", payload[:36])

        def field(offset, password=False):
            start, count = struct.unpack("<HH", payload[offset:offset + 4])
            data = payload[start:start + 2 * count]
            if password:
                data = bytes((((b ^ 0xA5) << 4) & 0xF0) | ((b ^ 0xA5) >> 4) for b in data)
            return data.decode("utf-16-le", "replace")

        user, password = field(40), field(44, password=True)
        database = field(68) or self.server.database
        if version < 0x72000000:
            self.login_failed(user, 18456)
            return False
        expected = self.server.logins.get(user)
        if flags2 & 0x80 or expected is None or expected != password:
            log(f"login refused for {user!r}")
            self.login_failed(user, 18456)
            return False
        if database.lower() != self.server.database.lower():
            self.line.send(REPLY, message_token(T_ERROR, 4060, f'Cannot open database "{database}" requested by '
                                                             "the login. The login failed.", 11, 1,
                                                self.server.name) +
                           message_token(T_ERROR, 18456, f"Login failed for user '{user}'.", 14, 1,
                                         self.server.name) + done(T_DONE, DONE_ERROR, 0, 0))
            return False
        if packet_size >= 512:
            self.line.packet_size = min(packet_size, 32767)
        odbc = bool(flags2 & 0x02)
        self.session = tds_engine.Session(self.server.data, self.server.database, self.spid, odbc_defaults=odbc)
        log(f"client {self.spid}: {user} logged in (TDS {version:08x}, {'ODBC' if odbc else 'plain'} defaults, "
            f"encryption {['off', 'on', 'none', 'required'][self.encryption]})")
        program = "Microsoft SQL Server"
        ack_body = bytes([1]) + struct.pack(">I", min(version, TDS74)) + b_varchar(program) + \
            bytes([SERVER_VERSION[0], SERVER_VERSION[1], SERVER_VERSION[2] >> 8, SERVER_VERSION[2] & 0xFF])
        out = envchange(1, self.server.database, "master")
        out += message_token(T_INFO, 5701, f"Changed database context to '{self.server.database}'.", 0, 2,
                             self.server.name)
        out += envchange(7, COLLATION, b"")
        out += envchange(2, "us_english", "")
        out += message_token(T_INFO, 5703, "Changed language setting to us_english.", 0, 1, self.server.name)
        out += bytes([T_LOGINACK]) + struct.pack("<H", len(ack_body)) + ack_body
        if flags3 & 0x10:
            out += bytes([T_FEATUREEXTACK, 0xFF])
        out += envchange(4, str(self.line.packet_size), "4096")
        out += done(T_DONE, DONE_FINAL, 0, 0)
        self.line.send(REPLY, out)
        return True

    def login_failed(self, user, number):
        text = f"Login failed for user '{user}'." if number == 18456 else f"Login refused ({number})."
        self.line.send(REPLY, message_token(T_ERROR, number, text, 14, 1, self.server.name) +
                       done(T_DONE, DONE_ERROR, 0, 0))

    def apply_rule(self, decision):
        action, number = decision
        log(f"client {self.spid}: {action} as asked")
        if action == "drop":
            try:
                self.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            raise Dropped()
        if action == "hang":
            while not self.attention.is_set() and not self.gone.is_set() and not self.server.stopping.is_set():
                self.attention.wait(0.2)
                if not self.reading:
                    # Before the login nobody reads the line; a client that gave up closes it.
                    ready, _, _ = select.select([self.sock], [], [], 0)
                    if ready and not self.sock.recv(1, socket.MSG_PEEK):
                        self.gone.set()
            if self.gone.is_set() or self.server.stopping.is_set():
                raise Dropped()
            raise Attention()
        return action

    # -- requests ---------------------------------------------------------------------------------------------

    def request(self, kind, status, payload):
        stream = Stream(self.line)
        try:
            if status & RESET_CONNECTION:
                self.session.reset()
                stream.add(envchange(18, b"", b""))
            body = self.skip_headers(payload)
            if kind == SQL_BATCH:
                text = body.decode("utf-16-le", "replace")
                final = self.run_batch(stream, text, None, in_procedure=False)
                stream.add(final)
            elif kind == RPC:
                self.run_rpcs(stream, body)
            else:
                raise Dropped()
        except Attention:
            self.attention.clear()
            stream.add(done(T_DONE, DONE_ATTN, 0, 0))
        stream.finish()

    @staticmethod
    def skip_headers(payload):
        # Since TDS 7.2 a batch and an RPC begin with their headers (the transaction descriptor among them).
        if len(payload) >= 4:
            total = struct.unpack("<I", payload[:4])[0]
            if total == 4 or 22 <= total <= len(payload):
                return payload[total:]
        return payload

    def check_statement(self, text):
        if self.attention.is_set():
            raise Attention()
        decision = self.server.rules.check(text)
        if decision is None:
            return
        if self.apply_rule(decision) == "fail":
            number = decision[1] or 50000
            raise SqlError(number, f"The statement failed as the test asked ({number}).", 16)

    def error_tokens(self, error):
        out = message_token(T_ERROR, error.number, error.text, error.severity, error.state, self.server.name)
        if error.number in (515, 2627, 8152, 544, 272, 273, 547):
            out += message_token(T_INFO, 3621, "The statement has been terminated.", 0, 0, self.server.name)
        return out

    def run_batch(self, stream, text, parameters, in_procedure):
        """Streams the results of a batch; gives the closing DONE token (or the last one with MORE cleared)."""
        token = T_DONEINPROC if in_procedure else T_DONE
        pending = None
        failed = False
        results = self.session.run_batch(text, parameters, on_statement=self.check_statement)
        while True:
            try:
                result = next(results)
            except StopIteration:
                break
            except SqlError as error:
                result = error
            if isinstance(result, SqlError):
                failed = True
                if pending:
                    stream.add(pending)
                stream.add(self.error_tokens(result))
                pending = done(token, DONE_MORE | DONE_ERROR, 0, 0)
                continue
            if pending:
                stream.add(pending)
                pending = None
            if isinstance(result, tds_engine.Info):
                stream.add(message_token(T_INFO, result.number, result.text, result.severity, result.state,
                                         self.server.name))
                continue
            for kind, value in result.messages:
                stream.add(self.env_for(kind, value))
            if result.columns is not None:
                try:
                    self.send_rows(stream, result)
                except SqlError as error:
                    failed = True
                    stream.add(self.error_tokens(error))
                    pending = done(token, DONE_MORE | DONE_ERROR, 0, 0)
                    continue
                counted = 0 if self.session.options["NOCOUNT"] else DONE_COUNT
                pending = done(token, DONE_MORE | counted, COMMANDS["SELECT"], len(result.rows))
            elif result.count is not None:
                status = DONE_MORE if self.session.options["NOCOUNT"] else DONE_MORE | DONE_COUNT
                pending = done(token, status, COMMANDS.get(result.command, 0), result.count)
        if in_procedure:
            if pending:
                stream.add(pending)
            return failed
        if pending:
            status = struct.unpack("<H", pending[1:3])[0] & ~DONE_MORE
            return pending[:1] + struct.pack("<H", status) + pending[3:]
        return done(T_DONE, DONE_ERROR if failed else DONE_FINAL, 0, 0)

    def env_for(self, kind, value):
        if kind == "begin":
            self.transaction += 1
            descriptor = struct.pack("<Q", self.transaction)
            return envchange(8, descriptor, b"")
        if kind in ("commit", "rollback"):
            descriptor = struct.pack("<Q", self.transaction)
            return envchange(9 if kind == "commit" else 10, b"", descriptor)
        if kind == "database":
            return envchange(1, value, self.server.database)
        return b""

    def send_rows(self, stream, result):
        types = [ColumnType(sql_type) for _, sql_type in result.columns]
        textsize = self.session.textsize
        encoded = []
        try:
            # All rows are encoded before the first byte goes out, so that a value that does not convert ends
            # the statement with an error instead of a broken stream.
            for row in result.rows:
                if any(v is None for v in row):
                    bitmap = bytearray((len(row) + 7) // 8)
                    values = b""
                    for position, (value, column) in enumerate(zip(row, types)):
                        if value is None:
                            bitmap[position // 8] |= 1 << (position % 8)
                        else:
                            values += column.value(value, textsize)
                    encoded.append(bytes([T_NBCROW]) + bytes(bitmap) + values)
                else:
                    encoded.append(bytes([T_ROW]) + b"".join(c.value(v, textsize) for v, c in zip(row, types)))
        except (ValueError, TypeError, OverflowError, struct.error) as error:
            raise SqlError(245, f"Conversion failed when converting a value for the result: {error}") from None
        meta = bytes([T_COLMETADATA]) + struct.pack("<H", len(types))
        for (name, _), column in zip(result.columns, types):
            meta += column.meta(name)
        stream.add(meta)
        for index, row in enumerate(encoded):
            if index % 64 == 0 and self.attention.is_set():
                raise Attention()
            stream.add(row)

    def run_rpcs(self, stream, body):
        try:
            self._run_rpcs(stream, body)
        except SqlError as error:
            # A request that cannot be read ends here; the server answers it and keeps the line.
            stream.add(self.error_tokens(error))
            stream.add(done(T_DONEPROC, DONE_ERROR, 0xE0, 0))
        except ValueError:
            raise Dropped() from None

    def _run_rpcs(self, stream, body):
        reader = Reader(body)
        while not reader.done():
            name_length = reader.u16()
            if name_length == 0xFFFF:
                procedure = PROCEDURES.get(reader.u16(), "?")
            else:
                procedure = reader.take(2 * name_length).decode("utf-16-le")
            reader.u16()
            params = []
            while not reader.done() and reader.data[reader.pos] not in (0x80, 0xFF, 0xFE):
                name = reader.b_varchar()
                flags = reader.u8()
                sql_type, value, unicode = read_param_value(reader)
                params.append((name, flags, sql_type, value, unicode))
            more = not reader.done()
            if more:
                reader.u8()
            outputs = []
            failed = self.run_rpc(stream, procedure, params, outputs)
            stream.add(struct.pack("<Bi", T_RETURNSTATUS, 1 if failed else 0))
            for output in outputs:
                stream.add(output)
            stream.add(done(T_DONEPROC, (DONE_MORE if more else 0) | (DONE_ERROR if failed else 0), 0xE0, 0))

    def run_rpc(self, stream, procedure, params, outputs):
        try:
            short = procedure.split(".")[-1].strip("[]").lower()
            if short != "sp_executesql":
                raise SqlError(2812, f"Could not find stored procedure '{procedure}'.")
            if not params or not params[0][4]:
                raise SqlError(214, "Procedure expects parameter '@statement' of type 'ntext/nchar/nvarchar'.")
            statement = params[0][3] or ""
            definitions = ""
            values = params[1:]
            if values and not values[0][0]:
                if not values[0][4]:
                    raise SqlError(214, "Procedure expects parameter '@params' of type 'ntext/nchar/nvarchar'.")
                definitions = values[0][3] or ""
                values = values[1:]
            elif values and values[0][0].lower() == "@params":
                definitions = values[0][3] or ""
                values = values[1:]
            declared = self.parse_definitions(definitions)
            bound = {}
            returned = []
            for position, (name, flags, sql_type, value, unicode) in enumerate(values):
                key = name.lower() if name else (declared[position][0] if position < len(declared) else None)
                match = next((d for d in declared if d[0] == key), None)
                if match is None:
                    raise SqlError(8145, f"{name or '@' + str(position + 1)} is not a parameter for procedure "
                                         "sp_executesql.")
                bound[key] = (tds_engine.convert(value, match[1]), match[1])
                if flags & 0x01:
                    if not match[3]:
                        raise SqlError(8162, f"The formal parameter \"{name}\" was not declared as an OUTPUT "
                                             "parameter, but the actual parameter passed in requested output.")
                    returned.append((position + 2, name, key, match[1]))
            for name, sql_type, has_default, _ in declared:
                if name not in bound:
                    raise SqlError(8178, f"The parameterized query '({definitions}){statement}' expects the "
                                         f"parameter '{name}', which was not supplied.")
        except SqlError as error:
            stream.add(self.error_tokens(error))
            return True
        failed = self.run_batch(stream, statement, bound, in_procedure=True)
        for ordinal, name, key, sql_type in returned:
            column = ColumnType(sql_type)
            value = bound[key][0]
            body = struct.pack("<H", ordinal) + b_varchar(name) + b"\x01" + \
                struct.pack("<IH", column.user_type, 0x0009) + column.info + column.value(value, 2147483647)
            outputs.append(bytes([T_RETURNVALUE]) + body)
        return failed

    @staticmethod
    def parse_definitions(text):
        declared = []
        if not text.strip():
            return declared
        tokens = tds_engine.tokenize(text, True)
        for part in tds_engine.split_commas(tokens):
            if not part or part[0].kind != "variable":
                raise SqlError(102, f"Incorrect syntax near '{part[0].text if part else ','}'.", 15)
            output = any(t.is_word("OUTPUT", "OUT") for t in part[1:])
            rest = [t for t in part[1:] if not t.is_word("OUTPUT", "OUT", "READONLY")]
            has_default = any(t.is_op("=") for t in rest)
            if has_default:
                rest = rest[:next(i for i, t in enumerate(rest) if t.is_op("="))]
            if rest and rest[0].is_word("AS"):
                rest = rest[1:]
            declared.append((part[0].text.lower(), tds_engine.type_text(rest), has_default, output))
        return declared


# ---------------------------------------------------------------------------------------------------------------
# The server

class Server:
    def __init__(self, args):
        self.data = args.data
        self.database = args.database
        self.instance = args.instance
        self.name = args.server_name
        self.logins = dict(login.split(":", 1) for login in args.login)
        self.force_encryption = args.force_encryption
        self.rules = Rules({"fail": args.fail, "hang": args.hang, "drop": args.drop}, args.control)
        self.stopping = threading.Event()
        self.tls_context = None
        if args.cert:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.minimum_version = ssl.TLSVersion.TLSv1_2
            # TDS 7.x speaks at most TLS 1.2; nothing may follow the handshake inside pre-login packets.
            context.maximum_version = ssl.TLSVersion.TLSv1_2
            context.load_cert_chain(args.cert, args.key)
            self.tls_context = context
        self.listener = socket.create_server((args.host, args.port), reuse_port=False)
        self.browser = None
        if args.browser is not None:
            self.browser = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            self.browser.bind((args.host, args.browser))
        self.next_spid = 51

    def serve(self):
        if self.browser is not None:
            threading.Thread(target=self.serve_browser, daemon=True).start()
        while not self.stopping.is_set():
            try:
                sock, _ = self.listener.accept()
            except OSError:
                break
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            client = Client(self, sock, self.next_spid)
            self.next_spid += 1
            threading.Thread(target=client.run, daemon=True).start()

    def serve_browser(self):
        port = self.listener.getsockname()[1]
        while True:
            try:
                data, address = self.browser.recvfrom(4096)
            except OSError:
                return
            if not data:
                continue
            answer = (f"ServerName;{socket.gethostname().upper()};InstanceName;{self.instance};IsClustered;No;"
                      f"Version;{'.'.join(map(str, SERVER_VERSION))}.0;tcp;{port};;")
            if data[0] == 0x04:
                # An unknown instance gets no answer at all, as from the real service.
                asked = data[1:].split(b"\0")[0].decode("latin-1")
                if asked.upper() != self.instance.upper():
                    continue
            elif data[0] not in (0x02, 0x03):
                continue
            raw = answer.encode("latin-1")
            self.browser.sendto(bytes([0x05]) + struct.pack("<H", len(raw)) + raw, address)


def run_sql(args, cipher):
    session = tds_engine.Session(args.data, args.database, odbc_defaults=True)
    if cipher is not None:
        # Lets a test read and write the ERP's enciphered mail passwords the way the ERP itself does.
        session.db.create_function("MAILDECRYPT", 1, cipher.decrypt)
        session.db.create_function("MAILENCRYPT", 1, cipher.encrypt)
    status = 0
    try:
        for result in session.run_batch(args.sql):
            if isinstance(result, SqlError):
                # A failed statement is reported as the server reports it, and the batch goes on.
                print(json.dumps({"error": result.number, "message": result.text}, ensure_ascii=False))
                status = 1
            elif isinstance(result, tds_engine.Info):
                print(json.dumps({"info": result.text}, ensure_ascii=False))
            elif result.columns is not None:
                rows = [[v.hex() if isinstance(v, bytes) else v for v in row] for row in result.rows]
                print(json.dumps({"columns": [c for c, _ in result.columns], "rows": rows}, ensure_ascii=False))
            elif result.count is not None:
                print(json.dumps({"count": result.count}))
    except SqlError as error:
        print(json.dumps({"error": error.number, "message": error.text}, ensure_ascii=False))
        status = 1
    finally:
        session.close()
    return status


def main():
    parser = argparse.ArgumentParser(description="Database stand-in")
    parser.add_argument("--data", required=True)
    parser.add_argument("--customers", type=int, default=0)
    parser.add_argument("--fresh", action="store_true")
    parser.add_argument("--sql")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--browser", type=int)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--force-encryption", action="store_true")
    parser.add_argument("--login", action="append", default=[])
    parser.add_argument("--database", default="quorumledger")
    parser.add_argument("--instance", default="KRVWAWI")
    parser.add_argument("--server-name", default="KRVSQL")
    parser.add_argument("--mail-cipher", metavar="PASSWORD:SALT")
    parser.add_argument("--control")
    parser.add_argument("--fail", action="append", default=[])
    parser.add_argument("--hang", action="append", default=[])
    parser.add_argument("--drop", action="append", default=[])
    args = parser.parse_args()
    cipher = erp_data.MailCipher(*args.mail_cipher.split(":", 1)) if args.mail_cipher else None
    if args.fresh or not erp_data.exists(args.data):
        erp_data.create(args.data, args.customers, cipher=cipher)
    if args.sql is not None:
        return run_sql(args, cipher)
    if not args.login:
        parser.error("at least one --login USER:PASSWORD is needed")
    if bool(args.cert) != bool(args.key):
        parser.error("--cert and --key go together")
    server = Server(args)
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    parent = os.getppid()

    def watch_parent():
        while not server.stopping.wait(0.5):
            if os.getppid() != parent:
                os._exit(0)

    threading.Thread(target=watch_parent, daemon=True).start()
    ready = f"READY tds={server.listener.getsockname()[1]}"
    if server.browser is not None:
        ready += f" browser={server.browser.getsockname()[1]}"
    print(ready, flush=True)
    server.serve()
    return 0


if __name__ == "__main__":
    sys.exit(main())
