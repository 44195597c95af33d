"""Quick checks of the groupware stand-in, with requests written out by hand."""

import base64
import http.client
import json
import os
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
AGENT = "VOLANDRIX RPC Client 1.0.0 build 1"


def make_certificates(folder):
    """A CA and a server certificate for the loopback names, made with the openssl command."""
    def run(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True, cwd=folder)

    run("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
        "-subj", "/CN=Test CA")
    run("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
        "/CN=localhost")
    with open(os.path.join(folder, "ext.cnf"), "w") as file:
        file.write("subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
        "server.pem", "-days", "2", "-extfile", "ext.cnf")
    return os.path.join(folder, "ca.pem"), os.path.join(folder, "server.pem"), os.path.join(folder, "server.key")


def rpcp_header(kind, method, length, user=b"admin", password=b"admin", compressed=False, keep=False,
                file_name=b""):
    data = b"RPCP1.0" + bytes([kind, int(compressed), int(keep)]) + struct.pack("<ii", length, 0)
    for text in (b"", method, file_name, user, password, AGENT.encode()):
        data += bytes([len(text)]) + text
    data += struct.pack("<i", 60000)
    return data.replace(b"\\", b"\\\\").replace(b"\n", b"\\n") + b"\n"


def line_unescape(line):
    data = bytearray()
    i = 0
    while i < len(line) - 1:  # the line feed at the end is no part of the header
        if line[i] == 0x5C:
            i += 1
            data.append(0x0A if line[i] == ord("n") else line[i])
        else:
            data.append(line[i])
        i += 1
    return data


def read_rpcp_answer(stream):
    data = line_unescape(stream.readline())
    assert data[:7] == b"RPCP1.0" and data[7] == 4, data
    length, status = struct.unpack("<ii", data[10:18])
    message = bytes(data[19:19 + data[18]])
    pos = 19 + data[18] + 1  # behind Method, which the server leaves empty
    name = bytes(data[pos + 1:pos + 1 + data[pos]])
    body = stream.read(length)
    if data[8]:
        body = zlib.decompress(body)
    return status, message.decode("cp1252"), body, name


class PeerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.ca, cert, key = make_certificates(cls.folder.name)
        cls.state_file = os.path.join(cls.folder.name, "state.json")
        cls.control_file = os.path.join(cls.folder.name, "control.json")
        cls.process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "groupware_peer.py"), "--rpcp", "0", "--rpcps", "0", "--http", "0",
             "--https", "0", "--cert", cert, "--key", key, "--user", "anna:geheim", "--state", cls.state_file,
             "--control", cls.control_file], stdout=subprocess.PIPE, text=True)
        ready = cls.process.stdout.readline().split()
        assert ready[0] == "READY", ready
        cls.ports = {name: int(port) for name, port in (entry.split("=") for entry in ready[1:])}

    @classmethod
    def tearDownClass(cls):
        cls.process.terminate()
        cls.process.wait()
        cls.folder.cleanup()

    def tearDown(self):
        if os.path.exists(self.control_file):
            os.remove(self.control_file)

    def rpcp(self, method, body=b"", tls=False, **options):
        sock = socket.create_connection(("127.0.0.1", self.ports["rpcps" if tls else "rpcp"]))
        if tls:
            context = ssl.create_default_context(cafile=self.ca)
            sock = context.wrap_socket(sock, server_hostname="localhost")
        with sock, sock.makefile("rwb") as stream:
            if options.get("compressed"):
                body = zlib.compress(body, 1)
            stream.write(rpcp_header(3, method.encode(), len(body), **options) + body)
            stream.flush()
            return read_rpcp_answer(stream)[:3]

    def post(self, path, media, body, auth=("admin", "admin"), tls=False, headers=None, timeout=None):
        if tls:
            connection = http.client.HTTPSConnection(
                "localhost", self.ports["https"], context=ssl.create_default_context(cafile=self.ca), timeout=timeout)
        else:
            connection = http.client.HTTPConnection("127.0.0.1", self.ports["http"], timeout=timeout)
        sent = {"Content-Type": f"{media}; charset=utf-8", "Accept": media, "User-Agent": AGENT}
        if auth:
            sent["Authorization"] = "Basic " + base64.b64encode(f"{auth[0]}:{auth[1]}".encode()).decode()
        sent.update(headers or {})
        connection.request("POST" if body is not None else "GET", path, body, sent)
        answer = connection.getresponse()
        data = answer.read()
        if answer.getheader("Content-Encoding") == "deflate":
            data = zlib.decompress(data)
        connection.close()
        return answer.status, answer.getheader("Content-Type"), data

    def json_call(self, method, params, **options):
        body = json.dumps({"version": "1.1", "method": method, "params": params}).encode()
        status, media, data = self.post("/json/", "application/json", body, **options)
        self.assertEqual(200, status)
        self.assertTrue(media.startswith("application/json"))
        return json.loads(data)

    def xml_call(self, method, params, **options):
        body = (f'<?xml version="1.0" encoding="UTF-8"?><methodCall><methodName>{method}</methodName><params>'
                + "".join(f"<param><value>{p}</value></param>" for p in params) + "</params></methodCall>")
        status, media, data = self.post("/xmlrpc/", "text/xml", body.encode(), **options)
        self.assertEqual(200, status)
        return data.decode()

    def test_rpcp_call_and_login(self):
        # GetList of user fields: no parameters, so an empty body; the answer is a list of 0 elements.
        self.assertEqual((200, "", struct.pack("<ii", 4, 0)), self.rpcp("RpcUserFields.GetList"))
        status, message, _ = self.rpcp("RpcUserFields.GetList", user=b"admin", password=b"wrong")
        self.assertEqual((401, "Invalid user name or password"), (status, message))
        # The pooled client's login carries the instance identifier in front.
        status, _, _ = self.rpcp("RpcUserFields.GetList", user=b"0123456789abcdef0123456789ABCDEF-anna",
                                 password=b"geheim", tls=True)
        self.assertEqual(200, status)
        status, message, _ = self.rpcp("RpcItems.Get", struct.pack("<ii", 999999, 0), compressed=True)
        self.assertEqual((404, "Item id (999999) not found"), (status, message))

    def test_rpcp_refuses_bad_bodies(self):
        for body, why in ((struct.pack("<i", 5), "missing Boolean"), (struct.pack("<iii", 5, 0, 0), "bytes behind"),
                          (struct.pack("<ii", 5, 2), "Boolean 2")):
            with self.subTest(why):
                status, message, _ = self.rpcp("RpcItems.Get", body)
                self.assertEqual(400, status, message)

    def test_lock_put_and_unlock(self):
        answer = self.json_call("RpcCategories.New", [{"Name": "KRV-Archiv", "GroupRefs": [2, 3]}])
        ident = answer["result"]
        put = [{"ID": ident, "Name": "Archiv"}]
        self.assertEqual(409, self.json_call("RpcCategories.Put", put)["error"]["code"])
        self.assertIsNone(self.json_call("RpcCategories.Lock", [ident])["error"])
        other = self.json_call("RpcCategories.Lock", [ident], auth=("anna", "geheim"))["error"]
        self.assertEqual((423, f"Category id ({ident}) is locked by admin"), (other["code"], other["message"]))
        self.assertIsNone(self.json_call("RpcCategories.Put", put)["error"])
        self.assertIsNone(self.json_call("RpcCategories.Unlock", [ident])["error"])
        listed = [c for c in self.json_call("RpcCategories.GetList", [True])["result"] if c["ID"] == ident]
        self.assertEqual(("Archiv", [], 0), (listed[0]["Name"], listed[0]["GroupRefs"],
                                            listed[0]["LockData"]["LockState"]))
        with open(self.state_file, encoding="utf-8") as file:
            saved = [c for c in json.load(file)["categories"] if c["ID"] == ident]
        self.assertEqual("Archiv", saved[0]["Name"])

    def test_xml_strictness(self):
        fault = self.xml_call("RpcItems.Get", ["<i4>5</i4>"])
        self.assertIn("<name>faultCode</name><value><int>400</int>", fault)
        self.assertIn("1 parameters given, 2 expected", fault)
        fault = self.xml_call("RpcItems.Get", ["<string>5</string>", "<boolean>0</boolean>"])
        self.assertIn("string given for ID", fault)
        fault = self.xml_call("RpcUsers.New", ["<struct><member><name>UserName</name><value>x</value></member>"
                                               "</struct>"])
        self.assertIn("Unknown member &apos;UserName&apos;".replace("&apos;", "'"), fault)
        answer = self.xml_call("RpcItems.Get", ["<i4>77</i4>", "<boolean>0</boolean>"])
        self.assertIn("<string>Item id (77) not found</string>", answer)
        good = self.xml_call("RpcUsers.New", ["<struct><member><name>Username</name><value>Grüß</value></member>"
                                              "<member><name>Password</name><value>x</value></member>"
                                              "<member><name>State</name><value><i4>1</i4></value></member>"
                                              "</struct>"])
        ident = int(good.split("<i4>")[1].split("</i4>")[0])
        user = self.xml_call("RpcUsers.Get", [f"<i4>{ident}</i4>"])
        self.assertIn("<member><name>Username</name><value><string>Grüß</string></value></member>", user)
        self.assertIn("<member><name>Password</name><value><string></string></value></member>", user)

    def test_json_strictness(self):
        for params, why in (([5, 0], "integer for a Boolean"), ([True, False], "Boolean for an integer"),
                            ([5], "one parameter short")):
            with self.subTest(why):
                self.assertEqual(400, self.json_call("RpcItems.Get", params)["error"]["code"])
        self.assertIsNone(self.json_call("RpcUsers.GetUserInfo", [None])["error"])
        answer = self.json_call("RpcUsers.GetUserInfo", [None], auth=None)
        self.assertEqual(401, answer["error"]["code"])
        status, _, data = self.post("/json/", "application/json", b'{"version":"1.0","method":"x","params":[]}')
        self.assertEqual(400, json.loads(data)["error"]["code"])

    def test_deflate_both_ways(self):
        body = zlib.compress(json.dumps({"version": "1.1", "method": "RpcInfo.GetServerInfo",
                                         "params": [True]}).encode(), 1)
        status, media, data = self.post("/json/", "application/json", body, tls=True,
                                        headers={"Content-Encoding": "deflate"})
        self.assertEqual("8.0 build 100", json.loads(data)["result"]["Version"])

    def test_injected_failures(self):
        with open(self.control_file, "w") as file:
            json.dump({"fail": ["RpcUserFields.GetList=750"], "drop": ["RpcProfiles.GetList"]}, file)
        status, message, _ = self.rpcp("RpcUserFields.GetList")
        self.assertEqual((750, "Injected failure of RpcUserFields.GetList"), (status, message))
        with self.assertRaises(http.client.RemoteDisconnected):
            self.json_call("RpcProfiles.GetList", [False])
        with open(self.control_file, "w") as file:
            json.dump({"hang": ["RpcProfiles.GetList"], "garble": ["RpcGroups.GetCompleteList"],
                       "oversize": ["RpcTopics.GetCompleteList"]}, file)
        os.utime(self.control_file, ns=(2, 2))
        sock = socket.create_connection(("127.0.0.1", self.ports["rpcp"]), timeout=0.5)
        with sock, sock.makefile("rwb") as stream:
            stream.write(rpcp_header(3, b"RpcProfiles.GetList", 4) + struct.pack("<i", 0))
            stream.flush()
            with self.assertRaises(socket.timeout):
                stream.readline()
        for method, damage in (("RpcGroups.GetCompleteList", "garble"), ("RpcTopics.GetCompleteList", "oversize")):
            with self.subTest(damage):
                sock = socket.create_connection(("127.0.0.1", self.ports["rpcp"]))
                with sock, sock.makefile("rwb") as stream:
                    stream.write(rpcp_header(3, method.encode(), 4) + struct.pack("<i", 0))
                    stream.flush()
                    header = stream.readline()
                    announced = struct.unpack("<i", line_unescape(header)[10:14])[0]
                    body = stream.read()
                self.assertLess(len(body), announced)
                self.assertEqual(damage == "oversize", announced == 0x7FFFFFFF)
        with open(self.control_file, "w") as file:
            json.dump({"contentType": "text/html"}, file)
        os.utime(self.control_file, ns=(3, 3))  # a second write within one tick must still count as a change
        _, media, _ = self.post("/json/", "application/json", b'{"version":"1.1","method":"x","params":[]}')
        self.assertTrue(media.startswith("text/html"))

    def test_a_control_file_caught_half_written_keeps_the_rules(self):
        with open(self.control_file, "w") as file:
            json.dump({"fail": ["RpcUserFields.GetList=750"]}, file)
        os.utime(self.control_file, ns=(6, 6))
        self.assertEqual(750, self.rpcp("RpcUserFields.GetList")[0])
        with open(self.control_file, "w") as file:
            file.write('{"fail": ["RpcUserFields.Get')
        os.utime(self.control_file, ns=(7, 7))
        self.assertEqual(750, self.rpcp("RpcUserFields.GetList")[0], "the rules read before stay")
        with open(self.control_file, "w") as file:
            json.dump({}, file)
        os.utime(self.control_file, ns=(8, 8))
        self.assertEqual(200, self.rpcp("RpcUserFields.GetList")[0], "and the file is read again once it is whole")

    def test_rules_that_aim_and_last(self):
        with open(self.control_file, "w") as file:
            json.dump({"fail": ["RpcCategories.New~Gift@2+=401"], "unavailable": ["RpcFilters.GetCompleteList@2!"]},
                      file)
        os.utime(self.control_file, ns=(4, 4))
        new = lambda name: self.json_call("RpcCategories.New", [{"Name": name}])["error"]  # noqa: E731
        # Only the calls that carry the text count, and from the second of them on each is refused.
        self.assertEqual([None, None, 401, 401], [e and e["code"] for e in (new("Gift 1"), new("Ok"), new("Gift 2"),
                                                                          new("Gift 3"))])
        self.assertEqual("Invalid user name or password", new("Gift 4")["message"])
        self.assertIsNone(self.json_call("RpcFilters.GetCompleteList", [True])["error"])
        for method in ("RpcFilters.GetCompleteList", "RpcUsers.GetUserInfo"):  # "!": every call from then on
            status, media, data = self.post("/json/", "application/json",
                                            json.dumps({"version": "1.1", "method": method, "params": []}).encode())
            self.assertEqual((503, "text/html"), (status, media))
        status, message, _ = self.rpcp("RpcUserFields.GetList")
        self.assertEqual((503, "Service Unavailable"), (status, message))
        os.remove(self.control_file)
        with open(self.control_file, "w") as file:
            json.dump({"proxy": ["RpcCategories.New"]}, file)
        os.utime(self.control_file, ns=(5, 5))
        body = json.dumps({"version": "1.1", "method": "RpcCategories.New", "params": [{"Name": "Proxy"}]}).encode()
        status, media, _ = self.post("/json/", "application/json", body)
        self.assertEqual((200, "text/html"), (status, media))
        os.remove(self.control_file)
        names = [c["Name"] for c in self.json_call("RpcCategories.GetList", [True])["result"]]
        self.assertIn("Proxy", names, "the call behind the proxy's page ran")

    def test_a_late_answer_comes_after_the_call_ran(self):
        with open(self.control_file, "w") as file:
            json.dump({"late": ["RpcCategories.New@1=1", "RpcCategories.New@2"]}, file)
        os.utime(self.control_file, ns=(9, 9))
        started = time.monotonic()
        self.assertIsNone(self.json_call("RpcCategories.New", [{"Name": "Late"}])["error"])
        self.assertGreaterEqual(time.monotonic() - started, 1)
        body = json.dumps({"version": "1.1", "method": "RpcCategories.New", "params": [{"Name": "Held"}]}).encode()
        with self.assertRaises(socket.timeout):
            self.post("/json/", "application/json", body, timeout=1)
        os.remove(self.control_file)
        names = [c["Name"] for c in self.json_call("RpcCategories.GetList", [True])["result"]]
        self.assertIn("Held", names, "the call whose answer is held back ran")

    def test_a_lock_left_by_another_session_of_the_account(self):
        ident = self.json_call("RpcCategories.New", [{"Name": "Verwaist"}])["result"]
        old, new = ("A" * 32 + "-admin", "admin"), ("B" * 32 + "-admin", "admin")
        self.assertIsNone(self.json_call("RpcCategories.Lock", [ident], auth=old)["error"])
        locked = self.json_call("RpcCategories.Lock", [ident], auth=new)["error"]
        self.assertEqual((423, f"Category id ({ident}) is locked by admin"), (locked["code"], locked["message"]))
        self.assertEqual(409, self.json_call("RpcCategories.Unlock", [ident], auth=("anna", "geheim"))["error"]["code"])
        self.assertIsNone(self.json_call("RpcCategories.Unlock", [ident], auth=new)["error"])
        self.assertIsNone(self.json_call("RpcCategories.Lock", [ident], auth=new)["error"])

    def test_files(self):
        sock = socket.create_connection(("127.0.0.1", self.ports["rpcp"]))
        with sock, sock.makefile("rwb") as stream:
            content = bytes(range(256)) * 10
            stream.write(rpcp_header(2, b"files/a.bin?convert=0&antivirus=-1", len(content), file_name=b"a b.bin",
                                     keep=True) + content)
            stream.flush()
            self.assertEqual(204, read_rpcp_answer(stream)[0])
            stream.write(rpcp_header(1, b"files/a.bin", 0, compressed=True))
            stream.flush()
            status, _, body, name = read_rpcp_answer(stream)
            self.assertEqual((200, content, b"a b.bin"), (status, body, name))
        status, media, body = self.post("/xmlrpc/files/a.bin", "application/octet-stream", None,
                                        headers={"Accept": "application/octet-stream"})
        self.assertEqual((200, 'application/octet-stream; name="a+b.bin"', content), (status, media, body))
        status, media, body = self.post("/json/files/none", "application/octet-stream", None,
                                        headers={"Accept": "application/octet-stream"})
        self.assertEqual("File (files/none) not found", json.loads(body)["error"]["message"])


if __name__ == "__main__":
    unittest.main()
