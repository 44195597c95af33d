"""The ERP database of the database stand-in: its tables in SQL Server's types, and German sample data.

Each schema ("dbo", "Report") is a SQLite file of its own, attached under the schema's name, so that quoted
two-part names resolve as they do on the server. Column types are declared with SQL Server's type names; the
engine reads them back to describe result columns. Text columns compare without regard to case and ignore
trailing blanks, as the server's default collation does.
"""

import datetime
import hashlib
import os
import random
import sqlite3
import subprocess

SCHEMAS = ("dbo", "Report")

# (name, type, nullable); the first INT column named in IDENTITY is the table's identity.
TABLES = {
    ("dbo", "tKundenGruppe"): [
        ("kKundenGruppe", "IDENTITY", False),
        ("cName", "VARCHAR(255)", False),
        ("fRabatt", "DECIMAL(5,2)", False),
        ("cStandard", "CHAR(1)", False),
        ("bRowversion", "ROWVERSION", False),
    ],
    ("dbo", "tKundenKategorie"): [
        ("kKundenKategorie", "IDENTITY", False),
        ("cName", "VARCHAR(255)", False),
        ("bRowversion", "ROWVERSION", False),
    ],
    ("dbo", "tKunde"): [
        ("kKunde", "IDENTITY", False),
        ("kKundenGruppe", "INT", False),
        ("kKundenKategorie", "INT", True),
        ("cKundenNr", "VARCHAR(30)", False),
        ("cWWW", "VARCHAR(255)", True),
        ("cEbayName", "VARCHAR(100)", True),
        ("cGeburtstag", "VARCHAR(20)", True),
        ("cHRNr", "VARCHAR(50)", True),
        ("cSperre", "CHAR(1)", False),
        ("nZahlungsziel", "INT", False),
        ("fRabatt", "DECIMAL(5,2)", False),
        ("dErstellt", "DATETIME", False),
        ("bRowversion", "ROWVERSION", False),
    ],
    ("dbo", "tAdresse"): [
        ("kAdresse", "IDENTITY", False),
        ("kKunde", "INT", False),
        ("nTyp", "TINYINT", False),
        ("nStandard", "TINYINT", False),
        ("cFirma", "NVARCHAR(255)", True),
        ("cZusatz", "NVARCHAR(255)", True),
        ("cAnrede", "VARCHAR(30)", True),
        ("cTitel", "VARCHAR(50)", True),
        ("cVorname", "NVARCHAR(255)", True),
        ("cName", "NVARCHAR(255)", True),
        ("cStrasse", "NVARCHAR(255)", True),
        ("cAdressZusatz", "VARCHAR(255)", True),
        ("cPLZ", "VARCHAR(24)", True),
        ("cOrt", "NVARCHAR(255)", True),
        ("cLand", "VARCHAR(255)", True),
        ("cTel", "VARCHAR(50)", True),
        ("cFax", "VARCHAR(50)", True),
        ("cMobil", "VARCHAR(50)", True),
        ("cMail", "VARCHAR(255)", True),
        ("cUSTID", "VARCHAR(20)", True),
        ("bRowversion", "ROWVERSION", False),
    ],
    ("dbo", "tansprechpartner"): [
        ("kAnsprechpartner", "IDENTITY", False),
        ("kKunde", "INT", True),
        ("kLieferant", "INT", True),
        ("cAnrede", "VARCHAR(30)", True),
        ("cVorname", "NVARCHAR(255)", True),
        ("cName", "NVARCHAR(255)", True),
        ("cAbteilung", "VARCHAR(255)", True),
        ("cTel", "VARCHAR(50)", True),
        ("cFax", "VARCHAR(50)", True),
        ("cMobil", "VARCHAR(50)", True),
        ("cMail", "VARCHAR(255)", True),
        ("bRowversion", "ROWVERSION", False),
    ],
    ("dbo", "tkontodaten"): [
        ("kKontoDaten", "IDENTITY", False),
        ("kKunde", "INT", True),
        ("kLieferant", "INT", True),
        ("cBankName", "VARCHAR(255)", True),
        ("cInhaber", "VARCHAR(255)", True),
        ("cBLZ", "VARCHAR(20)", True),
        ("cKontoNr", "VARCHAR(30)", True),
        ("cIBAN", "VARCHAR(50)", True),
        ("cBIC", "VARCHAR(20)", True),
        ("bRowversion", "ROWVERSION", False),
    ],
    ("dbo", "tlieferant"): [
        ("kLieferant", "IDENTITY", False),
        ("cLieferantID", "VARCHAR(20)", False),
        ("cFirma", "NVARCHAR(255)", True),
        ("cFirmenZusatz", "VARCHAR(255)", True),
        ("cAnrede", "VARCHAR(30)", True),
        ("cVorname", "NVARCHAR(255)", True),
        ("cNachname", "NVARCHAR(255)", True),
        ("cStrasse", "NVARCHAR(255)", True),
        ("cAdresszusatz", "VARCHAR(255)", True),
        ("cPLZ", "VARCHAR(24)", True),
        ("cOrt", "NVARCHAR(255)", True),
        ("cLand", "VARCHAR(255)", True),
        ("cTelZentralle", "VARCHAR(50)", True),
        ("cTelDurchwahl", "VARCHAR(50)", True),
        ("cFax", "VARCHAR(50)", True),
        ("cEMail", "VARCHAR(255)", True),
        ("cWWW", "VARCHAR(255)", True),
        ("cUstid", "VARCHAR(20)", True),
        ("cAktiv", "CHAR(1)", False),
        ("fMindestbestellwert", "MONEY", False),
        ("bRowversion", "ROWVERSION", False),
    ],
    ("dbo", "tVersion"): [
        ("cVersion", "VARCHAR(20)", False),
    ],
    ("dbo", "tFirma"): [
        ("kFirma", "IDENTITY", False),
        ("cName", "NVARCHAR(255)", False),
        ("cUnternehmer", "VARCHAR(255)", True),
        ("cStrasse", "NVARCHAR(255)", True),
        ("cPLZ", "VARCHAR(24)", True),
        ("cOrt", "NVARCHAR(255)", True),
        ("cLand", "VARCHAR(255)", True),
        ("cTel", "VARCHAR(50)", True),
        ("cFax", "VARCHAR(50)", True),
        ("cEMail", "VARCHAR(255)", True),
        ("cWWW", "VARCHAR(255)", True),
        ("cBank", "VARCHAR(255)", True),
        ("cIBAN", "VARCHAR(50)", True),
        ("cBIC", "VARCHAR(20)", True),
        ("cUSTID", "VARCHAR(20)", True),
        ("bRowversion", "ROWVERSION", False),
    ],
    ("dbo", "tEMailEinstellung"): [
        ("kEMailEinstellungen", "IDENTITY", False),
        ("kFirma", "INT", False),
        ("cAktiv", "CHAR(1)", False),
        ("cServerSMTP", "VARCHAR(255)", False),
        ("nPortSMTP", "INT", False),
        ("cNutzernameSMTP", "VARCHAR(255)", False),
        ("cPasswortSMTP", "VARCHAR(1024)", False),
        ("cAbsender", "VARCHAR(255)", False),
        ("nSecurity", "TINYINT", False),
        ("kOauthToken", "INT", True),
        ("bRowversion", "ROWVERSION", False),
    ],
    ("dbo", "tOauthToken"): [
        ("kOauthToken", "IDENTITY", False),
        ("cAnbieter", "VARCHAR(50)", False),
        ("cRefreshToken", "NVARCHAR(MAX)", False),
        ("dErstellt", "DATETIME", False),
    ],
    ("dbo", "tWorkflow"): [
        ("kWorkflow", "IDENTITY", False),
        ("cName", "NVARCHAR(255)", False),
        ("nEvent", "INT", False),
        ("nObjekt", "INT", False),
        ("nVerknuepfung", "INT", False),
        ("nPos", "INT", False),
        ("nTyp", "INT", False),
        ("nApplikation", "INT", False),
        ("nSchedulerOptions", "INT", False),
        ("nSchedulerHour", "INT", False),
        ("nSchedulerMinute", "INT", False),
        ("nSchedulerDayValue", "INT", False),
        ("nSchedulerMonthValue", "INT", False),
        ("cBedingung", "NVARCHAR(MAX)", True),
    ],
    ("dbo", "tWorkflowEvent"): [
        ("nEvent", "INT", False),
        ("nObjekt", "INT", False),
        ("cDisplayName", "NVARCHAR(255)", False),
        ("nSortierung", "INT", False),
    ],
    ("dbo", "tWorkflowAktion"): [
        ("kWorkflowAktion", "IDENTITY", False),
        ("kWorkflow", "INT", False),
        ("xXMLObjekt", "NVARCHAR(MAX)", False),
        ("nPos", "INT", False),
        ("cName", "NVARCHAR(255)", False),
    ],
    ("Report", "tVorlagenset"): [
        ("kVorlagenset", "IDENTITY", False),
        ("cName", "NVARCHAR(255)", False),
        ("nVorlagensettyp", "INT", False),
        ("nStandard", "BIT", False),
    ],
}

PRIMARY_KEYS = {("dbo", "tWorkflowEvent"): ("nEvent", "nObjekt")}

# The ERP's indexes on what its clients look rows up by; without them a large data set is read row by row.
INDEXES = [("dbo", "tKunde", "bRowversion"), ("dbo", "tlieferant", "bRowversion"), ("dbo", "tAdresse", "kKunde"),
           ("dbo", "tansprechpartner", "kKunde"), ("dbo", "tansprechpartner", "kLieferant"),
           ("dbo", "tkontodaten", "kKunde"), ("dbo", "tkontodaten", "kLieferant")]

DEFAULTS = {"ROWVERSION": "0", "DATETIME": None}


def length_of(sql_type):
    """The declared length of a text or binary type, None for MAX or a type without one."""
    if "(" not in sql_type or sql_type.split("(")[0] in ("DECIMAL", "NUMERIC"):
        return None
    inner = sql_type.split("(", 1)[1].rstrip(")")
    return None if inner.upper() == "MAX" else int(inner)


def is_text(sql_type):
    return sql_type.split("(")[0] in ("VARCHAR", "NVARCHAR", "CHAR", "NCHAR")


def table_ddl(schema, table, columns):
    lines = []
    for name, sql_type, nullable in columns:
        if sql_type == "IDENTITY":
            # INTEGER PRIMARY KEY makes the column the row id, which SQLite counts up like an identity.
            lines.append(f'"{name}" INTEGER PRIMARY KEY AUTOINCREMENT')
            continue
        # SQLite wants a number in a type's parentheses; -1 stands for MAX.
        line = f'"{name}" {sql_type.replace("(MAX)", "(-1)")}'
        if not nullable:
            line += " NOT NULL"
        if sql_type == "ROWVERSION":
            line += " DEFAULT 0"
        if is_text(sql_type):
            line += " COLLATE CI"
            length = length_of(sql_type)
            if length is not None:
                # Named so that the engine can report it as SQL Server's truncation error; without
                # ANSI_WARNINGS the server takes the text as it is.
                line += (f' CONSTRAINT "trunc_{name}" CHECK (length("{name}") <= {length} OR '
                         "tsql_ansi_warnings() = 0)")
        base = sql_type.split("(")[0]
        if base in NUMBER_TYPES:
            # SQLite would keep a text that is no number; the server refuses to convert it.
            line += f' CONSTRAINT "type_{name}" CHECK (typeof("{name}") IN (\'integer\', \'real\', \'null\'))'
        elif base == "DATETIME":
            line += f' CONSTRAINT "date_{name}" CHECK (tsql_is_datetime("{name}"))'
        lines.append(line)
    key = PRIMARY_KEYS.get((schema, table))
    if key:
        lines.append("PRIMARY KEY (" + ", ".join(f'"{k}"' for k in key) + ")")
    return f'CREATE TABLE "{schema}"."{table}" (\n    ' + ",\n    ".join(lines) + "\n)"


NUMBER_TYPES = ("INT", "BIGINT", "SMALLINT", "TINYINT", "BIT", "FLOAT", "REAL", "DECIMAL", "NUMERIC", "MONEY")
DATETIME_FORMS = ("%Y-%m-%d %H:%M:%S.%f", "%Y-%m-%d %H:%M:%S", "%Y-%m-%d %H:%M", "%Y-%m-%d", "%Y%m%d",
                  "%Y-%m-%dT%H:%M:%S.%f", "%Y-%m-%dT%H:%M:%S")


def is_datetime(value):
    """Whether a text is a date the server would take."""
    if value is None:
        return True
    if not isinstance(value, str):
        return False
    for form in DATETIME_FORMS:
        try:
            datetime.datetime.strptime(value.strip(), form)
            return True
        except ValueError:
            pass
    return False


def rowversion_triggers(schema, table):
    """Every insert and update raises the database-wide row version and stamps the row with it."""
    out = []
    for event in ("INSERT", "UPDATE"):
        out.append(
            f'CREATE TRIGGER "{schema}"."rv_{table}_{event.lower()}" AFTER {event} ON "{table}" BEGIN '
            f'UPDATE "__dbts" SET "value" = "value" + 1; '
            f'UPDATE "{table}" SET "bRowversion" = (SELECT "value" FROM "__dbts") WHERE rowid = NEW.rowid; END')
    return out


def ci_collation(left, right):
    """SQL Server's default collation: letter case and trailing blanks do not count."""
    a = left.rstrip(" ").casefold()
    b = right.rstrip(" ").casefold()
    return (a > b) - (a < b)


def connect(folder, timeout=30.0):
    """A SQLite connection with both schemas attached; the caller manages transactions itself."""
    connection = sqlite3.connect(":memory:", timeout=timeout, isolation_level=None, check_same_thread=False)
    connection.create_collation("CI", ci_collation)
    connection.create_function("tsql_is_datetime", 1, is_datetime, deterministic=True)
    connection.create_function("tsql_ansi_warnings", 0, lambda: 1, deterministic=True)
    for schema in SCHEMAS:
        connection.execute("ATTACH DATABASE ? AS " + f'"{schema}"', (os.path.join(folder, schema + ".sqlite"),))
        connection.execute(f'PRAGMA "{schema}".busy_timeout = {int(timeout * 1000)}')
    return connection


def exists(folder):
    return all(os.path.exists(os.path.join(folder, s + ".sqlite")) for s in SCHEMAS)


class MailCipher:
    """How the ERP enciphers the passwords of its mail settings: AES-256-CBC under a key and IV drawn from a
    password and a salt by PBKDF2-HMAC-SHA-1, as upper-case hexadecimal text. The standard library has no AES,
    so the openssl command does the block work."""

    def __init__(self, password, salt):
        derived = hashlib.pbkdf2_hmac("sha1", password.encode("cp1252"), salt.encode("cp1252"), 1000, 48)
        self.key, self.iv = derived[:32].hex(), derived[32:].hex()

    def _openssl(self, data, decrypt):
        command = ["openssl", "enc", "-aes-256-cbc", "-K", self.key, "-iv", self.iv] + (["-d"] if decrypt else [])
        return subprocess.run(command, input=data, capture_output=True, check=True).stdout

    def encrypt(self, text):
        if not text:
            return ""
        return self._openssl(text.encode("utf-8"), False).hex().upper()

    def decrypt(self, hex_text):
        if not hex_text:
            return ""
        try:
            return self._openssl(bytes.fromhex(hex_text), True).decode("utf-8")
        except (ValueError, subprocess.CalledProcessError):
            return None


def create(folder, customers=0, seed=1, cipher=None):
    """Creates the database in folder with the sample data and, on request, that many generated customers.
    With a mail cipher the mail settings hold enciphered passwords; without, they hold none."""
    os.makedirs(folder, exist_ok=True)
    for schema in SCHEMAS:
        path = os.path.join(folder, schema + ".sqlite")
        if os.path.exists(path):
            os.remove(path)
    connection = connect(folder)
    connection.execute("BEGIN")
    connection.execute('CREATE TABLE "dbo"."__dbts" ("value" INTEGER NOT NULL)')
    connection.execute('INSERT INTO "dbo"."__dbts" VALUES (2000)')
    for (schema, table), columns in TABLES.items():
        connection.execute(table_ddl(schema, table, columns))
        if any(t == "ROWVERSION" for _, t, _ in columns):
            for trigger in rowversion_triggers(schema, table):
                connection.execute(trigger)
    for schema, table, column in INDEXES:
        connection.execute(f'CREATE INDEX "{schema}"."ix_{table}_{column}" ON "{table}" ("{column}")')
    fill_samples(connection, cipher)
    if customers:
        generate_customers(connection, customers, seed)
    connection.execute("COMMIT")
    connection.close()


def insert(connection, table, **values):
    schema = "Report" if table == "tVorlagenset" else "dbo"
    names = ", ".join(f'"{k}"' for k in values)
    marks = ", ".join("?" for _ in values)
    cursor = connection.execute(f'INSERT INTO "{schema}"."{table}" ({names}) VALUES ({marks})', list(values.values()))
    return cursor.lastrowid


CREATED = "2024-03-01 09:30:00.000"


SAMPLE_MAIL_PASSWORD = "Nordlicht-Pässwort-2024"


def fill_samples(c, cipher=None):
    insert(c, "tVersion", cVersion="1.9.4.2")
    groups = {}
    for name, discount, default in (("Endkunden", 0, "Y"), ("Händler", 10, "N"), ("Großkunden", 15, "N"),
                                    ("Behörden & Öffentliche", 5, "N")):
        groups[name] = insert(c, "tKundenGruppe", cName=name, fRabatt=discount, cStandard=default)
    categories = {}
    for name in ("Stammkunde", "Neukunde", "Premium €-Kunde", "Gesperrt"):
        categories[name] = insert(c, "tKundenKategorie", cName=name)

    def customer(number, group, category, addresses, www=None, ebay=None, birthday=None, hr=None, persons=(),
                 banks=()):
        key = insert(c, "tKunde", kKundenGruppe=groups[group], kKundenKategorie=categories.get(category),
                     cKundenNr=number, cWWW=www, cEbayName=ebay, cGeburtstag=birthday, cHRNr=hr, cSperre="N",
                     nZahlungsziel=14, fRabatt=0, dErstellt=CREATED)
        for address in addresses:
            insert(c, "tAdresse", kKunde=key, nStandard=1, **address)
        for person in persons:
            insert(c, "tansprechpartner", kKunde=key, **person)
        for bank in banks:
            insert(c, "tkontodaten", kKunde=key, **bank)
        return key

    customer("K-10001", "Endkunden", "Stammkunde",
             [dict(nTyp=1, cAnrede="Frau", cVorname="Jürgen-Änne", cName="Müller-Lüdenscheidt",
                   cStrasse="Hauptstraße 5", cPLZ="10115", cOrt="Berlin", cLand="DE", cTel="+49 30 1234567",
                   cMail="anne.mueller@beispiel.de", cUSTID="")],
             birthday="12.05.1970",
             banks=[dict(cBankName="Sparkasse Köln", cInhaber="Änne Müller", cIBAN="DE89 3704 0044 0532 0130 00",
                         cBIC="COLSDE33")])
    customer("K-10002", "Händler", "Premium €-Kunde",
             [dict(nTyp=1, cFirma="Bäckerei Groß & Söhne", cZusatz="GmbH", cAnrede="Herr", cTitel="Dr.",
                   cVorname="Björn", cName="Groß", cStrasse="Schloßallee 12", cPLZ="80331", cOrt="München",
                   cLand="DE", cTel="089 445566", cFax="089 445567", cMobil="0171 2233445",
                   cMail="info@baeckerei-gross.de", cUSTID="DE 123 456 789"),
              dict(nTyp=0, cFirma="Bäckerei Groß & Söhne", cZusatz="Lager", cName="Warenannahme",
                   cStrasse="Industriestraße 3", cPLZ="85748", cOrt="Garching", cLand="DE", cTel="089 1112223",
                   cUSTID="DE123456789\n")],
             www="https://www.bäckerei-groß.de", hr="HRB 98765",
             persons=[dict(cAnrede="Frau", cVorname="Lena", cName="Weiß", cAbteilung="Einkauf",
                           cTel="089 445566-12", cMail="lena.weiss@baeckerei-gross.de")],
             banks=[dict(cBankName="Stadtsparkasse München", cInhaber="Bäckerei Groß & Söhne GmbH",
                         cIBAN="DE02 7015 0000 0000 1234 56", cBIC="SSKMDEMMXXX")])
    customer("K-10003", "Großkunden", "Neukunde",
             [dict(nTyp=1, cFirma="Öko-Fabrik Süd AG", cAnrede="Firma", cStrasse="", cPLZ="70173",
                   cOrt="Stuttgart", cLand="DE", cMail="einkauf@oeko-sued.de")],
             persons=[dict(cAnrede="Herr", cVorname="Sören", cName="Käßmann", cTel="0711 998877",
                           cMobil="0160 5544332", cMail="s.kaessmann@oeko-sued.de"),
                      dict(cAnrede="Frau", cVorname="Zoë", cName="Straße", cFax="0711 998870")])
    customer("K-10004", "Behörden & Öffentliche", None,
             [dict(nTyp=1, cFirma="Stadtverwaltung Görlitz", cZusatz="Beschaffungsamt", cStrasse="Untermarkt 6",
                   cPLZ="02826", cOrt="Görlitz", cLand="DE", cTel="03581 670")])
    customer("K-10006", "Händler", "Stammkunde",
             [dict(nTyp=1, cFirma="上海贸易有限公司", cAnrede="Herr", cVorname="伟", cName="王",
                   cStrasse="Nanjing Road 100", cPLZ="200001", cOrt="上海", cLand="CN", cMail="wang@example.cn")])
    customer("K-10005", "Endkunden", "Gesperrt",
             [dict(nTyp=1, cAnrede="Herr", cVorname="Łukasz", cName="Nowak", cStrasse="ul. Długa 7",
                   cPLZ="00-238", cOrt="Warszawa", cLand="PL", cMail="lukasz@example.pl")],
             ebay="lukasz_nowak")

    def supplier(number, active="Y", **values):
        key = insert(c, "tlieferant", cLieferantID=number, cAktiv=active, fMindestbestellwert=250, **values)
        return key

    s1 = supplier("L-2001", cFirma="Großhandel Weißenfels", cFirmenZusatz="KG", cAnrede="Herr", cVorname="Jörg",
                  cNachname="Weißenfels", cStrasse="Am Güterbahnhof 4", cAdresszusatz="Halle 2", cPLZ="06667",
                  cOrt="Weißenfels", cLand="DE", cTelZentralle="03443 5550", cTelDurchwahl="03443 5551",
                  cFax="03443 5559", cEMail="bestellung@grosshandel-weissenfels.de",
                  cWWW="https://grosshandel-weissenfels.de", cUstid="DE 811 222 333")
    insert(c, "tansprechpartner", kLieferant=s1, cAnrede="Frau", cVorname="Märta", cName="Öztürk",
           cTel="03443 5552", cMobil="0152 1234567", cMail="m.oeztuerk@grosshandel-weissenfels.de")
    insert(c, "tkontodaten", kLieferant=s1, cBankName="Saalesparkasse", cIBAN="DE12 8005 3762 0000 1111 22",
           cBIC="NOLADE21HAL")
    supplier("L-2002", cFirma="Fränkische Verpackungen GmbH", cAnrede="Frau", cVorname="Grete",
             cNachname="Süß", cStrasse="", cPLZ="90402", cOrt="Nürnberg", cLand="DE", cTelDurchwahl="0911 23456",
             cEMail="vertrieb@fraenkische-verpackungen.de")
    supplier("L-2003", active="N", cFirma="Alte Zulieferer OHG", cStrasse="Ringstraße 1", cPLZ="12345",
             cOrt="Nordstadt", cLand="DE")

    token = insert(c, "tOauthToken", cAnbieter="Microsoft", cRefreshToken="0.AQoA-refresh-tökn-Müller",
                   dErstellt=CREATED)
    f1 = insert(c, "tFirma", cName="Müller & Söhne Handels GmbH", cUnternehmer="Änne Müller",
                cStrasse="Königsallee 27", cPLZ="40212", cOrt="Düsseldorf", cLand="DE", cTel="0211 8765430",
                cFax="0211 8765439", cEMail="info@mueller-soehne.de", cWWW="https://www.mueller-soehne.de",
                cBank="Commerzbank", cIBAN=" DE44 3004 0000 0123 4567 89 ", cBIC="COBADEFFXXX",
                cUSTID="DE987654321")
    f2 = insert(c, "tFirma", cName="Nordlicht Versand UG", cStrasse=None, cPLZ="24103", cOrt="Kiel", cLand="DE",
                cTel="0431 112233", cEMail="post@nordlicht-versand.de", cIBAN="")
    insert(c, "tEMailEinstellung", kFirma=f1, cAktiv="Y", cServerSMTP="smtp.office365.com", nPortSMTP=587,
           cNutzernameSMTP="info@mueller-soehne.de", cPasswortSMTP="", cAbsender="", nSecurity=3,
           kOauthToken=token)
    insert(c, "tEMailEinstellung", kFirma=f2, cAktiv="Y", cServerSMTP="mail.nordlicht-versand.de", nPortSMTP=465,
           cNutzernameSMTP="post@nordlicht-versand.de",
           cPasswortSMTP=cipher.encrypt(SAMPLE_MAIL_PASSWORD) if cipher else "", cAbsender="versand@nordlicht-versand.de",
           nSecurity=4, kOauthToken=None)

    for name, kind in (("Angebot", 0), ("Auftrag", 1), ("Rechnung", 2), ("Lieferschein", 3),
                       ("Rechnungskorrektur", 4), ("Mahnung", 5)):
        insert(c, "tVorlagenset", cName=name, nVorlagensettyp=kind, nStandard=1)
    insert(c, "tWorkflowEvent", nEvent=7, nObjekt=5, cDisplayName="Eigenes Ereignis", nSortierung=1)
    insert(c, "tWorkflow", cName="Rechnung per E-Mail an Kunden", nEvent=1, nObjekt=8, nVerknuepfung=0, nPos=1,
           nTyp=0, nApplikation=63, nSchedulerOptions=0, nSchedulerHour=0, nSchedulerMinute=0,
           nSchedulerDayValue=0, nSchedulerMonthValue=0)


FIRST_NAMES = ("Jürgen", "Anna", "Björn", "Käthe", "Lukas", "Sophie", "Özlem", "Maximilian", "Grete", "Fritz",
               "Ümit", "Jörg", "Marie", "Sören", "Zoë", "Heinz")
LAST_NAMES = ("Müller", "Schmidt", "Schneider", "Fischer", "Weiß", "Groß", "Bäcker", "Köhler", "Schäfer",
              "Krüger", "Hoffmann", "Wagner", "Straßburger", "Öztürk", "Lehmann", "Günther")
TOWNS = (("10115", "Berlin"), ("20095", "Hamburg"), ("80331", "München"), ("50667", "Köln"),
         ("60311", "Frankfurt am Main"), ("70173", "Stuttgart"), ("40212", "Düsseldorf"), ("01067", "Dresden"),
         ("04109", "Leipzig"), ("90402", "Nürnberg"), ("28195", "Bremen"), ("99084", "Erfurt"))
STREETS = ("Hauptstraße", "Schulstraße", "Gartenweg", "Bahnhofstraße", "Lindenallee", "Mühlenstraße",
           "Am Bürgerpark", "Königstraße", "Schloßplatz", "Große Straße")


def generate_customers(c, count, seed):
    """count more customers with an address each, in all groups and categories, for benchmarks."""
    rng = random.Random(seed)
    groups = [row[0] for row in c.execute('SELECT "kKundenGruppe" FROM "dbo"."tKundenGruppe"')]
    categories = [row[0] for row in c.execute('SELECT "kKundenKategorie" FROM "dbo"."tKundenKategorie"')] + [None]
    first = c.execute('SELECT IFNULL(MAX("kKunde"), 0) FROM "dbo"."tKunde"').fetchone()[0] + 1
    customers, addresses = [], []
    for key in range(first, first + count):
        customers.append((key, rng.choice(groups), rng.choice(categories), f"K-{50000 + key}", "N", 14, 0,
                          CREATED))
        plz, town = rng.choice(TOWNS)
        company = rng.random() < 0.4
        addresses.append((key, 1, 1, f"{rng.choice(LAST_NAMES)} {rng.choice(('GmbH', 'KG', 'AG', 'e.K.'))}"
                          if company else None, rng.choice(("Herr", "Frau")), rng.choice(FIRST_NAMES),
                          rng.choice(LAST_NAMES), f"{rng.choice(STREETS)} {rng.randint(1, 200)}", plz, town, "DE",
                          f"0{rng.randint(30, 999)} {rng.randint(100000, 9999999)}", f"kunde{key}@beispiel.de"))
    c.executemany('INSERT INTO "dbo"."tKunde" ("kKunde", "kKundenGruppe", "kKundenKategorie", "cKundenNr", '
                  '"cSperre", "nZahlungsziel", "fRabatt", "dErstellt") VALUES (?, ?, ?, ?, ?, ?, ?, ?)', customers)
    c.executemany('INSERT INTO "dbo"."tAdresse" ("kKunde", "nTyp", "nStandard", "cFirma", "cAnrede", "cVorname", '
                  '"cName", "cStrasse", "cPLZ", "cOrt", "cLand", "cTel", "cMail") '
                  'VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)', addresses)
