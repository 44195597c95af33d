"""The SQL side of the database stand-in: T-SQL batches run on SQLite with SQL Server's session rules.

A session keeps what SQL Server keeps per connection (SET options, the transaction count, @@IDENTITY, declared
variables) and turns each T-SQL statement into SQLite's dialect token by token. Results come back as Result
objects with SQL Server type names, which the wire layer encodes. Errors are raised as SqlError with SQL Server's
numbers, classes and texts.
"""

import datetime
import re
import sqlite3
import uuid

import erp_data


class SqlError(Exception):
    def __init__(self, number, text, severity=16, state=1, aborts_batch=False):
        super().__init__(text)
        self.number = number
        self.text = text
        self.severity = severity
        self.state = state
        self.aborts_batch = aborts_batch


def syntax_error(near):
    return SqlError(102, f"Incorrect syntax near '{near}'.", 15, aborts_batch=True)


class Result:
    """One statement's outcome: columns (name, SQL type) and rows for a query, else only a row count."""

    def __init__(self, columns=None, rows=None, count=None, messages=(), command="SELECT"):
        self.columns = columns
        self.rows = rows
        self.count = count
        self.messages = list(messages)
        self.command = command


class Info:
    def __init__(self, number, text, severity=0, state=1):
        self.number = number
        self.text = text
        self.severity = severity
        self.state = state


# Options that SQL Server sets for clients that ask for the ODBC defaults at login; db-lib does not ask.
ANSI_OPTIONS = ("QUOTED_IDENTIFIER", "ANSI_NULLS", "ANSI_WARNINGS", "ANSI_PADDING", "ANSI_NULL_DFLT_ON",
                "CONCAT_NULL_YIELDS_NULL")
ON_OFF_OPTIONS = ANSI_OPTIONS + ("ARITHABORT", "NOCOUNT", "XACT_ABORT", "IMPLICIT_TRANSACTIONS",
                                 "NUMERIC_ROUNDABORT", "CURSOR_CLOSE_ON_COMMIT", "FMTONLY", "NOEXEC",
                                 "ARITHIGNORE", "STATISTICS")

# ---------------------------------------------------------------------------------------------------------------
# Tokens

TOKEN = re.compile(r"""
    (?P<space>\s+|--[^\n]*|/\*.*?\*/)
  | (?P<nstring>[Nn]'(?:[^']|'')*')
  | (?P<string>'(?:[^']|'')*')
  | (?P<quoted>"(?:[^"]|"")*")
  | (?P<bracket>\[(?:[^\]]|\]\])*\])
  | (?P<binary>0[xX][0-9a-fA-F]*)
  | (?P<number>(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)
  | (?P<variable>@@?[A-Za-z_#$@][\w#$@]*)
  | (?P<word>[A-Za-z_#][\w#$]*)
  | (?P<op><>|!=|>=|<=|!<|!>|\|\||[-+*/%=<>(),.;~&|^])
  | (?P<bad>['"\[].*)
""", re.VERBOSE | re.DOTALL)


class Tok:
    __slots__ = ("kind", "text", "value", "start", "end")

    def __init__(self, kind, text, value=None, start=0, end=0):
        self.kind = kind
        self.text = text
        self.value = value
        self.start = start
        self.end = end

    @property
    def upper(self):
        return self.text.upper() if self.kind == "word" else None

    def is_word(self, *words):
        return self.kind == "word" and self.text.upper() in words

    def is_op(self, op):
        return self.kind == "op" and self.text == op

    def __repr__(self):
        return f"Tok({self.kind},{self.text!r})"


def tokenize(text, quoted_identifier):
    out = []
    pos = 0
    while pos < len(text):
        match = TOKEN.match(text, pos)
        if not match:
            raise syntax_error(text[pos])
        kind = match.lastgroup
        raw = match.group()
        start = pos
        pos = match.end()
        if kind == "space":
            continue
        if kind == "bad":
            raise SqlError(105, f"Unclosed quotation mark after the character string '{raw[1:]}'.", 15,
                           aborts_batch=True)
        if kind == "nstring":
            out.append(Tok("string", raw, raw[2:-1].replace("''", "'")))
        elif kind == "string":
            out.append(Tok("string", raw, raw[1:-1].replace("''", "'")))
        elif kind == "quoted":
            out.append(Tok("quoted", raw, raw[1:-1].replace('""', '"')))
        elif kind == "bracket":
            out.append(Tok("ident", raw, raw[1:-1].replace("]]", "]")))
        elif kind == "word":
            out.append(Tok("word", raw, raw))
        else:
            out.append(Tok(kind, raw, raw))
        out[-1].start = start
        out[-1].end = pos
    # The option works when the batch is parsed: a SET in the batch changes how the statements after it read.
    for index, tok in enumerate(out):
        if tok.kind == "quoted":
            # db-lib's default: a double-quoted text is a string, which no name position accepts.
            tok.kind = "ident" if quoted_identifier else "dqstring"
        elif (tok.is_word("SET") and index + 2 < len(out) and out[index + 1].is_word("QUOTED_IDENTIFIER",
                                                                                     "ANSI_DEFAULTS")
              and out[index + 2].is_word("ON", "OFF")):
            quoted_identifier = out[index + 2].upper == "ON"
    return out


STATEMENT_STARTS = {"SELECT", "INSERT", "UPDATE", "DELETE", "SET", "BEGIN", "COMMIT", "ROLLBACK", "DECLARE",
                    "PRINT", "USE", "IF", "EXEC", "EXECUTE", "CREATE", "DROP", "ALTER", "TRUNCATE", "SAVE",
                    "WHILE", "RETURN", "WITH", "MERGE", "RAISERROR", "THROW"}


def split_statements(tokens):
    """T-SQL needs no semicolons: a statement also ends where the next one's first keyword stands."""
    statements = []
    current = []
    depth = 0
    kind = None
    update_set_seen = False
    insert_values = False

    def flush():
        nonlocal current, kind, update_set_seen, insert_values
        if current:
            statements.append(current)
        current = []
        kind = None
        update_set_seen = False
        insert_values = False

    for index, tok in enumerate(tokens):
        if tok.is_op("("):
            depth += 1
        elif tok.is_op(")"):
            depth -= 1
        if depth == 0 and tok.is_op(";"):
            flush()
            continue
        if depth == 0 and current and tok.kind == "word" and tok.upper in STATEMENT_STARTS:
            word = tok.upper
            previous = current[-1]
            continuation = False
            if word == "SELECT":
                continuation = (previous.is_word("UNION", "ALL", "EXCEPT", "INTERSECT")
                                or (kind == "INSERT" and not insert_values) or kind == "WITH")
            elif word == "SET" and kind == "UPDATE" and not update_set_seen:
                continuation = True
                update_set_seen = True
            elif word in ("TRAN", "TRANSACTION"):
                continuation = True
            elif kind in ("BEGIN", "COMMIT", "ROLLBACK", "SAVE") and len(current) == 1:
                continuation = word not in ("SELECT", "INSERT", "UPDATE", "DELETE", "SET")
            elif word == "WITH":
                # A table hint, not a common table expression.
                continuation = index + 1 < len(tokens) and tokens[index + 1].is_op("(")
            if not continuation:
                flush()
        if not current:
            kind = tok.upper if tok.kind == "word" else None
        elif kind == "INSERT" and tok.is_word("VALUES", "DEFAULT"):
            insert_values = True
        current.append(tok)
    if depth != 0:
        raise syntax_error(tokens[-1].text if tokens else "")
    flush()
    return statements


# ---------------------------------------------------------------------------------------------------------------
# Values and types

def base_type(sql_type):
    return sql_type.split("(")[0].strip().upper() if sql_type else ""


def type_length(sql_type):
    match = re.search(r"\(\s*(-?\w+)", sql_type or "")
    if not match:
        return None
    return -1 if match.group(1).upper() == "MAX" else int(match.group(1))


def sql_server_type(declared):
    """A declared SQLite column type written back the way SQL Server names it."""
    declared = declared.upper()
    if declared == "INTEGER":
        return "INT"
    return declared.replace("(-1)", "(MAX)")


def parse_datetime(text):
    text = text.strip().replace("T", " ")
    for form in ("%Y-%m-%d %H:%M:%S.%f", "%Y-%m-%d %H:%M:%S", "%Y-%m-%d %H:%M", "%Y-%m-%d", "%Y%m%d",
                 "%d.%m.%Y %H:%M:%S", "%d.%m.%Y"):
        try:
            return datetime.datetime.strptime(text, form)
        except ValueError:
            pass
    raise SqlError(241, "Conversion failed when converting date and/or time from character string.")


def format_datetime(moment):
    return moment.strftime("%Y-%m-%d %H:%M:%S.") + f"{moment.microsecond // 1000:03d}"


def convert(value, sql_type):
    """A value as SQL Server converts it to a declared type (parameters, variables, CAST)."""
    if value is None:
        return None
    base = base_type(sql_type)
    length = type_length(sql_type)
    try:
        if base in ("INT", "BIGINT", "SMALLINT", "TINYINT", "INTEGER"):
            if isinstance(value, str):
                value = value.strip()
                if not re.fullmatch(r"[-+]?\d+", value):
                    raise SqlError(245, f"Conversion failed when converting the varchar value '{value}' to data "
                                        f"type {base.lower()}.")
            return int(value)
        if base == "BIT":
            if isinstance(value, str):
                return 1 if value.strip().lower() in ("1", "true") else 0
            return 1 if value else 0
        if base in ("FLOAT", "REAL"):
            return float(value)
        if base in ("DECIMAL", "NUMERIC", "MONEY", "SMALLMONEY"):
            return float(value) if not isinstance(value, int) else value
        if base in ("DATETIME", "SMALLDATETIME", "DATETIME2", "DATE"):
            if isinstance(value, datetime.datetime):
                return format_datetime(value)
            return format_datetime(parse_datetime(str(value)))
        if base in ("VARCHAR", "NVARCHAR", "CHAR", "NCHAR", "TEXT", "NTEXT", "SYSNAME"):
            if isinstance(value, bytes):
                value = value.decode("cp1252", "replace")
            text = str(value) if not isinstance(value, float) else repr(value)
            if length is None:
                length = 128 if base == "SYSNAME" else 1 if base in ("VARCHAR", "NVARCHAR", "CHAR", "NCHAR") \
                    else -1
            return text if length < 0 else text[:length]
        if base in ("VARBINARY", "BINARY", "IMAGE", "ROWVERSION", "TIMESTAMP"):
            if isinstance(value, int):
                data = value.to_bytes(8, "big", signed=True)
                if length and length > 0:
                    data = data[-length:] if length < 8 else data.rjust(length, b"\0")
                return data
            data = value if isinstance(value, bytes) else str(value).encode("cp1252", "replace")
            if length is None:
                length = 8 if base in ("ROWVERSION", "TIMESTAMP") else 1
            return data if length < 0 else data[:length]
    except (ValueError, OverflowError):
        raise SqlError(245, f"Conversion failed when converting the value '{value}' to data type "
                            f"{base.lower()}.") from None
    return value


def infer_type(values):
    """A column type for an expression that SQLite cannot describe, from the values it produced."""
    kind = None
    longest = 0
    for value in values:
        if value is None:
            continue
        if isinstance(value, bool) or isinstance(value, int):
            big = not -2**31 <= value < 2**31
            kind = "BIGINT" if big or kind == "BIGINT" else (kind if kind in ("FLOAT",) else "INT")
        elif isinstance(value, float):
            kind = "FLOAT"
        elif isinstance(value, bytes):
            kind = "VARBINARY"
            longest = max(longest, len(value))
        else:
            kind = "NVARCHAR"
            longest = max(longest, len(str(value)))
    if kind == "NVARCHAR":
        return "NVARCHAR(MAX)" if longest > 4000 else "NVARCHAR(4000)"
    if kind == "VARBINARY":
        return "VARBINARY(MAX)" if longest > 8000 else "VARBINARY(8000)"
    return kind or "INT"


# ---------------------------------------------------------------------------------------------------------------
# Functions that T-SQL has and SQLite lacks

def _dateadd(part, number, moment):
    if moment is None or number is None:
        return None
    base = parse_datetime(moment) if isinstance(moment, str) else moment
    part = part.lower()
    number = int(number)
    if part in ("year", "yy", "yyyy", "month", "mm", "m", "quarter", "qq", "q"):
        months = number * (12 if part.startswith("y") else 3 if part.startswith("q") else 1)
        month = base.month - 1 + months
        year = base.year + month // 12
        month = month % 12 + 1
        day = min(base.day, [31, 29 if year % 4 == 0 and (year % 100 or year % 400 == 0) else 28, 31, 30, 31, 30,
                             31, 31, 30, 31, 30, 31][month - 1])
        return format_datetime(base.replace(year=year, month=month, day=day))
    units = {"day": "days", "dd": "days", "d": "days", "week": "weeks", "wk": "weeks", "ww": "weeks",
             "hour": "hours", "hh": "hours", "minute": "minutes", "mi": "minutes", "n": "minutes",
             "second": "seconds", "ss": "seconds", "s": "seconds", "millisecond": "milliseconds",
             "ms": "milliseconds"}
    if part not in units:
        raise SqlError(155, f"'{part}' is not a recognized dateadd option.", 15)
    return format_datetime(base + datetime.timedelta(**{units[part]: number}))


def _datediff(part, start, end):
    if start is None or end is None:
        return None
    a = parse_datetime(start) if isinstance(start, str) else start
    b = parse_datetime(end) if isinstance(end, str) else end
    part = part.lower()
    if part in ("year", "yy", "yyyy"):
        return b.year - a.year
    if part in ("month", "mm", "m"):
        return (b.year - a.year) * 12 + b.month - a.month
    if part in ("day", "dd", "d"):
        return (b.date() - a.date()).days
    seconds = {"hour": 3600, "hh": 3600, "minute": 60, "mi": 60, "n": 60, "second": 1, "ss": 1, "s": 1}
    if part in seconds:
        scale = seconds[part]
        return int(a.replace(microsecond=0).timestamp() // scale * -1 + b.replace(microsecond=0).timestamp()
                   // scale)
    raise SqlError(155, f"'{part}' is not a recognized datediff option.", 15)


def _datepart(part, moment):
    if moment is None:
        return None
    value = parse_datetime(moment) if isinstance(moment, str) else moment
    names = {"year": "year", "yy": "year", "yyyy": "year", "month": "month", "mm": "month", "m": "month",
             "day": "day", "dd": "day", "d": "day", "hour": "hour", "hh": "hour", "minute": "minute",
             "mi": "minute", "second": "second", "ss": "second"}
    if part.lower() not in names:
        raise SqlError(155, f"'{part}' is not a recognized datepart option.", 15)
    return getattr(value, names[part.lower()])


def _charindex(needle, haystack, start=1):
    if needle is None or haystack is None:
        return None
    return str(haystack).lower().find(str(needle).lower(), max(int(start or 1), 1) - 1) + 1


def _binary(value, length):
    return convert(value, f"VARBINARY({int(length)})" if length else "VARBINARY(MAX)")


def _datalength(value):
    if value is None:
        return None
    if isinstance(value, bytes):
        return len(value)
    if isinstance(value, int):
        return 4 if -2**31 <= value < 2**31 else 8
    if isinstance(value, float):
        return 8
    return len(str(value))


FUNCTIONS = {
    "tsql_getdate": (0, lambda: format_datetime(datetime.datetime.now())),
    "tsql_getutcdate": (0, lambda: format_datetime(datetime.datetime.utcnow())),
    "tsql_newid": (0, lambda: str(uuid.uuid4()).upper()),
    "tsql_len": (1, lambda v: None if v is None else len(str(v).rstrip(" "))),
    "tsql_datalength": (1, _datalength),
    "tsql_left": (2, lambda v, n: None if v is None or n is None else str(v)[:max(int(n), 0)]),
    "tsql_right": (2, lambda v, n: None if v is None or n is None else (str(v)[-int(n):] if int(n) > 0 else "")),
    "tsql_charindex": (-1, _charindex),
    "tsql_dateadd": (3, _dateadd),
    "tsql_datediff": (3, _datediff),
    "tsql_datepart": (2, _datepart),
    "tsql_binary": (2, _binary),
    "tsql_space": (1, lambda n: None if n is None else " " * int(n)),
    "tsql_replicate": (2, lambda v, n: None if v is None or n is None else str(v) * int(n)),
}

RENAMED_FUNCTIONS = {"ISNULL": "IFNULL", "LEN": "tsql_len", "DATALENGTH": "tsql_datalength",
                     "LEFT": "tsql_left", "RIGHT": "tsql_right", "CHARINDEX": "tsql_charindex",
                     "NEWID": "tsql_newid", "GETDATE": "tsql_getdate", "SYSDATETIME": "tsql_getdate",
                     "GETUTCDATE": "tsql_getutcdate", "SYSUTCDATETIME": "tsql_getutcdate",
                     "SPACE": "tsql_space", "REPLICATE": "tsql_replicate", "SUBSTRING": "substr"}
DATEPART_FUNCTIONS = {"DATEADD": "tsql_dateadd", "DATEDIFF": "tsql_datediff", "DATEPART": "tsql_datepart"}
PART_FUNCTIONS = {"YEAR": "year", "MONTH": "month", "DAY": "day"}
TYPE_OF_FUNCTION = {"COUNT": "INT", "COUNT_BIG": "BIGINT", "LEN": "INT", "DATALENGTH": "INT", "CHARINDEX": "INT",
                    "GETDATE": "DATETIME", "SYSDATETIME": "DATETIME", "GETUTCDATE": "DATETIME",
                    "DATEADD": "DATETIME", "DATEDIFF": "INT", "DATEPART": "INT", "YEAR": "INT", "MONTH": "INT",
                    "DAY": "INT", "NEWID": "NVARCHAR(36)", "SCOPE_IDENTITY": "NUMERIC(38,0)",
                    "IDENT_CURRENT": "NUMERIC(38,0)"}
SAME_TYPE_FUNCTIONS = {"MAX", "MIN", "SUM", "AVG", "ISNULL", "COALESCE", "ABS", "UPPER", "LOWER", "LTRIM",
                       "RTRIM", "TRIM", "SUBSTRING", "LEFT", "RIGHT", "REPLACE"}
GLOBAL_TYPES = {"@@IDENTITY": "NUMERIC(38,0)", "@@ROWCOUNT": "INT", "@@TRANCOUNT": "INT", "@@SPID": "SMALLINT",
                "@@DBTS": "VARBINARY(8)", "@@VERSION": "NVARCHAR(300)", "@@SERVERNAME": "NVARCHAR(128)",
                "@@ERROR": "INT", "@@TEXTSIZE": "INT", "@@OPTIONS": "INT", "@@LANGUAGE": "NVARCHAR(128)"}
SQLITE_TYPES = {"INT": "INTEGER", "BIGINT": "INTEGER", "SMALLINT": "INTEGER", "TINYINT": "INTEGER",
                "BIT": "INTEGER", "FLOAT": "REAL", "REAL": "REAL", "DECIMAL": "NUMERIC", "NUMERIC": "NUMERIC",
                "MONEY": "NUMERIC", "SMALLMONEY": "NUMERIC", "DATETIME": "TEXT", "SMALLDATETIME": "TEXT",
                "DATETIME2": "TEXT", "DATE": "TEXT", "VARCHAR": "TEXT", "NVARCHAR": "TEXT", "CHAR": "TEXT",
                "NCHAR": "TEXT", "TEXT": "TEXT", "NTEXT": "TEXT", "SYSNAME": "TEXT",
                "UNIQUEIDENTIFIER": "TEXT"}


def type_text(tokens):
    """A type name with its length or precision, from tokens such as NVARCHAR ( 50 )."""
    if not tokens or tokens[0].kind not in ("word", "ident"):
        raise syntax_error(tokens[0].text if tokens else ")")
    name = tokens[0].value.upper()
    if len(tokens) > 1:
        inner = "".join(t.text for t in tokens[2:-1])
        return f"{name}({inner.upper()})"
    return name


def find_close(tokens, open_index):
    depth = 0
    for index in range(open_index, len(tokens)):
        if tokens[index].is_op("("):
            depth += 1
        elif tokens[index].is_op(")"):
            depth -= 1
            if depth == 0:
                return index
    raise syntax_error(tokens[open_index].text)


def split_commas(tokens):
    parts, current, depth = [], [], 0
    for tok in tokens:
        if tok.is_op("("):
            depth += 1
        elif tok.is_op(")"):
            depth -= 1
        if depth == 0 and tok.is_op(","):
            parts.append(current)
            current = []
        else:
            current.append(tok)
    parts.append(current)
    return parts


def quote(name):
    return '"' + name.replace('"', '""') + '"'


def sql_literal(value):
    return "'" + value.replace("'", "''") + "'"


# ---------------------------------------------------------------------------------------------------------------
# The session

class Session:
    SERVER_NAME = "KRVSQL"
    VERSION_TEXT = ("Microsoft SQL Server 2019 (RTM-CU22) (KB5027702) - 15.0.4322.2 (X64)\n"
                    "\tStandard Edition (64-bit) on Windows Server 2019 Standard 10.0 <X64> (Build 17763: )\n")

    def __init__(self, folder, database, spid=51, odbc_defaults=False):
        self.folder = folder
        self.database = database
        self.spid = spid
        self.db = erp_data.connect(folder)
        for name, (count, function) in FUNCTIONS.items():
            self.db.create_function(name, count, function, deterministic=name not in ("tsql_getdate",
                                                                                      "tsql_newid"))
        self.catalog = self._read_catalog()
        self.view_types = {}
        self.warnings_function = 1
        self.identity = None
        self.trancount = 0
        self.rowcount = 0
        self.last_error = 0
        self.reset(odbc_defaults)

    def reset(self, odbc_defaults=None):
        if odbc_defaults is not None:
            self.odbc_defaults = odbc_defaults
        if self.trancount:
            self.db.execute("ROLLBACK")
            self.trancount = 0
        self.options = {name: False for name in ON_OFF_OPTIONS}
        self.options["ARITHABORT"] = False
        if self.odbc_defaults:
            for name in ANSI_OPTIONS:
                self.options[name] = True
            self.textsize = 2147483647
        else:
            # A DB-Library client gets the server's defaults, and texts are cut at 4096 bytes unless it asks.
            self.textsize = 4096
        self.variables = {}

    def close(self):
        try:
            if self.trancount:
                self.db.execute("ROLLBACK")
        finally:
            self.db.close()

    def _read_catalog(self):
        catalog = {}
        for schema in erp_data.SCHEMAS:
            names = [row[0] for row in self.db.execute(
                f'SELECT name FROM "{schema}".sqlite_master WHERE type = \'table\' AND name NOT LIKE \'sqlite_%\'')]
            for name in names:
                columns = []
                for cid, column, decl, notnull, default, pk in self.db.execute(
                        f'PRAGMA "{schema}".table_info({quote(name)})'):
                    decl = (decl or "").upper()
                    identity = decl == "INTEGER" and pk == 1
                    columns.append((column, sql_server_type(decl), identity))
                catalog[(schema.lower(), name.lower())] = (schema, name, columns)
        return catalog

    # -- batches ------------------------------------------------------------------------------------------------

    def run_batch(self, text, parameters=None, on_statement=None):
        """Runs a batch; yields a Result, Info or SqlError per statement. A batch that does not compile raises.
        parameters maps lower-case names to (value, type). on_statement(text) runs before each statement and
        may raise."""
        scope = {"identity": None}
        # The caller's own dict: output parameters read their values back from it.
        names = parameters if parameters is not None else {}
        statements = split_statements(tokenize(text, self.options["QUOTED_IDENTIFIER"]))
        # The whole batch is compiled first: a syntax error runs none of it.
        prepared = [self._prepare(statement, names) for statement in statements]
        for statement, (handler, data) in zip(statements, prepared):
            try:
                if on_statement:
                    on_statement(text[statement[0].start:statement[-1].end])
                result = handler(data, names, scope)
            except SqlError as error:
                # A failed statement is reported and the batch goes on, unless the error ends the batch.
                self.last_error = error.number
                yield error
                if error.aborts_batch:
                    return
                continue
            self.last_error = 0
            if result is not None:
                yield result

    def _prepare(self, tokens, names):
        first = tokens[0]
        word = first.upper
        if word == "SET":
            return self._prepare_set(tokens, names)
        if word in ("BEGIN", "COMMIT", "ROLLBACK", "SAVE"):
            return self._prepare_transaction(tokens)
        if word == "DECLARE":
            return self._prepare_declare(tokens, names)
        if word == "USE":
            return self._run_use, tokens
        if word == "PRINT":
            return self._run_print, self._translate(tokens[1:], names, select=False)
        if word in ("EXEC", "EXECUTE", "IF", "WHILE", "MERGE", "RAISERROR", "THROW", "RETURN"):
            raise SqlError(50000, f"The database stand-in does not run {word} statements.", 16,
                           aborts_batch=True)
        self._check_writes(tokens)
        return self._run_sql, (tokens, self._translate(tokens, names, select=word in ("SELECT", "WITH")))

    # -- SET, DECLARE, transactions -----------------------------------------------------------------------------

    def _prepare_set(self, tokens, names):
        if len(tokens) > 1 and tokens[1].kind == "variable":
            name = tokens[1].text.lower()
            if name not in names:
                raise SqlError(137, f'Must declare the scalar variable "{tokens[1].text}".', 15,
                               aborts_batch=True)
            if len(tokens) < 4 or not tokens[2].is_op("="):
                raise syntax_error(tokens[-1].text)
            return self._run_assign, (name, self._translate(tokens[3:], names, select=False))
        options = []
        index = 1
        while index < len(tokens) and tokens[index].kind == "word":
            options.append(tokens[index].upper)
            index += 1
            if index < len(tokens) and tokens[index].is_op(","):
                index += 1
        value = tokens[index] if index < len(tokens) else None
        if not options:
            raise syntax_error(tokens[-1].text)
        if options[0] == "TEXTSIZE":
            if value is None or value.kind != "number":
                raise syntax_error(tokens[-1].text)
            return self._run_textsize, int(value.text)
        if options[0] == "TRANSACTION" or options[0] in ("LOCK_TIMEOUT", "DATEFIRST", "DEADLOCK_PRIORITY",
                                                          "ROWCOUNT"):
            return self._run_nothing, None
        if options[0] in ("DATEFORMAT", "LANGUAGE"):
            return self._run_nothing, None
        if options[-1] in ("ON", "OFF") and value is None:
            on = options.pop() == "ON"
        elif value is not None and value.is_word("ON", "OFF"):
            on = value.upper == "ON"
        else:
            raise syntax_error(tokens[-1].text)
        for option in options:
            if option == "ANSI_DEFAULTS":
                continue
            if option not in ON_OFF_OPTIONS:
                raise SqlError(195, f"'{option}' is not a recognized SET option.", 15, aborts_batch=True)
        return self._run_set_options, (options, on)

    def _run_set_options(self, data, names, scope):
        options, on = data
        for option in options:
            if option == "ANSI_DEFAULTS":
                for name in ANSI_OPTIONS:
                    self.options[name] = on
            else:
                self.options[option] = on
        return None

    def _run_textsize(self, size, names, scope):
        self.textsize = 2147483647 if size <= 0 else size
        return None

    def _run_nothing(self, data, names, scope):
        return None

    def _prepare_declare(self, tokens, names):
        declarations = []
        for part in split_commas(tokens[1:]):
            if not part or part[0].kind != "variable":
                raise syntax_error(part[0].text if part else ",")
            name = part[0].text.lower()
            rest = part[1:]
            if rest and rest[0].is_word("AS"):
                rest = rest[1:]
            init = None
            for i, tok in enumerate(rest):
                if tok.is_op("="):
                    init = rest[i + 1:]
                    rest = rest[:i]
                    break
            sql_type = type_text(rest)
            names[name] = (None, sql_type)
            declarations.append((name, sql_type, self._translate(init, names, select=False) if init else None))
        return self._run_declare, declarations

    def _run_declare(self, declarations, names, scope):
        for name, sql_type, init in declarations:
            value = None
            if init:
                value = self._scalar(init, names, scope)
            names[name] = (convert(value, sql_type), sql_type)
        return None

    def _run_assign(self, data, names, scope):
        name, expression = data
        names[name] = (convert(self._scalar(expression, names, scope), names[name][1]), names[name][1])
        return None

    def _scalar(self, translated, names, scope):
        sql, _ = translated
        row = self._execute(f"SELECT {sql}", names, scope).fetchone()
        return row[0] if row else None

    def _prepare_transaction(self, tokens):
        word = tokens[0].upper
        if word == "BEGIN":
            if len(tokens) < 2 or not tokens[1].is_word("TRAN", "TRANSACTION"):
                raise SqlError(50000, "The database stand-in runs no BEGIN ... END blocks.", 16, aborts_batch=True)
        return self._run_transaction, word

    def _run_transaction(self, word, names, scope):
        if word == "BEGIN":
            if self.trancount == 0:
                self.db.execute("BEGIN")
            self.trancount += 1
            return Result(count=None, messages=[("begin", self.trancount)])
        if word == "SAVE":
            if self.trancount == 0:
                raise SqlError(628, "Cannot issue SAVE TRANSACTION when there is no active transaction.")
            return None
        if word == "COMMIT":
            if self.trancount == 0:
                raise SqlError(3902, "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.")
            self.trancount -= 1
            if self.trancount == 0:
                self._commit()
                return Result(count=None, messages=[("commit", 0)])
            return None
        if self.trancount == 0:
            raise SqlError(3903, "The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.")
        self.trancount = 0
        self.db.execute("ROLLBACK")
        return Result(count=None, messages=[("rollback", 0)])

    def _commit(self):
        try:
            self.db.execute("COMMIT")
        except sqlite3.OperationalError as error:
            raise self._map_error(error, "") from None

    def _run_use(self, tokens, names, scope):
        if len(tokens) != 2:
            raise syntax_error(tokens[-1].text)
        name = tokens[1].value
        if name.lower() != self.database.lower() and name.lower() != "master":
            raise SqlError(911, f"Database '{name}' does not exist. Make sure that the name is entered "
                                "correctly.")
        return Result(count=None, messages=[("database", name)])

    def _run_print(self, translated, names, scope):
        value = self._scalar(translated, names, scope)
        return Info(0, "" if value is None else str(value))

    # -- translation ------------------------------------------------------------------------------------------

    def _check_writes(self, tokens):
        """What SQL Server refuses in INSERT and UPDATE before it touches a row."""
        word = tokens[0].upper
        if word not in ("INSERT", "UPDATE"):
            return
        index = 1
        if word == "INSERT" and index < len(tokens) and tokens[index].is_word("INTO"):
            index += 1
        name_parts = []
        while index < len(tokens) and tokens[index].kind in ("ident", "word", "dqstring"):
            name_parts.append(tokens[index])
            index += 1
            if index < len(tokens) and tokens[index].is_op("."):
                index += 1
            else:
                break
        table = self._find_table(name_parts)
        if table is None:
            return
        schema, name, columns = table
        kinds = {c.lower(): (t, identity) for c, t, identity in columns}
        targets = []
        if word == "INSERT" and index < len(tokens) and tokens[index].is_op("("):
            close = find_close(tokens, index)
            for part in split_commas(tokens[index + 1:close]):
                if part:
                    targets.append(part[-1].value)
        elif word == "UPDATE":
            for i, tok in enumerate(tokens):
                if tok.is_word("SET"):
                    end = next((j for j in range(i + 1, len(tokens)) if tokens[j].is_word("WHERE", "FROM")),
                               len(tokens))
                    for part in split_commas(tokens[i + 1:end]):
                        eq = next((k for k, t in enumerate(part) if t.is_op("=")), None)
                        if eq:
                            targets.append(part[eq - 1].value)
                    break
        for target in targets:
            sql_type, identity = kinds.get(str(target).lower(), ("", False))
            if sql_type in ("ROWVERSION", "TIMESTAMP"):
                if word == "UPDATE":
                    raise SqlError(272, "Cannot update a timestamp column.")
                raise SqlError(273, "Cannot insert an explicit value into a timestamp column. Use INSERT with a "
                                    "column list to exclude the timestamp column, or insert a DEFAULT into the "
                                    "timestamp column.")
            if identity and word == "INSERT":
                raise SqlError(544, f"Cannot insert explicit value for identity column in table '{name}' when "
                                    "IDENTITY_INSERT is set to OFF.")
            if identity and word == "UPDATE":
                raise SqlError(8102, f"Cannot update identity column '{target}'.")

    def _find_table(self, parts):
        values = [str(p.value) for p in parts if p.kind in ("ident", "word")]
        if len(values) == 1:
            for schema in ("dbo", "report"):
                if (schema, values[0].lower()) in self.catalog:
                    return self.catalog[(schema, values[0].lower())]
            return None
        if len(values) >= 2:
            return self.catalog.get((values[-2].lower(), values[-1].lower()))
        return None

    def _translate(self, tokens, names, select):
        """SQLite text for T-SQL tokens, and the SQL Server types that the select list gives away."""
        out = []
        limits = []  # per parenthesis depth: (depth, limit text) waiting for the end of that SELECT
        depth = 0
        i = 0
        assigning = False  # within UPDATE ... SET, where "= NULL" stores NULL
        tables = self._tables_of(tokens)
        hints = self._select_hints(tokens, names) if select else None
        while i < len(tokens):
            tok = tokens[i]
            nxt = tokens[i + 1] if i + 1 < len(tokens) else None
            if tok.kind == "dqstring":
                if (nxt is not None and nxt.is_op(".")) or (out and out[-1].upper() in (
                        "FROM", "JOIN", "INTO", "UPDATE", ".", "TABLE")):
                    raise syntax_error(tok.value)
                out.append(sql_literal(tok.value))
            elif tok.kind == "ident":
                out.append(quote(tok.value))
            elif tok.kind == "string":
                out.append(sql_literal(tok.value))
            elif tok.kind == "binary":
                digits = tok.text[2:]
                out.append("X'" + ("0" * (len(digits) % 2)) + digits + "'")
            elif tok.kind == "variable":
                name = tok.text.lower()
                if name.startswith("@@"):
                    if name.upper() not in GLOBAL_TYPES:
                        raise SqlError(137, f'Must declare the scalar variable "{tok.text}".', 15,
                                       aborts_batch=True)
                    out.append("@__" + name[2:])
                elif name not in names:
                    raise SqlError(137, f'Must declare the scalar variable "{tok.text}".', 15, aborts_batch=True)
                else:
                    out.append("@" + name[1:])
            elif tok.kind == "op":
                if tok.text == "(":
                    depth += 1
                elif tok.text == ")":
                    while limits and limits[-1][0] == depth:
                        out.append(limits.pop()[1])
                    depth -= 1
                if tok.text == "+" and i > 0 and nxt is not None and (
                        self._is_text(tokens[i - 1], names, tables) or self._is_text(nxt, names, tables)):
                    # T-SQL joins texts with +.
                    out.append("||")
                else:
                    out.append({"!=": "<>", "!<": ">=", "!>": "<="}.get(tok.text, tok.text))
            elif tok.kind == "word":
                word = tok.upper
                if word == "SET":
                    assigning = True
                elif word in ("WHERE", "FROM", "OUTPUT"):
                    assigning = False
                if word == "SELECT" and nxt is not None:
                    j = i + 1
                    if tokens[j].is_word("DISTINCT", "ALL"):
                        j += 1
                    if j < len(tokens) and tokens[j].is_word("TOP"):
                        out.append("SELECT")
                        if tokens[j - 1] is not tok:
                            out.append(tokens[j - 1].upper)
                        k = j + 1
                        if k < len(tokens) and tokens[k].is_op("("):
                            close = find_close(tokens, k)
                            inner, _ = self._translate(tokens[k + 1:close], names, select=False)
                            k = close + 1
                        elif k < len(tokens) and tokens[k].kind in ("number", "variable"):
                            inner, _ = self._translate(tokens[k:k + 1], names, select=False)
                            k += 1
                        else:
                            raise syntax_error("TOP")
                        if k < len(tokens) and tokens[k].is_word("PERCENT"):
                            raise SqlError(50000, "The database stand-in runs no TOP ... PERCENT.", 16,
                                           aborts_batch=True)
                        limits.append((depth, f" LIMIT {inner}"))
                        i = k
                        continue
                    out.append("SELECT")
                elif word == "OFFSET":
                    # OFFSET n ROWS [FETCH NEXT m ROWS ONLY] -> LIMIT m OFFSET n
                    j = i + 1
                    end = next((k for k in range(j, len(tokens)) if tokens[k].is_word("ROW", "ROWS")), None)
                    if end is None:
                        raise syntax_error("OFFSET")
                    offset, _ = self._translate(tokens[j:end], names, select=False)
                    k = end + 1
                    limit = "-1"
                    if k < len(tokens) and tokens[k].is_word("FETCH"):
                        if k + 1 >= len(tokens) or not tokens[k + 1].is_word("NEXT", "FIRST"):
                            raise syntax_error("FETCH")
                        stop = next((m for m in range(k + 2, len(tokens)) if tokens[m].is_word("ROW", "ROWS")),
                                    None)
                        if stop is None or stop + 1 >= len(tokens) or not tokens[stop + 1].is_word("ONLY"):
                            raise syntax_error("FETCH")
                        limit, _ = self._translate(tokens[k + 2:stop], names, select=False)
                        k = stop + 2
                    out.append(f"LIMIT {limit} OFFSET {offset}")
                    i = k
                    continue
                elif word == "WITH" and nxt is not None and nxt.is_op("(") and out and not out[-1].upper() in (
                        "AS",):
                    # Table hints such as WITH (NOLOCK) change locking, which SQLite has no say in.
                    i = find_close(tokens, i + 1) + 1
                    continue
                elif word in ("NOLOCK",):
                    out.append(tok.text)
                elif word in ("CAST", "TRY_CAST") and nxt is not None and nxt.is_op("("):
                    close = find_close(tokens, i + 1)
                    inner = tokens[i + 2:close]
                    as_at = max((k for k, t in enumerate(inner) if t.is_word("AS")), default=None)
                    if as_at is None:
                        raise syntax_error(")")
                    expression, _ = self._translate(inner[:as_at], names, select=False)
                    out.append(self._cast(expression, type_text(inner[as_at + 1:])))
                    i = close + 1
                    continue
                elif word in ("CONVERT", "TRY_CONVERT") and nxt is not None and nxt.is_op("("):
                    close = find_close(tokens, i + 1)
                    parts = split_commas(tokens[i + 2:close])
                    if len(parts) < 2:
                        raise syntax_error(")")
                    expression, _ = self._translate(parts[1], names, select=False)
                    out.append(self._cast(expression, type_text(parts[0])))
                    i = close + 1
                    continue
                elif word in DATEPART_FUNCTIONS and nxt is not None and nxt.is_op("("):
                    close = find_close(tokens, i + 1)
                    parts = split_commas(tokens[i + 2:close])
                    args = [sql_literal(parts[0][0].text)] + [self._translate(p, names, select=False)[0]
                                                              for p in parts[1:]]
                    out.append(f"{DATEPART_FUNCTIONS[word]}({', '.join(args)})")
                    i = close + 1
                    continue
                elif word in PART_FUNCTIONS and nxt is not None and nxt.is_op("("):
                    out.append(f"tsql_datepart('{PART_FUNCTIONS[word]}', ")
                    i += 2
                    depth += 1
                    continue
                elif word == "SCOPE_IDENTITY" and nxt is not None and nxt.is_op("("):
                    close = find_close(tokens, i + 1)
                    out.append("@__scope_identity")
                    i = close + 1
                    continue
                elif word in RENAMED_FUNCTIONS and nxt is not None and nxt.is_op("("):
                    out.append(RENAMED_FUNCTIONS[word])
                elif word == "CURRENT_TIMESTAMP":
                    out.append("tsql_getdate()")
                elif word == "NULL" and out and out[-1] in ("=", "<>") and not self.options["ANSI_NULLS"] \
                        and not assigning:
                    # Without ANSI_NULLS a comparison with NULL is true for NULL values.
                    out[-1] = "IS" if out[-1] == "=" else "IS NOT"
                    out.append("NULL")
                else:
                    out.append(tok.text)
            else:
                out.append(tok.text)
            i += 1
        while limits:
            out.append(limits.pop()[1])
        text = ""
        for piece in out:
            if text and not (piece in (".", ",", ")") or text.endswith((".", "("))):
                text += " "
            text += piece
        return text, hints

    def _is_text(self, tok, names, tables):
        if tok.kind == "string":
            return True
        if tok.kind == "variable":
            sql_type = names.get(tok.text.lower(), (None, None))[1]
        elif tok.kind in ("ident", "word"):
            sql_type = self._column_type(str(tok.value), tables)
        else:
            return False
        return base_type(sql_type) in ("VARCHAR", "NVARCHAR", "CHAR", "NCHAR", "TEXT", "NTEXT", "SYSNAME")

    @staticmethod
    def _cast(expression, sql_type):
        base = base_type(sql_type)
        if base in ("VARBINARY", "BINARY", "ROWVERSION", "TIMESTAMP"):
            length = type_length(sql_type)
            return f"tsql_binary({expression}, {0 if length in (None, -1) else length})"
        if base in ("VARCHAR", "NVARCHAR", "CHAR", "NCHAR"):
            length = type_length(sql_type)
            if length is None:
                length = 30
            text = f"CAST({expression} AS TEXT)"
            return text if length < 0 else f"substr({text}, 1, {length})"
        return f"CAST({expression} AS {SQLITE_TYPES.get(base, 'NUMERIC')})"

    def _select_hints(self, tokens, names):
        """Types for select-list items whose type SQLite cannot tell: counts, casts, identities, aggregates."""
        if not tokens or not tokens[0].is_word("SELECT"):
            return None
        j = 1
        if j < len(tokens) and tokens[j].is_word("DISTINCT", "ALL"):
            j += 1
        if j < len(tokens) and tokens[j].is_word("TOP"):
            if j + 1 < len(tokens) and tokens[j + 1].is_op("("):
                j = find_close(tokens, j + 1) + 1
            else:
                j += 2
        depth = 0
        end = len(tokens)
        for k in range(j, len(tokens)):
            if tokens[k].is_op("("):
                depth += 1
            elif tokens[k].is_op(")"):
                depth -= 1
            elif depth == 0 and tokens[k].is_word("FROM", "WHERE", "GROUP", "ORDER", "UNION", "INTO"):
                end = k
                break
        tables = self._tables_of(tokens)
        hints = []
        for item in split_commas(tokens[j:end]):
            star = bool(item) and item[-1].is_op("*") and (len(item) == 1 or item[-2].is_op("."))
            hints.append("*" if star else (self._item_type(item, names, tables), self._unnamed(item)))
        return hints

    @staticmethod
    def _unnamed(item):
        """SQL Server gives an expression without an alias no column name; a column keeps its own."""
        if not item:
            return True
        if all(t.kind in ("ident", "word") if k % 2 == 0 else t.is_op(".") for k, t in enumerate(item)):
            return False
        if len(item) >= 2 and item[-1].kind in ("ident", "word", "string") and (
                item[-2].is_word("AS") or item[-2].kind in ("ident", "word", "number", "string", "variable")
                or item[-2].is_op(")")):
            return False
        return True

    def _tables_of(self, tokens):
        tables = []
        for k, tok in enumerate(tokens):
            if tok.is_word("FROM", "JOIN", "UPDATE", "INTO"):
                parts = []
                m = k + 1
                while m < len(tokens) and tokens[m].kind in ("ident", "word"):
                    parts.append(tokens[m])
                    if m + 1 < len(tokens) and tokens[m + 1].is_op("."):
                        m += 2
                    else:
                        break
                table = self._find_table(parts)
                if table:
                    tables.append(table)
        return tables

    def _column_type(self, name, tables):
        for schema, table, columns in tables:
            for column, sql_type, identity in columns:
                if column.lower() == name.lower():
                    return sql_type
        return None

    def _item_type(self, item, names, tables):
        if not item:
            return None
        if len(item) >= 2 and item[-2].is_word("AS"):
            item = item[:-2]
        first = item[0]
        if first.kind == "variable":
            if first.text.upper() in GLOBAL_TYPES:
                return GLOBAL_TYPES[first.text.upper()]
            return names.get(first.text.lower(), (None, None))[1]
        if first.kind == "number" and len(item) <= 2:
            return "INT" if "." not in first.text and "e" not in first.text.lower() else "NUMERIC(18,4)"
        if first.kind == "string" and len(item) <= 2:
            length = max(len(first.value), 1)
            return f"NVARCHAR({length})" if first.text[:1] in "Nn" else f"VARCHAR({length})"
        if first.kind == "word" and len(item) > 1 and item[1].is_op("("):
            word = first.upper
            close = find_close(item, 1)
            inner = item[2:close]
            if word in ("CAST", "TRY_CAST"):
                as_at = max((k for k, t in enumerate(inner) if t.is_word("AS")), default=None)
                return type_text(inner[as_at + 1:]) if as_at is not None else None
            if word in ("CONVERT", "TRY_CONVERT"):
                parts = split_commas(inner)
                return type_text(parts[0]) if parts and parts[0] else None
            if word in TYPE_OF_FUNCTION:
                return TYPE_OF_FUNCTION[word]
            if word in SAME_TYPE_FUNCTIONS and inner:
                argument = split_commas(inner)[0]
                if word in ("ISNULL", "COALESCE") or len(argument) != 1:
                    return self._item_type(argument, names, tables)
                return self._item_type(argument, names, tables)
            return None
        if first.kind in ("ident", "word"):
            return self._column_type(str(item[-1].value), tables) if item[-1].kind in ("ident", "word") \
                else None
        return None

    # -- running SQL -------------------------------------------------------------------------------------------

    def _bindings(self, names, scope):
        values = {name[1:]: value for name, (value, _) in names.items()}
        values.update({
            "__identity": self.identity, "__scope_identity": scope["identity"], "__rowcount": self.rowcount,
            "__trancount": self.trancount, "__spid": self.spid, "__version": self.VERSION_TEXT,
            "__servername": self.SERVER_NAME, "__error": self.last_error, "__textsize": self.textsize,
            "__options": 0, "__language": "us_english",
        })
        return values

    def _execute(self, sql, names, scope):
        values = self._bindings(names, scope)
        if "@__dbts" in sql:
            values["__dbts"] = self.db.execute('SELECT "value" FROM "dbo"."__dbts"').fetchone()[0].to_bytes(
                8, "big")
        try:
            return self.db.execute(sql, values)
        except (sqlite3.Error, OverflowError) as error:
            raise self._map_error(error, sql) from None

    def _run_sql(self, data, names, scope):
        tokens, _ = data
        word = tokens[0].upper
        # Translated again: a SET earlier in the batch may have changed what the statement means.
        sql, hints = self._translate(tokens, names, select=word in ("SELECT", "WITH"))
        warnings = 1 if self.options["ANSI_WARNINGS"] else 0
        if warnings != self.warnings_function:
            self.db.create_function("tsql_ansi_warnings", 0, lambda: warnings, deterministic=True)
            self.warnings_function = warnings
        in_transaction = self.trancount > 0
        if not in_transaction and word in ("INSERT", "UPDATE", "DELETE"):
            self.db.execute("SAVEPOINT statement")
        try:
            cursor = self._execute(sql, names, scope)
            rows = cursor.fetchall() if cursor.description else None
        except SqlError:
            if not in_transaction and word in ("INSERT", "UPDATE", "DELETE"):
                self.db.execute("ROLLBACK TO statement")
                self.db.execute("RELEASE statement")
            raise
        if not in_transaction and word in ("INSERT", "UPDATE", "DELETE"):
            self.db.execute("RELEASE statement")
        if rows is None:
            self.rowcount = max(cursor.rowcount, 0)
            if word == "INSERT" and self.rowcount > 0:
                table = self._find_table_of_insert(tokens)
                if table is not None and any(identity for _, _, identity in table[2]):
                    self.identity = cursor.lastrowid
                    scope["identity"] = cursor.lastrowid
            return Result(count=self.rowcount, command=word)
        self.rowcount = len(rows)
        columns = self._describe(cursor, sql, hints, rows, names, scope)
        return Result(columns=columns, rows=rows, count=len(rows))

    def _find_table_of_insert(self, tokens):
        index = 2 if len(tokens) > 1 and tokens[1].is_word("INTO") else 1
        parts = []
        while index < len(tokens) and tokens[index].kind in ("ident", "word"):
            parts.append(tokens[index])
            if index + 1 < len(tokens) and tokens[index + 1].is_op("."):
                index += 2
            else:
                break
        return self._find_table(parts)

    def _describe(self, cursor, sql, hints, rows, names, scope):
        names_out = [d[0] for d in cursor.description]
        declared = self._declared_types(sql, len(names_out), names, scope)
        aligned = [(None, False)] * len(names_out)
        if hints:
            if "*" not in hints and len(hints) == len(names_out):
                aligned = list(hints)
            elif hints.count("*") == 1:
                star = hints.index("*")
                for k in range(star):
                    aligned[k] = hints[k]
                after = len(hints) - star - 1
                for k in range(after):
                    aligned[len(names_out) - after + k] = hints[star + 1 + k]
        columns = []
        for position, name in enumerate(names_out):
            hint, unnamed = aligned[position]
            sql_type = declared[position] or hint
            if unnamed:
                name = ""
            if not sql_type:
                sql_type = infer_type(row[position] for row in rows)
            columns.append((name, sql_type.upper()))
        return columns

    def _declared_types(self, sql, count, names, scope):
        """SQLite knows the declared type of a plain column reference; a temporary view tells it."""
        if sql in self.view_types:
            return self.view_types[sql]
        types = [None] * count
        # A view may not hold parameters; NULL in their place keeps the shape of the result.
        probe = re.sub(r"@\w+", "NULL", sql)
        try:
            self.db.execute("DROP VIEW IF EXISTS temp.__describe")
            self.db.execute(f"CREATE TEMP VIEW __describe AS {probe}")
            info = self.db.execute("PRAGMA temp.table_info(__describe)").fetchall()
            self.db.execute("DROP VIEW temp.__describe")
            if len(info) == count:
                types = [sql_server_type(row[2]) if row[2] else None for row in info]
        except sqlite3.Error:
            pass
        if len(self.view_types) < 1000:
            self.view_types[sql] = types
        return types

    def _map_error(self, error, sql):
        text = str(error)
        match = re.match(r"no such table: (?:\w+\.)?(.+)", text)
        if match:
            return SqlError(208, f"Invalid object name '{self._object_name(sql, match.group(1))}'.")
        match = re.match(r"no such column: (.+)", text)
        if match:
            return SqlError(207, f"Invalid column name '{match.group(1).split('.')[-1]}'.")
        match = re.match(r"ambiguous column name: (.+)", text)
        if match:
            return SqlError(209, f"Ambiguous column name '{match.group(1).split('.')[-1]}'.")
        match = re.match(r'near "(.+?)": syntax error', text)
        if match:
            return SqlError(102, f"Incorrect syntax near '{match.group(1)}'.", 15, aborts_batch=True)
        match = re.match(r"NOT NULL constraint failed: (\w+)\.(\w+)", text)
        if match:
            verb = "UPDATE" if sql.lstrip().upper().startswith("UPDATE") else "INSERT"
            return SqlError(515, f"Cannot insert the value NULL into column '{match.group(2)}', table "
                                 f"'{self.database}.dbo.{match.group(1)}'; column does not allow nulls. {verb} "
                                 "fails.", 16, 2)
        match = re.match(r"UNIQUE constraint failed: (\w+)\.", text)
        if match:
            return SqlError(2627, f"Violation of PRIMARY KEY constraint 'PK_{match.group(1)}'. Cannot insert "
                                  f"duplicate key in object 'dbo.{match.group(1)}'.", 14)
        match = re.match(r"CHECK constraint failed: (\w+?)_(\w+)", text)
        if match and match.group(1) == "trunc":
            return SqlError(8152, "String or binary data would be truncated.", 16, 14)
        if match and match.group(1) == "type":
            return SqlError(245, f"Conversion failed when converting a text value of column '{match.group(2)}' "
                                 "to a number.")
        if match and match.group(1) == "date":
            return SqlError(241, "Conversion failed when converting date and/or time from character string.")
        if "database is locked" in text:
            return SqlError(1222, "Lock request time out period exceeded.", 16, 56)
        if "datatype mismatch" in text or "integer overflow" in text:
            return SqlError(8115, "Arithmetic overflow error converting expression to data type int.")
        return SqlError(50000, f"Statement failed: {text}")

    @staticmethod
    def _object_name(sql, name):
        match = re.search(r'"(\w+)"\s*\.\s*"' + re.escape(name) + '"', sql)
        return f"{match.group(1)}.{name}" if match else name
