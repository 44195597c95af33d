"""Checks of the database stand-in through FreeTDS itself: tsql for the plain path, db-lib for what the
program does (typed RPC parameters, cancel, the session options)."""

import json
import os
import select
import socket
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import dblib  # noqa: E402
import erp_data as tds_data  # noqa: E402

USER, PASSWORD = "sa", "Ein-Test-Kennwort!"
QI = "SET QUOTED_IDENTIFIER ON "


def make_certificates(folder, name):
    """A private CA and a server certificate for localhost that it signed."""
    def run(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True)
    ca_key, ca = os.path.join(folder, name + "-ca.key"), os.path.join(folder, name + "-ca.pem")
    key, request = os.path.join(folder, name + ".key"), os.path.join(folder, name + ".csr")
    cert, extensions = os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".ext")
    with open(extensions, "w") as file:
        file.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                   "extendedKeyUsage=serverAuth\n")
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca, "-days", "2", "-subj",
        f"/CN={name} test CA")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request, "-subj", "/CN=localhost")
    run("x509", "-req", "-in", request, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", cert, "-days",
        "2", "-extfile", extensions)
    return ca, cert, key


class Peer:
    def __init__(self, folder, *arguments):
        self.control = os.path.join(folder, "control.json")
        self.process = subprocess.Popen([sys.executable, os.path.join(HERE, "tds_peer.py"), *arguments,
                                         "--control", self.control], stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        ready, _, _ = select.select([self.process.stdout], [], [], 60)
        line = self.process.stdout.readline() if ready else ""
        if not line.startswith("READY"):
            self.stop()
            raise RuntimeError(f"the peer did not get ready: {line!r}")
        self.ports = dict(word.split("=") for word in line.split()[1:])

    def rules(self, **rules):
        with open(self.control + ".new", "w") as file:
            json.dump(rules, file)
        os.replace(self.control + ".new", self.control)

    def stop(self):
        self.process.terminate()
        self.process.wait(10)
        self.process.stdout.close()


def sql_mode(data, sql):
    """The second command-line mode: a batch on the same files while the server runs."""
    out = subprocess.run([sys.executable, os.path.join(HERE, "tds_peer.py"), "--data", data, "--sql", sql],
                         capture_output=True, text=True, timeout=60)
    return [json.loads(line) for line in out.stdout.splitlines()]


class TdsPeerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        folder = cls.folder.name
        cls.ca, cert, key = make_certificates(folder, "server")
        cls.other_ca, _, _ = make_certificates(folder, "other")
        cls.data = os.path.join(folder, "db")
        cls.peer = Peer(folder, "--data", cls.data, "--login", f"{USER}:{PASSWORD}", "--cert", cert, "--key", key,
                        "--browser", "0", "--instance", "KRVWAWI")
        cls.conf = os.path.join(folder, "freetds.conf")
        port = cls.peer.ports["tds"]
        with open(cls.conf, "w") as file:
            for name, ca in (("erp", cls.ca), ("untrusted", cls.other_ca)):
                file.write(f"[{name}]\n  host = localhost\n  port = {port}\n  tds version = 7.4\n"
                           f"  encryption = require\n  ca file = {ca}\n  client charset = UTF-8\n")
        os.environ["FREETDSCONF"] = cls.conf

    @classmethod
    def tearDownClass(cls):
        cls.peer.stop()
        cls.folder.cleanup()

    def setUp(self):
        self.peer.rules()

    def tsql(self, batch, server="erp", password=PASSWORD):
        env = dict(os.environ, FREETDSCONF=self.conf)
        out = subprocess.run(["tsql", "-S", server, "-U", USER, "-P", password, "-o", "q"],
                             input=batch + "\ngo\nexit\n", capture_output=True, text=True, env=env, timeout=60)
        return out.stdout + out.stderr

    def connect(self, **options):
        connection = dblib.Connection("erp", USER, PASSWORD, "quorumledger", **options)
        self.addCleanup(connection.close)
        return connection

    def executesql(self, connection, statement, definitions="", *values):
        params = [(None, 231, statement)]
        if definitions:
            params.append((None, 231, definitions))
        params += list(values)
        return connection.rpc("sp_executesql", params)

    # -- the line ---------------------------------------------------------------------------------------------

    def test_tsql_reads_customers_over_verified_tls(self):
        out = self.tsql(QI + 'SELECT a."cVorname", a."cName", a."cOrt" FROM "dbo"."tKunde" k '
                        'JOIN "dbo"."tAdresse" a ON a."kKunde" = k."kKunde" WHERE k."cKundenNr" = \'K-10002\'')
        self.assertIn("Björn\tGroß\tMünchen", out)
        self.assertIn("Warenannahme", out)
        out = self.tsql(QI + 'SELECT a."cFirma", a."cOrt" FROM "dbo"."tAdresse" a JOIN "dbo"."tKunde" k '
                        'ON a."kKunde" = k."kKunde" WHERE k."cKundenNr" = \'K-10006\'')
        self.assertIn("上海贸易有限公司\t上海", out)

    def test_logins_that_the_server_refuses(self):
        cases = [("untrusted", PASSWORD, "certificate"), ("erp", "falsch", "Login failed for user 'sa'.")]
        for server, password, expected in cases:
            with self.subTest(server=server):
                out = self.tsql("SELECT 1", server=server, password=password)
                self.assertIn("There was a problem connecting to the server", out)
                if expected != "certificate":
                    self.assertIn(expected, out)
        with self.assertRaisesRegex(dblib.DbError, "4060.*18456"):
            dblib.Connection("erp", USER, PASSWORD, "anderedb")

    def test_browser_names_the_port_of_a_known_instance_only(self):
        port = int(self.peer.ports["browser"])
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as udp:
            udp.settimeout(5)
            udp.sendto(b"\x04KRVWAWI\x00", ("127.0.0.1", port))
            answer, _ = udp.recvfrom(4096)
            self.assertEqual(answer[0], 0x05)
            self.assertEqual(int.from_bytes(answer[1:3], "little"), len(answer) - 3)
            fields = answer[3:].decode().split(";")
            self.assertEqual(fields[fields.index("tcp") + 1], self.peer.ports["tds"])
            self.assertEqual(fields[fields.index("InstanceName") + 1], "KRVWAWI")
            udp.settimeout(0.5)
            udp.sendto(b"\x04ANDERE\x00", ("127.0.0.1", port))
            with self.assertRaises(socket.timeout):
                udp.recvfrom(4096)

    # -- the session options ----------------------------------------------------------------------------------

    def test_dblib_needs_quoted_identifiers_switched_on(self):
        db = self.connect()
        self.assertEqual(db.execute('SELECT COUNT(*) FROM "dbo"."tKunde"'), [None])
        self.assertIn((102, 15, "Incorrect syntax near 'dbo'."), dblib.messages)
        # Off, a double-quoted text is a string.
        self.assertEqual(db.execute('SELECT "dbo"')[0]["rows"], [("dbo",)])
        result = db.execute(QI + 'SELECT COUNT(*) FROM "dbo"."tKunde"')
        self.assertEqual(result[0]["rows"][0][0], 6)
        self.assertEqual(result[0]["columns"][0], ("", dblib.SYBINT4))

    def test_text_is_cut_at_the_textsize(self):
        db = self.connect()
        long_text = "ä" * 3000
        db.execute(QI + "INSERT INTO \"dbo\".\"tOauthToken\" (\"cAnbieter\", \"cRefreshToken\", \"dErstellt\") "
                        f"VALUES ('lang', N'{long_text}', GETDATE())")
        select_it = 'SELECT "cRefreshToken" FROM "dbo"."tOauthToken" WHERE "cAnbieter" = \'lang\''
        self.assertEqual(len(db.execute(QI + select_it)[0]["rows"][0][0]), 2048)
        db.execute("SET TEXTSIZE 2147483647")
        self.assertEqual(db.execute(QI + select_it)[0]["rows"][0][0], long_text)

    def test_ansi_warnings_decide_about_too_long_text(self):
        db = self.connect()
        db.execute(QI + "INSERT INTO \"dbo\".\"tVersion\" (\"cVersion\") VALUES ('1.2.3.4.5.6.7.8.9.10.11.12')")
        self.assertEqual(dblib.messages, [])
        db.execute("SET ANSI_WARNINGS ON")
        self.assertEqual(db.execute(QI + "INSERT INTO \"dbo\".\"tVersion\" (\"cVersion\") "
                                         "VALUES ('1.2.3.4.5.6.7.8.9.10.11.12')"), [None])
        self.assertEqual(dblib.messages[0][:2], (8152, 16))
        db.execute(QI + "DELETE FROM \"dbo\".\"tVersion\" WHERE \"cVersion\" LIKE '1.2.%'")

    # -- typed parameters -------------------------------------------------------------------------------------

    def test_typed_parameters_round_trip(self):
        db = self.connect()
        result = self.executesql(
            db, "SELECT @i AS i, @b AS b, @f AS f, @t AS t, @v AS v, @n AS n, @x AS x, @d AS d, @z AS z, "
                "CAST(@t AS varchar(40)) AS narrow",
            "@i int, @b bigint, @f bit, @t nvarchar(40), @v varchar(10), @n nvarchar(10), @x varbinary(8), "
            "@d datetime, @z float",
            ("@i", dblib.SYBINT4, -42), ("@b", dblib.SYBINT8, 2**40 + 7), ("@f", dblib.SYBBIT, True),
            ("@t", 231, "Größe 5 € – Łódź"), ("@v", 231, "abcdefghijklmn"), ("@n", 231, None),
            ("@x", dblib.SYBVARBINARY, b"\x00\x07\xd1"), ("@d", dblib.SYBDATETIME, (45000, 300 * 3600 + 150)),
            ("@z", dblib.SYBFLT8, 2.5))
        self.assertEqual(result[0]["rows"], [(-42, 2**40 + 7, True, "Größe 5 € – Łódź", "abcdefghij", None,
                                              b"\x00\x07\xd1", (45000, 300 * 3600 + 150), 2.5,
                                              # Code page 1252 has no Ł and no ź.
                                              "Größe 5 € – ?ód?")])
        self.assertEqual(result[-1], {"status": 0})

    def test_empty_text_stays_distinct_from_null(self):
        db = self.connect()
        db.execute("SET QUOTED_IDENTIFIER ON SET ANSI_NULLS ON")
        rows = db.execute("SELECT CASE WHEN '' IS NULL THEN 'null' ELSE 'leer' END, "
                          "CASE WHEN NULL IS NULL THEN 'null' ELSE 'leer' END, LEN('')")[0]["rows"]
        self.assertEqual(rows, [("leer", "null", 0)])
        # A NOT NULL column takes an empty text and refuses NULL, as the archive's workflow rows need.
        insert = ('INSERT INTO "dbo"."tWorkflowAktion" ("kWorkflow", "xXMLObjekt", "nPos", "cName") '
                  "VALUES (1, @x, 0, '')")
        self.assertEqual(self.executesql(db, insert, "@x nvarchar(max)", ("@x", 231, None))[0], None)
        self.assertEqual(dblib.messages[0][0], 515)
        self.assertEqual(self.executesql(db, insert, "@x nvarchar(max)", ("@x", 231, "<a/>"))[0], {"count": 1})

    def test_executesql_checks_its_parameters(self):
        db = self.connect()
        cases = [
            ([(None, dblib.SYBVARBINARY, b"SELECT 1")], 214),
            ([(None, 231, "SELECT @a"), (None, 231, "@a int")], 8178),
            ([(None, 231, "SELECT @a"), (None, 231, "@b int"), ("@b", dblib.SYBINT4, 1)], 137),
        ]
        for params, number in cases:
            with self.subTest(number=number):
                db.rpc("sp_executesql", params)
                self.assertEqual(dblib.messages[0][0], number)
        self.assertEqual(db.rpc("sp_nichtda", [])[0], None)
        self.assertEqual(dblib.messages[0][0], 2812)
        self.assertEqual(db.execute("SELECT 1")[0]["rows"], [(1,)])

    # -- what the ERP's rows do -------------------------------------------------------------------------------

    def test_scope_identity_holds_only_inside_its_batch(self):
        db = self.connect()
        insert = (QI + 'INSERT INTO "dbo"."tWorkflowEvent" ("nEvent", "nObjekt", "cDisplayName", "nSortierung") '
                  "VALUES (900, 1, 'x', 1) "
                  'INSERT INTO "dbo"."tWorkflow" ("cName", "nEvent", "nObjekt", "nVerknuepfung", "nPos", "nTyp", '
                  '"nApplikation", "nSchedulerOptions", "nSchedulerHour", "nSchedulerMinute", "nSchedulerDayValue",'
                  ' "nSchedulerMonthValue") VALUES (@n, 900, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0); '
                  "SELECT SCOPE_IDENTITY() AS id")
        inner = self.executesql(db, insert, "@n nvarchar(255)", ("@n", 231, "Identität"))
        key = inner[-2]["rows"][0][0]
        self.assertEqual(inner[-2]["columns"][0][1], dblib.SYBNUMERIC)
        self.assertGreater(key, 0)
        after = db.execute("SELECT SCOPE_IDENTITY(), @@IDENTITY")[0]["rows"]
        self.assertEqual(after, [(None, key)])

    def test_output_parameters_come_back(self):
        db = self.connect()
        result = self.executesql(
            db, QI + 'INSERT INTO "dbo"."tOauthToken" ("cAnbieter", "cRefreshToken", "dErstellt") '
                     "VALUES (@a, N'r', GETDATE()); SET @id = SCOPE_IDENTITY(); SET @echo = @a + N'!'",
            "@a nvarchar(50), @id int OUTPUT, @echo nvarchar(60) OUTPUT", ("@a", 231, "Google"),
            ("@id", dblib.SYBINT4, 0, True), ("@echo", 231, "", True))
        outputs = result[-1]["outputs"]
        self.assertGreater(outputs["@id"], 1)
        self.assertEqual(outputs["@echo"], "Google!")
        self.assertEqual(result[-1]["status"], 0)
        self.executesql(db, "SET @x = 1", "@x int", ("@x", dblib.SYBINT4, 0, True))
        self.assertEqual(dblib.messages[0][0], 8162)

    def test_rowversions_rise_database_wide_and_travel_big_endian(self):
        db = self.connect()
        join = (QI + 'SELECT * FROM "dbo"."tKunde" JOIN "dbo"."tKundenGruppe" ON "dbo"."tKunde"."kKundenGruppe" '
                '= "dbo"."tKundenGruppe"."kKundenGruppe" WHERE kKunde=1;')
        before = db.execute(join)[0]
        names = [name for name, _ in before["columns"]]
        self.assertEqual(names.count("bRowversion"), 2)
        first = before["rows"][0][names.index("bRowversion")]
        self.assertEqual(len(first), 8)
        highest = db.execute(QI + 'SELECT MAX("bRowversion") FROM "dbo"."tKunde"')[0]["rows"][0][0]
        db.execute(QI + 'UPDATE "dbo"."tKundenGruppe" SET "fRabatt" = 1 WHERE "kKundenGruppe" = 4')
        db.execute(QI + 'UPDATE "dbo"."tKunde" SET "cWWW" = \'https://example.de\' WHERE "kKunde" = 1')
        after = db.execute(join)[0]["rows"][0][names.index("bRowversion")]
        group = db.execute(QI + 'SELECT "bRowversion" FROM "dbo"."tKundenGruppe" WHERE "kKundenGruppe" = 4')
        self.assertEqual(int.from_bytes(after, "big"), int.from_bytes(group[0]["rows"][0][0], "big") + 1)
        self.assertGreater(after, first)
        selection = self.executesql(
            db, 'SELECT kKunde FROM "dbo"."tKunde" WHERE bRowversion > @LastRowversion ORDER BY bRowversion '
                "OFFSET 0 ROWS FETCH NEXT @RowCount ROWS ONLY;",
            "@LastRowversion bigint, @RowCount int", ("@LastRowversion", dblib.SYBINT8, int.from_bytes(highest, "big")),
            ("@RowCount", dblib.SYBINT4, 10))
        self.assertEqual(selection[0]["rows"], [(1,)])
        db.execute(QI + 'UPDATE "dbo"."tKunde" SET "bRowversion" = 0 WHERE "kKunde" = 1')
        self.assertEqual(dblib.messages[0][0], 272)

    def test_transactions_commit_and_roll_back(self):
        db = self.connect()
        count = QI + 'SELECT COUNT(*) FROM "dbo"."tansprechpartner"'
        before = db.execute(count)[0]["rows"][0][0]
        add = 'INSERT INTO "dbo"."tansprechpartner" ("kKunde", "cName") VALUES (@k, @n)'
        db.execute("BEGIN TRANSACTION")
        self.executesql(db, add, "@k int, @n varchar(50)", ("@k", dblib.SYBINT4, 1), ("@n", 231, "Zwischenstand"))
        self.assertEqual(db.execute(count)[0]["rows"][0][0], before + 1)
        db.execute("ROLLBACK")
        self.assertEqual(db.execute(count)[0]["rows"][0][0], before)
        self.executesql(db, "BEGIN TRAN; " + add + "; COMMIT", "@k int, @n varchar(50)",
                        ("@k", dblib.SYBINT4, 1), ("@n", 231, "Bleibt"))
        self.assertEqual(db.execute(count)[0]["rows"][0][0], before + 1)
        db.execute("COMMIT")
        self.assertEqual(dblib.messages[0][0], 3902)

    def test_rows_changed_from_outside_while_serving(self):
        db = self.connect()
        select_it = QI + 'SELECT "bRowversion", "cKundenNr" FROM "dbo"."tKunde" WHERE "kKunde" = 3'
        version = db.execute(select_it)[0]["rows"][0][0]
        changed = sql_mode(self.data, "UPDATE \"dbo\".\"tKunde\" SET \"cKundenNr\" = 'K-3-neu' WHERE \"kKunde\" = 3")
        self.assertEqual(changed, [{"count": 1}])
        row = db.execute(select_it)[0]["rows"][0]
        self.assertEqual(row[1], "K-3-neu")
        self.assertGreater(row[0], version)
        listed = sql_mode(self.data, 'SELECT "cName" FROM "dbo"."tFirma" ORDER BY "kFirma"')
        self.assertEqual(listed[0]["rows"][0], ["Müller & Söhne Handels GmbH"])

    def test_a_failed_statement_of_a_batch_is_reported_and_the_batch_goes_on(self):
        out = subprocess.run([sys.executable, os.path.join(HERE, "tds_peer.py"), "--data", self.data, "--sql",
                              'SELECT 1 FROM "dbo"."tNirgends"; SELECT 7 AS n'],
                             capture_output=True, text=True, timeout=60)
        lines = [json.loads(line) for line in out.stdout.splitlines()]
        self.assertEqual(1, out.returncode, out.stderr)
        self.assertEqual(208, lines[0]["error"])
        self.assertIn("tNirgends", lines[0]["message"])
        self.assertEqual([[7]], lines[1]["rows"])

    def test_the_erps_statements_run_as_written(self):
        """Each statement shape that a client of this ERP sends, with its named values as typed parameters."""
        db = self.connect()
        db.execute("SET QUOTED_IDENTIFIER ON SET ANSI_NULLS ON SET ANSI_WARNINGS ON SET ANSI_PADDING ON "
                   "SET CONCAT_NULL_YIELDS_NULL ON SET ARITHABORT ON SET TEXTSIZE 2147483647")
        key = ("@ID", dblib.SYBINT4, 2)
        cases = [
            ('SELECT COUNT(*) FROM "dbo"."tKunde";', "", [], 1),
            ('SELECT kKundenGruppe, cName FROM "dbo"."tKundenGruppe";', "", [], 4),
            ('SELECT kKundenKategorie, cName FROM "dbo"."tKundenKategorie";', "", [], 4),
            ('SELECT kLieferant FROM "dbo"."tlieferant" WHERE bRowversion > @LastRowversion and cAktiv = \'Y\' '
             "ORDER BY bRowversion;", "@LastRowversion bigint", [("@LastRowversion", dblib.SYBINT8, 0)], 2),
            ('SELECT kKunde FROM "dbo"."tKunde" WHERE bRowversion > @LastRowversion and (kKundenGruppe in (2,3) '
             "or kKundenKategorie in (1)) ORDER BY bRowversion OFFSET 0 ROWS FETCH NEXT @RowCount ROWS ONLY;",
             "@LastRowversion bigint, @RowCount int", [("@LastRowversion", dblib.SYBINT8, 0),
                                                      ("@RowCount", dblib.SYBINT4, 2)], 2),
            ('SELECT * FROM "dbo"."tlieferant" WHERE kLieferant=@ID;', "@ID int", [("@ID", dblib.SYBINT4, 1)], 1),
            ('SELECT * FROM "dbo"."tKunde" JOIN "dbo"."tKundenGruppe" ON "dbo"."tKunde"."kKundenGruppe" = '
             '"dbo"."tKundenGruppe"."kKundenGruppe" WHERE kKunde=@ID;', "@ID int", [key], 1),
            ('SELECT * FROM "dbo"."tAdresse" WHERE kKunde=@ID ORDER BY kAdresse;', "@ID int", [key], 2),
            ('SELECT * FROM "dbo"."tansprechpartner" WHERE kKunde=@ID ORDER BY kAnsprechpartner;', "@ID int",
             [key], 1),
            ('SELECT * FROM "dbo"."tkontodaten" WHERE kLieferant=@ID ORDER BY kKontoDaten;', "@ID int",
             [("@ID", dblib.SYBINT4, 1)], 1),
            ('SELECT "cVersion" FROM "dbo"."tVersion";', "", [], 1),
            ('SELECT "cName", "nObjekt" FROM "dbo"."tWorkflow" WHERE "cName" LIKE \'%VOLANDRIX%\';', "", [], 0),
            ('SELECT MAX(nPos) AS "nPos" FROM "dbo"."tWorkflow" WHERE ("nEvent" = 1) AND ("nObjekt" = 8);', "",
             [], 1),
            ('SELECT MAX(nEvent) AS "nEvent" FROM "dbo"."tWorkflowEvent";', "", [], 1),
            ('SELECT "kVorlagenset" FROM "Report"."tVorlagenset" WHERE ("cName" = @cName) AND '
             '("nVorlagensettyp" = @nVorlagensettyp);', "@cName nvarchar(255), @nVorlagensettyp int",
             [("@cName", 231, "Rechnungskorrektur"), ("@nVorlagensettyp", dblib.SYBINT4, 4)], 1),
            ("SELECT cName, cStrasse, cPLZ, cOrt, cLand, cTel, cFax, cEMail, cWWW, cIBAN, kEMailEinstellungen, "
             "cServerSMTP, nPortSMTP,  cNutzernameSMTP, cPasswortSMTP, cAbsender, nSecurity, kOauthToken FROM "
             '"dbo"."tEMailEinstellung" JOIN "dbo"."tFirma" ON "dbo"."tEMailEinstellung"."kFirma" = '
             '"dbo"."tFirma"."kFirma" WHERE cAktiv=\'Y\';', "", [], 2),
            ('SELECT cRefreshToken FROM "dbo"."tOauthToken" WHERE kOauthToken = @kOauthToken;',
             "@kOauthToken int", [("@kOauthToken", dblib.SYBINT4, 1)], 1),
            ('UPDATE "dbo"."tEMailEinstellung" SET cServerSMTP = @cServerSMTP, nPortSMTP = @nPortSMTP, '
             "cNutzernameSMTP = @cNutzernameSMTP, cPasswortSMTP = @cPasswortSMTP,  cAbsender = @cAbsender, "
             "nSecurity = @nSecurity, kOauthToken = @kOauthToken WHERE kEMailEinstellungen = "
             "@kEMailEinstellungen;", "@cServerSMTP nvarchar(255), @nPortSMTP int, @cNutzernameSMTP "
             "nvarchar(255), @cPasswortSMTP nvarchar(1024), @cAbsender nvarchar(255), @nSecurity int, "
             "@kOauthToken int, @kEMailEinstellungen int",
             [("@cServerSMTP", 231, "groupware.example"), ("@nPortSMTP", dblib.SYBINT4, 25),
              ("@cNutzernameSMTP", 231, "vxsmtp#KRV-Archive+%28Nordlicht+Versand+UG%29"),
              ("@cPasswortSMTP", 231, "A1B2"), ("@cAbsender", 231, "post@nordlicht-versand.de"),
              ("@nSecurity", dblib.SYBINT4, 4), ("@kOauthToken", dblib.SYBINT4, None),
              ("@kEMailEinstellungen", dblib.SYBINT4, 2)], "count 1"),
            ('DELETE FROM "dbo"."tOauthToken" WHERE kOauthToken = @kOauthToken;', "@kOauthToken int",
             [("@kOauthToken", dblib.SYBINT4, 999)], "count 0"),
        ]
        for statement, definitions, values, expected in cases:
            with self.subTest(statement=statement[:60]):
                result = self.executesql(db, statement, definitions, *values)
                self.assertNotEqual(result[0], None, dblib.messages)
                if isinstance(expected, int):
                    self.assertEqual(len(result[0]["rows"]), expected)
                else:
                    self.assertEqual(result[0], {"count": int(expected.split()[1])})
        functions = db.execute("SELECT TOP (1) ISNULL(cWWW, N'-') AS w, CAST(kKunde AS varchar(10)) + 'x' AS k, "
                               "DATEADD(day, 1, dErstellt) AS d, LEN(cKundenNr) AS n FROM tKunde ORDER BY kKunde "
                               "DESC")[0]
        self.assertEqual(functions["rows"], [("-", "6x", functions["rows"][0][2], 7)])
        self.assertEqual([kind for _, kind in functions["columns"]][2:], [dblib.SYBDATETIME, dblib.SYBINT4])
        mail = db.execute('SELECT "nSecurity", "kOauthToken", "cNutzernameSMTP" FROM "dbo"."tEMailEinstellung" '
                          'WHERE "kEMailEinstellungen" = 2')[0]["rows"]
        self.assertEqual(mail, [(4, None, "vxsmtp#KRV-Archive+%28Nordlicht+Versand+UG%29")])

    # -- faults on request ------------------------------------------------------------------------------------

    def test_a_hanging_statement_ends_with_a_cancel(self):
        self.peer.rules(hang=['"tlieferant"'])
        db = self.connect(timeout=1)
        self.assertEqual(db.execute(QI + 'SELECT * FROM "dbo"."tlieferant"'), [None])
        self.assertIn(dblib.SYBETIME, [number for number, _ in dblib.errors])
        self.peer.rules()
        self.assertEqual(db.execute("SELECT 2")[0]["rows"], [(2,)])

    def test_fail_and_drop_at_a_chosen_statement(self):
        self.peer.rules(fail=["SELECT 'b'@2=1205"], drop=["SELECT 'd'"])
        db = self.connect(timeout=10)
        self.assertEqual(db.execute("SELECT 'b'")[0]["rows"], [("b",)])
        db.execute("SELECT 'b'")
        self.assertEqual(dblib.messages[0][0], 1205)
        self.assertEqual(db.execute("SELECT 'b'")[0]["rows"], [("b",)])
        db.execute("SELECT 'd'")
        self.assertTrue(db.dead)

    def test_login_faults(self):
        for action in ("hang", "drop", "fail"):
            with self.subTest(action=action):
                self.peer.rules(**{action: ["LOGIN"]})
                with self.assertRaises(dblib.DbError):
                    dblib.Connection("erp", USER, PASSWORD, "quorumledger", timeout=2)
        self.peer.rules()
        self.assertEqual(self.connect(timeout=10).execute("SELECT 1")[0]["rows"], [(1,)])

    def test_a_line_dropped_inside_a_transaction_leaves_nothing_behind(self):
        self.peer.rules(drop=['"tWorkflowAktion"'])
        db = self.connect(timeout=10)
        count = QI + 'SELECT COUNT(*) FROM "dbo"."tWorkflow"'
        before = db.execute(count)[0]["rows"][0][0]
        self.executesql(
            db, 'BEGIN TRAN; INSERT INTO "dbo"."tWorkflow" ("cName", "nEvent", "nObjekt", "nVerknuepfung", "nPos", '
                '"nTyp", "nApplikation", "nSchedulerOptions", "nSchedulerHour", "nSchedulerMinute", '
                '"nSchedulerDayValue", "nSchedulerMonthValue") VALUES (N\'Halb\', 1, 6, 0, 1, 0, 63, 0, 0, 0, 0, 0); '
                'INSERT INTO "dbo"."tWorkflowAktion" ("kWorkflow", "xXMLObjekt", "nPos", "cName") '
                "VALUES (SCOPE_IDENTITY(), N'<x/>', 0, ''); COMMIT")
        self.assertTrue(db.dead)
        self.peer.rules()
        # The write waits for the dropped client's lock, so it succeeds only once that transaction is gone.
        again = self.connect(timeout=60)
        self.assertEqual(again.execute(QI + 'DELETE FROM "dbo"."tWorkflow" WHERE "cName" = N\'nichts\'')[0],
                         {"count": 0})
        self.assertEqual(again.execute(count)[0]["rows"][0][0], before)

    def test_clients_that_want_less_encryption(self):
        # "request" encrypts only the login, "off" nothing; this server does not insist.
        for mode in ("request", "off"):
            with self.subTest(mode=mode):
                conf = os.path.join(self.folder.name, f"{mode}.conf")
                with open(self.conf) as source, open(conf, "w") as target:
                    target.write(source.read().replace("encryption = require", f"encryption = {mode}"))
                env = dict(os.environ, FREETDSCONF=conf)
                out = subprocess.run(["tsql", "-S", "erp", "-U", USER, "-P", PASSWORD, "-o", "q"],
                                     input="SELECT 'gut'\ngo\nexit\n", capture_output=True, text=True, env=env,
                                     timeout=60).stdout
                self.assertIn("gut", out)

    def test_mail_passwords_are_enciphered_as_the_erp_does(self):
        cipher = tds_data.MailCipher("Geheimnis", "Salz1234")
        printed = subprocess.run(["openssl", "enc", "-aes-256-cbc", "-pbkdf2", "-iter", "1000", "-md", "sha1", "-S",
                                  b"Salz1234".hex(), "-pass", "pass:Geheimnis", "-P"], capture_output=True,
                                 text=True, check=True).stdout
        self.assertIn(f"key={cipher.key.upper()}", printed)
        self.assertIn(f"iv ={cipher.iv.upper()}", printed)
        with tempfile.TemporaryDirectory() as folder:
            out = sql_mode_with(folder, 'SELECT "cPasswortSMTP", MAILDECRYPT("cPasswortSMTP") FROM '
                                        '"dbo"."tEMailEinstellung" ORDER BY "kEMailEinstellungen"',
                                "--mail-cipher", "Geheimnis:Salz1234")
            (oauth, _), (hex_text, plain) = out[0]["rows"]
            self.assertEqual(oauth, "")
            self.assertRegex(hex_text, "^([0-9A-F]{32})+$")
            self.assertEqual(plain, tds_data.SAMPLE_MAIL_PASSWORD)

    def test_generated_customers(self):
        with tempfile.TemporaryDirectory() as folder:
            out = sql_mode_with(folder, 'SELECT COUNT(*), COUNT(DISTINCT "kKundenGruppe") FROM "dbo"."tKunde"',
                                "--customers", "2000")
            self.assertEqual(out[0]["rows"], [[2006, 4]])


def sql_mode_with(data, sql, *arguments):
    out = subprocess.run([sys.executable, os.path.join(HERE, "tds_peer.py"), "--data", data, *arguments, "--sql",
                          sql], capture_output=True, text=True, timeout=120)
    return [json.loads(line) for line in out.stdout.splitlines()]


if __name__ == "__main__":
    unittest.main()
