"""The three encodings of the groupware server: the RPCP binary body, XML-RPC and JSON-RPC 1.1.

Each decoder is strict: a value of the wrong type, a member the record does not have, an enumeration or set value
outside its members, a length that does not add up or bytes left over are refused with WireError.
"""

import base64
import binascii
import codecs
import datetime
import json
import math
import struct
import xml.etree.ElementTree as ET

from groupware_schema import (BINARY, BOOL, DATETIME, DOUBLE, INT, INT64, INTS, RECORDS, STRING, STRS, default,
                              is_list, is_record)

# Windows-1252 leaves five bytes undefined; Windows maps them to the control characters of the same number, and so
# does this server, so every byte survives the round trip.
_UNDEFINED = {0x81, 0x8D, 0x8F, 0x90, 0x9D}


def _decode_undefined(error):
    byte = error.object[error.start]
    if byte in _UNDEFINED:
        return chr(byte), error.start + 1
    raise error


def _encode_unmapped(error):
    char = error.object[error.start]
    return (bytes([ord(char)]) if ord(char) in _UNDEFINED else b"?"), error.start + 1


codecs.register_error("groupware-decode", _decode_undefined)
codecs.register_error("groupware-encode", _encode_unmapped)


def from_ansi(data):
    return data.decode("cp1252", errors="groupware-decode")


def to_ansi(text):
    return text.encode("cp1252", errors="groupware-encode")


class WireError(Exception):
    """A request that the server cannot read."""


_EPOCH = datetime.datetime(1899, 12, 30)
_UNIX_DAYS = 25569


def days_to_datetime(days):
    return _EPOCH + datetime.timedelta(milliseconds=round(days * 86400000))


def datetime_to_days(moment):
    delta = moment - _EPOCH
    return delta.days + (delta.seconds + delta.microseconds / 1e6) / 86400


def _kind_name(kind):
    return kind if isinstance(kind, str) else f"{kind[0]}({kind[1]})"


def check_scalar(kind, value, where):
    """Refuses an enumeration or set value outside its members and an integer outside its width."""
    if isinstance(kind, tuple) and kind[0] == "enum":
        if not 0 <= value < kind[1]:
            raise WireError(f"Value {value} of {where} is out of range 0 - {kind[1] - 1}")
    elif isinstance(kind, tuple) and kind[0] == "set":
        if not 0 <= value < (1 << kind[1]):
            raise WireError(f"Value {value} of {where} holds members that the set does not have")
    elif kind == INT:
        if not -(1 << 31) <= value < (1 << 31):
            raise WireError(f"Value {value} of {where} does not fit 32 bits")
    elif kind == INT64:
        if not -(1 << 63) <= value < (1 << 63):
            raise WireError(f"Value {value} of {where} does not fit 64 bits")
    return value


def _is_ordinal(kind):
    return kind == INT or isinstance(kind, tuple) and kind[0] in ("enum", "set")


# ---------------------------------------------------------------------------------------------------------------------
# RPCP body


class _Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, count, where):
        if count < 0 or self.pos + count > len(self.data):
            raise WireError(f"Body ends inside {where}")
        chunk = self.data[self.pos:self.pos + count]
        self.pos += count
        return chunk

    def int32(self, where):
        return struct.unpack("<i", self.take(4, where))[0]

    def length(self, where):
        value = self.int32(where)
        if value < 0:
            raise WireError(f"Negative length {value} of {where}")
        return value


def _rpcp_read(kind, reader, where):
    if _is_ordinal(kind) or kind == BOOL:
        value = reader.int32(where)
        if kind == BOOL:
            if value not in (0, 1):
                raise WireError(f"Boolean {where} is {value}")
            return bool(value)
        return check_scalar(kind, value, where)
    if kind == INT64:
        return struct.unpack("<q", reader.take(8, where))[0]
    if kind in (DOUBLE, DATETIME):
        return struct.unpack("<d", reader.take(8, where))[0]
    if kind == STRING:
        return from_ansi(reader.take(reader.length(where), where))
    if kind == BINARY:
        return reader.take(reader.length(where), where)
    # Every object is a length and exactly that many bytes of its own body.
    size = reader.length(where)
    nested = _Reader(reader.take(size, where))
    if size == 0:
        return default(kind)
    value = _rpcp_read_body(kind, nested, where)
    if nested.pos != size:
        raise WireError(f"Object {where} announces {size} bytes but holds {nested.pos}")
    return value


def _rpcp_read_body(kind, reader, where):
    if is_record(kind):
        return {name: _rpcp_read(field, reader, f"{where}.{name}") for name, field in RECORDS[kind]}
    count = reader.length(f"{where} count")
    if kind == INTS:
        return [reader.int32(f"{where}[{i}]") for i in range(count)]
    if kind == STRS:
        return [from_ansi(reader.take(reader.length(f"{where}[{i}]"), where)) for i in range(count)]
    if is_list(kind):
        return [_rpcp_read_body(kind[1], reader, f"{where}[{i}]") for i in range(count)]
    raise WireError(f"Unknown type of {where}")


def _rpcp_write(kind, value, out):
    if kind == BOOL:
        out += struct.pack("<i", 1 if value else 0)
    elif _is_ordinal(kind):
        out += struct.pack("<i", value)
    elif kind == INT64:
        out += struct.pack("<q", value)
    elif kind in (DOUBLE, DATETIME):
        out += struct.pack("<d", value)
    elif kind in (STRING, BINARY):
        data = to_ansi(value) if kind == STRING else value
        out += struct.pack("<i", len(data)) + data
    else:
        body = bytearray()
        _rpcp_write_body(kind, value, body)
        out += struct.pack("<i", len(body)) + body


def _rpcp_write_body(kind, value, out):
    if is_record(kind):
        for name, field in RECORDS[kind]:
            _rpcp_write(field, value.get(name, default(field)), out)
        return
    out += struct.pack("<i", len(value))
    for element in value:
        if kind == INTS:
            out += struct.pack("<i", element)
        elif kind == STRS:
            data = to_ansi(element)
            out += struct.pack("<i", len(data)) + data
        else:
            _rpcp_write_body(kind[1], element, out)


def rpcp_decode_params(params, body):
    reader = _Reader(body)
    values = [_rpcp_read(kind, reader, name) for name, kind in params]
    if reader.pos != len(body):
        raise WireError(f"{len(body) - reader.pos} bytes behind the last parameter")
    return values


def rpcp_encode_result(kind, value):
    out = bytearray()
    if kind is not None:
        _rpcp_write(kind, value, out)
    return bytes(out)


# ---------------------------------------------------------------------------------------------------------------------
# XML-RPC

_XML_TYPES = {
    "i4": "int", "int": "int", "i8": "i8", "boolean": "boolean", "double": "double",
    "dateTime.iso8601": "dateTime.iso8601", "string": "string", "base64": "base64", "struct": "struct",
    "array": "array",
}


def iso8601_text(days):
    if days == 0:
        return "00000000T00:00:00"
    return days_to_datetime(days).strftime("%Y%m%dT%H:%M:%S")


def iso8601_days(text, where):
    if text == "00000000T00:00:00":
        return 0.0
    try:
        return datetime_to_days(datetime.datetime.strptime(text, "%Y%m%dT%H:%M:%S"))
    except ValueError:
        raise WireError(f"Date-time {text!r} of {where} is not YYYYMMDDTHH:MM:SS") from None


def _no_text(element, where):
    if element.text and element.text.strip():
        raise WireError(f"Stray text in {element.tag} of {where}")
    for child in element:
        if child.tail and child.tail.strip():
            raise WireError(f"Stray text in {element.tag} of {where}")


def _children(element, tag, where):
    _no_text(element, where)
    children = list(element)
    for child in children:
        if child.tag != tag:
            raise WireError(f"Unexpected element {child.tag} in {element.tag} of {where}")
    return children


def _only_child(element, tag, where):
    children = _children(element, tag, where)
    if len(children) != 1:
        raise WireError(f"{element.tag} of {where} must hold one {tag}")
    return children[0]


def _xml_read_value(kind, value, where):
    """Reads one value element as a field of type kind."""
    children = list(value)
    if not children:
        # A value without a type element is a string; an empty one also stands for an empty record.
        text = value.text or ""
        if kind == STRING:
            return text
        if is_record(kind) and not text:
            return default(kind)
        raise WireError(f"Value of {where} has no type, {_kind_name(kind)} expected")
    if len(children) != 1 or (value.text and value.text.strip()):
        raise WireError(f"Value of {where} must hold one typed element")
    typed = children[0]
    tag = _XML_TYPES.get(typed.tag)
    if tag is None:
        raise WireError(f"Unknown type element {typed.tag} in {where}")
    text = typed.text or ""
    if tag in ("struct", "array"):
        if tag == "struct" and is_record(kind):
            return _xml_read_struct(kind, typed, where)
        if tag == "array" and (kind in (INTS, STRS) or is_list(kind)):
            return _xml_read_array(kind, typed, where)
        raise WireError(f"{tag} given for {where}, {_kind_name(kind)} expected")
    if list(typed):
        raise WireError(f"Type element {typed.tag} of {where} holds elements")
    expected = {BOOL: "boolean", INT64: "i8", DOUBLE: "double", DATETIME: "dateTime.iso8601", STRING: "string",
                BINARY: "base64"}.get(kind, "int" if _is_ordinal(kind) else None)
    if tag != expected:
        raise WireError(f"{typed.tag} given for {where}, {_kind_name(kind)} expected")
    try:
        if tag == "int" or tag == "i8":
            return check_scalar(kind, int(text.strip(), 10), where)
        if tag == "boolean":
            if text.strip() not in ("0", "1"):
                raise WireError(f"Boolean {where} is {text!r}")
            return text.strip() == "1"
        if tag == "double":
            number = float(text.strip())
            if not math.isfinite(number):
                raise WireError(f"Double {where} is {text!r}")
            return number
        if tag == "dateTime.iso8601":
            return iso8601_days(text.strip(), where)
        if tag == "base64":
            return base64.b64decode("".join(text.split()), validate=True)
        return text
    except (ValueError, binascii.Error):
        raise WireError(f"Invalid {typed.tag} {text!r} of {where}") from None


def _xml_read_struct(kind, struct_element, where):
    record = default(kind)
    fields = dict(RECORDS[kind])
    seen = set()
    for member in _children(struct_element, "member", where):
        _no_text(member, where)
        parts = {child.tag: child for child in member}
        if sorted(parts) != ["name", "value"] or len(member) != 2:
            raise WireError(f"Member of {where} must hold one name and one value")
        name = parts["name"].text or ""
        if name not in fields:
            raise WireError(f"Unknown member {name!r} in {where}")
        if name in seen:
            raise WireError(f"Member {name!r} twice in {where}")
        seen.add(name)
        record[name] = _xml_read_value(fields[name], parts["value"], f"{where}.{name}")
    return record


def _xml_read_array(kind, array, where):
    data = _only_child(array, "data", where)
    element_kind = INT if kind == INTS else STRING if kind == STRS else kind[1]
    return [_xml_read_value(element_kind, value, f"{where}[{i}]")
            for i, value in enumerate(_children(data, "value", where))]


def xml_decode_call(document):
    """The method name and the param value elements of a methodCall document."""
    try:
        root = ET.fromstring(document)
    except ET.ParseError as error:
        raise WireError(f"Malformed XML: {error}") from None
    if root.tag != "methodCall":
        raise WireError(f"Document is {root.tag}, methodCall expected")
    _no_text(root, "methodCall")
    parts = list(root)
    if not parts or parts[0].tag != "methodName" or len(parts) > 2 or len(parts) == 2 and parts[1].tag != "params":
        raise WireError("methodCall must hold methodName and params")
    values = []
    if len(parts) == 2:
        for param in _children(parts[1], "param", "params"):
            values.append(_only_child(param, "value", "param"))
    return (parts[0].text or "").strip(), values


def xml_decode_params(params, values):
    if len(values) != len(params):
        raise WireError(f"{len(values)} parameters given, {len(params)} expected")
    return [_xml_read_value(kind, value, name) for (name, kind), value in zip(params, values)]


def _xml_write_value(kind, value, parent):
    element = ET.SubElement(parent, "value")
    if kind == BOOL:
        ET.SubElement(element, "boolean").text = "1" if value else "0"
    elif _is_ordinal(kind):
        ET.SubElement(element, "i4").text = str(value)
    elif kind == INT64:
        ET.SubElement(element, "i8").text = str(value)
    elif kind == DOUBLE:
        ET.SubElement(element, "double").text = repr(float(value))
    elif kind == DATETIME:
        ET.SubElement(element, "dateTime.iso8601").text = iso8601_text(value)
    elif kind == STRING:
        ET.SubElement(element, "string").text = value
    elif kind == BINARY:
        ET.SubElement(element, "base64").text = base64.b64encode(value).decode("ascii")
    elif is_record(kind):
        struct_element = ET.SubElement(element, "struct")
        for name, field in RECORDS[kind]:
            member = ET.SubElement(struct_element, "member")
            ET.SubElement(member, "name").text = name
            _xml_write_value(field, value.get(name, default(field)), member)
    else:
        data = ET.SubElement(ET.SubElement(element, "array"), "data")
        element_kind = INT if kind == INTS else STRING if kind == STRS else kind[1]
        for item in value:
            _xml_write_value(element_kind, item, data)


def _xml_document(root):
    # A carriage return goes out as a reference, as a server that keeps its data must write it: a raw one would
    # reach the reader as a line feed. Only text can hold one, so the replacement touches nothing else.
    document = ET.tostring(root, encoding="UTF-8", xml_declaration=True, short_empty_elements=False)
    return document.replace(b"\r", b"&#13;")


def xml_encode_result(kind, value):
    root = ET.Element("methodResponse")
    params = ET.SubElement(root, "params")
    if kind is not None:
        _xml_write_value(kind, value, ET.SubElement(params, "param"))
    return _xml_document(root)


def xml_encode_fault(code, message):
    root = ET.Element("methodResponse")
    members = ET.SubElement(ET.SubElement(ET.SubElement(root, "fault"), "value"), "struct")
    for name, typed, text in (("faultCode", "int", str(code)), ("faultString", "string", message)):
        member = ET.SubElement(members, "member")
        ET.SubElement(member, "name").text = name
        ET.SubElement(ET.SubElement(member, "value"), typed).text = text
    return _xml_document(root)


# ---------------------------------------------------------------------------------------------------------------------
# JSON-RPC 1.1

def _json_read(kind, value, where):
    if kind == BOOL:
        if not isinstance(value, bool):
            raise WireError(f"{where} must be true or false")
        return value
    if _is_ordinal(kind) or kind == INT64:
        if isinstance(value, bool) or not isinstance(value, int):
            raise WireError(f"{where} must be an integer")
        return check_scalar(kind, value, where)
    if kind == DOUBLE:
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise WireError(f"{where} must be a number")
        return float(value)
    if kind == DATETIME:
        # Seconds since 1970 on the clock of the value, no time zone.
        if isinstance(value, bool) or not isinstance(value, int):
            raise WireError(f"{where} must be whole seconds")
        return value / 86400 + _UNIX_DAYS
    if kind == STRING:
        if not isinstance(value, str):
            raise WireError(f"{where} must be a string")
        return value
    if kind == BINARY:
        if not isinstance(value, str):
            raise WireError(f"{where} must be a base64 string")
        try:
            return base64.b64decode(value, validate=True)
        except binascii.Error:
            raise WireError(f"{where} is no base64") from None
    if is_record(kind):
        if not isinstance(value, dict):
            raise WireError(f"{where} must be an object")
        fields = dict(RECORDS[kind])
        record = default(kind)
        for name, member in value.items():
            if name not in fields:
                raise WireError(f"Unknown member {name!r} in {where}")
            record[name] = _json_read(fields[name], member, f"{where}.{name}")
        return record
    if not isinstance(value, list):
        raise WireError(f"{where} must be an array")
    element_kind = INT if kind == INTS else STRING if kind == STRS else kind[1]
    return [_json_read(element_kind, element, f"{where}[{i}]") for i, element in enumerate(value)]


def _reject_constant(name):
    raise WireError(f"{name} is no JSON number")


def json_decode_call(document):
    """The method name and the parameter values of a JSON-RPC 1.1 request."""
    try:
        request = json.loads(document.decode("utf-8"), parse_constant=_reject_constant)
    except (UnicodeDecodeError, json.JSONDecodeError) as error:
        raise WireError(f"Malformed JSON: {error}") from None
    if not isinstance(request, dict) or set(request) != {"version", "method", "params"}:
        raise WireError("Request must be an object with version, method and params")
    if request["version"] != "1.1":
        raise WireError(f"JSON-RPC version {request['version']!r}, 1.1 expected")
    if not isinstance(request["method"], str) or not isinstance(request["params"], list):
        raise WireError("method must be a string and params an array")
    return request["method"], request["params"]


def json_decode_params(params, values):
    # A method without parameters is called with a list that holds one null.
    if not params and values == [None]:
        values = []
    if len(values) != len(params):
        raise WireError(f"{len(values)} parameters given, {len(params)} expected")
    return [_json_read(kind, value, name) for (name, kind), value in zip(params, values)]


def _json_value(kind, value):
    if kind == BOOL:
        return bool(value)
    if kind == DATETIME:
        return round((value - _UNIX_DAYS) * 86400)
    if kind == DOUBLE:
        return float(value)
    if kind == BINARY:
        return base64.b64encode(value).decode("ascii")
    if is_record(kind):
        return {name: _json_value(field, value.get(name, default(field))) for name, field in RECORDS[kind]}
    if kind in (INTS, STRS):
        return list(value)
    if is_list(kind):
        return [_json_value(kind[1], element) for element in value]
    return value


def json_encode_result(kind, value, ascii_only=False):
    answer = {"version": "1.1", "result": None if kind is None else _json_value(kind, value), "error": None}
    return json.dumps(answer, ensure_ascii=ascii_only, separators=(",", ":")).encode("utf-8")


def json_encode_error(code, message, ascii_only=False):
    answer = {"version": "1.1", "error": {"name": "JSONRPCError", "code": code, "message": message}}
    return json.dumps(answer, ensure_ascii=ascii_only, separators=(",", ":")).encode("utf-8")
