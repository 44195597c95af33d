"""A thin ctypes binding of FreeTDS db-lib, so that the database stand-in is checked by the very library the
program speaks through: the same login, the same typed RPC parameters and the same cancel."""

import ctypes
import ctypes.util
import struct

SUCCEED, FAIL, NO_MORE_RESULTS, NO_MORE_ROWS = 1, 0, 2, -2
INT_CONTINUE, INT_CANCEL, INT_TIMEOUT = 1, 2, 3
DBSETHOST, DBSETUSER, DBSETPWD, DBSETAPP, DBSETCHARSET, DBSETDBNAME = 1, 2, 3, 5, 10, 14
DBVERSION_74 = 8
SYBCHAR, SYBVARCHAR, SYBINTN, SYBINT1, SYBINT2, SYBINT4, SYBINT8 = 47, 39, 38, 48, 52, 56, 127
SYBFLT8, SYBREAL, SYBDATETIME, SYBBIT, SYBTEXT, SYBIMAGE, SYBMONEY = 62, 59, 61, 50, 35, 34, 60
SYBBINARY, SYBVARBINARY, SYBNUMERIC, SYBDECIMAL, SYBNVARCHAR, SYBDATETIMN = 45, 37, 108, 106, 103, 111
SYBETIME = 20003

_lib = None
ERR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                               ctypes.c_char_p, ctypes.c_char_p)
MSG_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                               ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int)

messages = []  # (number, severity, text) from the server
errors = []  # (db-lib error number, text)
logging_in = False


@ERR_HANDLER
def _on_error(dbproc, severity, dberr, oserr, text, ostext):
    errors.append((dberr, (text or b"").decode("utf-8", "replace")))
    # A time-out cancels the statement and keeps the connection, as the program does on abort; a login that
    # times out is given up.
    return INT_TIMEOUT if dberr == SYBETIME and not logging_in else INT_CANCEL


@MSG_HANDLER
def _on_message(dbproc, number, state, severity, text, server, procedure, line):
    messages.append((number, severity, (text or b"").decode("utf-8", "replace")))
    return 0


def lib():
    global _lib
    if _lib is None:
        _lib = ctypes.CDLL(ctypes.util.find_library("sybdb") or "libsybdb.so.5")
        for name, restype, argtypes in (
                ("dbinit", ctypes.c_int, []),
                ("dblogin", ctypes.c_void_p, []),
                ("dbsetlname", ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]),
                ("dbsetlversion", ctypes.c_int, [ctypes.c_void_p, ctypes.c_ubyte]),
                ("tdsdbopen", ctypes.c_void_p, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]),
                ("dbloginfree", None, [ctypes.c_void_p]),
                ("dbclose", None, [ctypes.c_void_p]),
                ("dbcmd", ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p]),
                ("dbsqlexec", ctypes.c_int, [ctypes.c_void_p]),
                ("dbresults", ctypes.c_int, [ctypes.c_void_p]),
                ("dbnumcols", ctypes.c_int, [ctypes.c_void_p]),
                ("dbcolname", ctypes.c_char_p, [ctypes.c_void_p, ctypes.c_int]),
                ("dbcoltype", ctypes.c_int, [ctypes.c_void_p, ctypes.c_int]),
                ("dbnextrow", ctypes.c_int, [ctypes.c_void_p]),
                ("dbdata", ctypes.c_void_p, [ctypes.c_void_p, ctypes.c_int]),
                ("dbdatlen", ctypes.c_int, [ctypes.c_void_p, ctypes.c_int]),
                ("dbcount", ctypes.c_int, [ctypes.c_void_p]),
                ("dbrpcinit", ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_short]),
                ("dbrpcparam", ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_ubyte, ctypes.c_int,
                                              ctypes.c_int, ctypes.c_int, ctypes.c_void_p]),
                ("dbrpcsend", ctypes.c_int, [ctypes.c_void_p]),
                ("dbsqlok", ctypes.c_int, [ctypes.c_void_p]),
                ("dbhasretstat", ctypes.c_int, [ctypes.c_void_p]),
                ("dbretstatus", ctypes.c_int, [ctypes.c_void_p]),
                ("dbnumrets", ctypes.c_int, [ctypes.c_void_p]),
                ("dbretname", ctypes.c_char_p, [ctypes.c_void_p, ctypes.c_int]),
                ("dbrettype", ctypes.c_int, [ctypes.c_void_p, ctypes.c_int]),
                ("dbretlen", ctypes.c_int, [ctypes.c_void_p, ctypes.c_int]),
                ("dbretdata", ctypes.c_void_p, [ctypes.c_void_p, ctypes.c_int]),
                ("dbcancel", ctypes.c_int, [ctypes.c_void_p]),
                ("dbsettime", ctypes.c_int, [ctypes.c_int]),
                ("dbsetlogintime", ctypes.c_int, [ctypes.c_int]),
                ("dbdead", ctypes.c_int, [ctypes.c_void_p]),
                ("dberrhandle", ctypes.c_void_p, [ERR_HANDLER]),
                ("dbmsghandle", ctypes.c_void_p, [MSG_HANDLER])):
            function = getattr(_lib, name)
            function.restype = restype
            function.argtypes = argtypes
        if _lib.dbinit() != SUCCEED:
            raise RuntimeError("dbinit failed")
        _lib.dberrhandle(_on_error)
        _lib.dbmsghandle(_on_message)
    return _lib


class DbError(Exception):
    pass


def decode(kind, data):
    if kind in (SYBINT1,):
        return data[0]
    if kind in (SYBINT2, SYBINT4, SYBINT8):
        return int.from_bytes(data, "little", signed=True)
    if kind == SYBBIT:
        return bool(data[0])
    if kind == SYBFLT8:
        return struct.unpack("<d", data)[0]
    if kind == SYBREAL:
        return struct.unpack("<f", data)[0]
    if kind in (SYBCHAR, SYBVARCHAR, SYBTEXT):
        return data.decode("utf-8")
    if kind == SYBDATETIME:
        return struct.unpack("<iI", data)
    if kind in (SYBNUMERIC, SYBDECIMAL):
        precision, scale, sign = data[0], data[1], data[2]
        magnitude = int.from_bytes(data[3:], "big")
        value = magnitude if sign == 0 else -magnitude
        return value if scale == 0 else value / 10 ** scale
    if kind == SYBMONEY:
        high, low = struct.unpack("<iI", data)
        return ((high << 32) | low) / 10000
    return bytes(data)


class Connection:
    """One db-lib connection to a server entry of the freetds.conf that FREETDSCONF names."""

    def __init__(self, server, user, password, database=None, timeout=None, charset="UTF-8"):
        self.lib = lib()
        if timeout:
            self.lib.dbsettime(timeout)
            self.lib.dbsetlogintime(timeout)
        login = self.lib.dblogin()
        self.lib.dbsetlname(login, user.encode(), DBSETUSER)
        self.lib.dbsetlname(login, password.encode(), DBSETPWD)
        self.lib.dbsetlname(login, b"Fenwix peer check", DBSETAPP)
        self.lib.dbsetlname(login, charset.encode(), DBSETCHARSET)
        if database:
            self.lib.dbsetlname(login, database.encode(), DBSETDBNAME)
        self.lib.dbsetlversion(login, DBVERSION_74)
        del messages[:]
        del errors[:]
        global logging_in
        logging_in = True
        try:
            self.proc = self.lib.tdsdbopen(login, server.encode(), 1)
        finally:
            logging_in = False
        self.lib.dbloginfree(login)
        if not self.proc:
            raise DbError(f"cannot connect: {messages} {errors}")

    def close(self):
        if self.proc:
            self.lib.dbclose(self.proc)
            self.proc = None

    def _results(self):
        sets = []
        while True:
            code = self.lib.dbresults(self.proc)
            if code == NO_MORE_RESULTS:
                break
            if code != SUCCEED:
                sets.append(None)
                break
            count = self.lib.dbnumcols(self.proc)
            columns = [(self.lib.dbcolname(self.proc, i).decode("utf-8"), self.lib.dbcoltype(self.proc, i))
                       for i in range(1, count + 1)]
            rows = []
            while count and self.lib.dbnextrow(self.proc) != NO_MORE_ROWS:
                row = []
                for i, (_, kind) in enumerate(columns, 1):
                    pointer = self.lib.dbdata(self.proc, i)
                    length = self.lib.dbdatlen(self.proc, i)
                    if not pointer:
                        row.append(None)
                    else:
                        row.append(decode(kind, ctypes.string_at(pointer, length)))
                rows.append(tuple(row))
            if count:
                sets.append({"columns": columns, "rows": rows})
            else:
                sets.append({"count": self.lib.dbcount(self.proc)})
        return sets

    def execute(self, sql):
        """Runs a batch; gives its result sets. Server messages collect in messages."""
        del messages[:]
        del errors[:]
        self.lib.dbcmd(self.proc, sql.encode("utf-8"))
        if self.lib.dbsqlexec(self.proc) != SUCCEED:
            return [None]
        return self._results()

    def rpc(self, procedure, params):
        """params: (name, type, value) or (name, type, value, True) for an output parameter, with type one of
        the SYB constants; None is NULL. The last entry of the result holds the return status and outputs."""
        del messages[:]
        del errors[:]
        keep = []
        self.lib.dbrpcinit(self.proc, procedure.encode(), 0)
        for name, kind, value, *output in params:
            status = 1 if output and output[0] else 0
            if value is None:
                data, length, maxlen = None, 0, -1
            else:
                if kind in (SYBVARCHAR, SYBCHAR, SYBNVARCHAR, SYBTEXT, 231, 239, 99):
                    raw = value.encode("utf-8")
                elif kind in (SYBVARBINARY, SYBBINARY, SYBIMAGE):
                    raw = bytes(value)
                elif kind == SYBINT4:
                    raw = struct.pack("<i", value)
                elif kind == SYBINT8:
                    raw = struct.pack("<q", value)
                elif kind == SYBBIT:
                    raw = bytes([1 if value else 0])
                elif kind == SYBFLT8:
                    raw = struct.pack("<d", value)
                elif kind == SYBDATETIME:
                    raw = struct.pack("<iI", *value)
                else:
                    raise ValueError(kind)
                buffer = ctypes.create_string_buffer(raw, len(raw) or 1)
                keep.append(buffer)
                data = ctypes.cast(buffer, ctypes.c_void_p)
                length, maxlen = len(raw), -1
            if status and kind in (SYBVARCHAR, SYBCHAR, SYBNVARCHAR, SYBVARBINARY, SYBBINARY, 231):
                maxlen = 8000
            self.lib.dbrpcparam(self.proc, name.encode() if name else None, status, kind, maxlen, length, data)
        if self.lib.dbrpcsend(self.proc) != SUCCEED or self.lib.dbsqlok(self.proc) != SUCCEED:
            return [None]
        sets = self._results()
        status = self.lib.dbretstatus(self.proc) if self.lib.dbhasretstat(self.proc) else None
        outputs = {}
        for i in range(1, self.lib.dbnumrets(self.proc) + 1):
            pointer = self.lib.dbretdata(self.proc, i)
            value = decode(self.lib.dbrettype(self.proc, i), ctypes.string_at(pointer, self.lib.dbretlen(self.proc, i))) \
                if pointer else None
            outputs[self.lib.dbretname(self.proc, i).decode()] = value
        return sets + [{"status": status, **({"outputs": outputs} if outputs else {})}]

    @property
    def dead(self):
        return bool(self.lib.dbdead(self.proc))
