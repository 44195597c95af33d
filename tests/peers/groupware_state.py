"""The groupware server's objects, locks, logins and files, and the handlers of its 53 remote methods."""

import base64
import copy
import datetime
import json
import os
import re
import secrets
import threading

from groupware_schema import METHODS, RECORDS, SERVER_FIELDS, STORES, complete, default, is_list, is_record
from groupware_wire import BINARY, datetime_to_days

# Error codes of the server. Codes above 700 are user errors: the client reports them as such, less 700.
BAD_REQUEST = 400
LOGIN_FAILED = 401
NOT_FOUND = 404
LOCKED = 423
NOT_LOCKED = 409
UNKNOWN_METHOD = 501
DUPLICATE = 705


class ServerError(Exception):
    def __init__(self, code, message):
        super().__init__(message)
        self.code = code
        self.message = message


def now_days():
    return datetime_to_days(datetime.datetime.now().replace(microsecond=0))


# The pooled client logs in as its 32-character instance identifier, "-" and the user's name.
_INSTANCE_PREFIX = re.compile(r"^[0-9A-Fa-f]{32}-")


def account_name(login):
    return _INSTANCE_PREFIX.sub("", login, count=1)


def _to_json(kind, value):
    """A field value in the state file: binary as base64, everything else as it is."""
    if kind == BINARY:
        return base64.b64encode(value).decode("ascii")
    if is_record(kind):
        return {name: _to_json(field, value[name]) for name, field in RECORDS[kind]}
    if is_list(kind):
        return [_to_json(kind[1], element) for element in value]
    return value


def _from_json(kind, value):
    if kind == BINARY:
        return base64.b64decode(value)
    if is_record(kind):
        return complete(kind, {name: _from_json(field, value[name])
                               for name, field in RECORDS[kind] if name in value})
    if is_list(kind):
        return [_from_json(kind[1], element) for element in value]
    return value


def _seed():
    """A small server as a fresh installation has it: the administrator, two profiles and a few groups."""
    stamp = now_days()
    profiles = [
        {"ID": 1, "UserRefs": [1], "Name": "Administratoren", "SystemRights": ["Administration"],
         "PersonalRights": ["Items"], "Created": stamp, "Modified": stamp},
        {"ID": 2, "Name": "Benutzer", "PersonalRights": ["Items"], "Created": stamp, "Modified": stamp},
    ]
    users = [{"ID": 1, "ProfileRef": 1, "ProfileName": "Administratoren", "State": 1, "Username": "admin",
              "Password": "admin", "FormattedName": "Administrator", "Created": stamp, "Modified": stamp}]
    groups = [
        {"ID": 1, "Name": "Allgemein", "Path": "Allgemein", "WorkSpace": 3, "UserRefs": [1], "Created": stamp},
        {"ID": 2, "ParentRef": 1, "Name": "Kontakte", "Path": "Allgemein\\Kontakte", "WorkSpace": 3, "Order": 1,
         "Created": stamp},
        {"ID": 3, "Name": "System", "Path": "System", "WorkSpace": 0, "Created": stamp},
    ]
    info = {"OnlineSince": stamp, "Version": "8.0 build 100", "Connections": 1, "MaxConnections": 100,
            "MethodCount": len(METHODS), "KeepAlive": True, "Compress": True, "Edition": 1,
            "AccessSmtpPort": 25, "PublicHost": "localhost", "PublicUrl": "http://localhost/"}
    return {"profiles": profiles, "users": users, "groups": groups, "serverInfo": info}


def _factory_seed():
    """A server as its installer leaves it: the administrator and the SMTP relay user, the profiles "Standard" and
    "Mitarbeiter (alle)", the standard groups and filters, colours, topics, the contact user fields, the rule that
    starts the workflows, and the edition with the archive extension and an active SMTP access port."""
    stamp = now_days()

    def base(ident, **fields):
        return dict(ID=ident, Created=stamp, Modified=stamp, **fields)

    profiles = [base(1, Name="Administratoren", UserRefs=[1], SystemRights=["Administration"],
                     PersonalRights=["Items"]),
                base(2, Name="Standard", PersonalRights=["Items"]),
                base(3, Name="Mitarbeiter (alle)", PersonalRights=["Items"])]
    users = [base(1, ProfileRef=1, ProfileName="Administratoren", State=1, Username="admin", Password="admin",
                  FormattedName="Administrator"),
             base(2, ProfileRef=1, ProfileName="Administratoren", State=0, Username="vxsmtp",
                  Password="", FormattedName="SMTP-Relay")]
    groups = [base(10, Name="Allgemein", Path="Allgemein", WorkSpace=0),
              base(11, ParentRef=10, Name="Kontakte", Path="Allgemein\\Kontakte", WorkSpace=0, Order=1),
              base(12, Name="Privat", Path="Privat", WorkSpace=2),
              base(13, Name="Gesperrt", Path="Gesperrt", WorkSpace=1)]
    for number, name in enumerate(("VOLANDRIX Operator", "Buchhaltung", "Einkauf", "Geschäftsleitung",
                                   "Kundenservice", "Logistik", "Dokumenteneingang")):
        groups.append(base(20 + number, Name=name, Path=name, WorkSpace=0, Order=number))
    groups.append(base(30, ParentRef=21, Name="Mahnwesen", Path="Buchhaltung\\Mahnwesen", WorkSpace=0))
    filters = [base(40 + number, Name=name, Path=name, WorkSpace=0, Order=number)
               for number, name in enumerate(("VOLANDRIX OPERATOR", "ALLE MITARBEITER", "BUCHHALTUNG", "EINKAUF",
                                              "GESCHÄFTSLEITUNG", "KUNDENSERVICE", "LOGISTIK", "Mir zugewiesen",
                                              "Wichtig", "Erinnerungen Heute", "Spamverdacht", "Bearbeitet",
                                              "Dokumenteneingang", "Freizugeben", "Dokumente", "Aufgaben",
                                              "Notizen", "Dateien"))]
    filters.append(base(60, Name="Offene Anfragen", Path="Offene Anfragen", WorkSpace=0, Order=20))
    filters.append(base(61, Name="Gesperrte Ansicht", Path="Gesperrte Ansicht", WorkSpace=1, Order=21))
    colors = [base(70, Name="Rot", Code=0x0000FF, WorkSpace=0), base(71, Name="Grün", Code=0x00FF00, WorkSpace=0),
              base(72, Name="", Code=0xFF0000, WorkSpace=0)]
    topics = [base(80, Name="Allgemein", Path="Allgemein", WorkSpace=0),
              base(81, Name="Intern", Path="Intern", WorkSpace=1)]
    userfields = [base(90 + number, Name=name, DataType=0, Kinds=1 << 8)
                  for number, name in enumerate(("KRVContactKey", "KRVContactGroup", "Kontakttyp",
                                                 "Lieferantennummer", "Kundennummer", "USt-IdNr", "IBAN", "BIC",
                                                 "Belegabsender", "Belegempfaenger"))]
    rules = [base(100, Name="Spamfilter", Order=1, State=1, Triggers=1),
             base(101, Name="W O R K F L O W S", Order=5, State=1, Triggers=1)]
    info = {"OnlineSince": stamp, "Version": "8.1 build 2040", "Connections": 1, "MaxConnections": 100,
            "MethodCount": len(METHODS), "KeepAlive": True, "Compress": True, "Edition": 8,
            "AccessSmtpPort": 2525, "PublicHost": "groupware.example", "PublicUrl": "https://groupware.example"}
    return {"profiles": profiles, "users": users, "groups": groups, "filters": filters, "colors": colors,
            "topics": topics, "userfields": userfields, "rules": rules, "serverInfo": info}


# The stores whose objects lie in a tree; the server gives them their path from the names along it.
TREE_STORES = ("groups", "filters", "topics")


class State:
    """Everything the server knows. One lock guards it all; every handler runs under it."""

    def __init__(self, state_file=None, users=(), factory=False, session_locks=False):
        self.lock = threading.RLock()
        self.session_locks = session_locks
        self.state_file = state_file
        self.stores = {store: {} for store in STORES}
        self.locks = {}  # (store, id) -> login name that holds it
        self.settings = {}
        self.files = {}  # server path -> (file name, bytes)
        self.uploads = []  # (path, query, file name, size), for tests to look at
        self.info = complete("ServerInfo", {})
        self.next_id = 1000
        seed = _factory_seed() if factory else _seed()
        if state_file and os.path.exists(state_file):
            with open(state_file, encoding="utf-8") as file:
                seed = json.load(file)
        self._load(seed)
        for name, password in users:
            self._add_account(name, password)

    def _load(self, data):
        for store, (record, _) in STORES.items():
            for value in data.get(store, []):
                obj = _from_json(record, value)
                self.stores[store][obj["ID"]] = obj
                self.next_id = max(self.next_id, obj["ID"] + 1)
        if "serverInfo" in data:
            self.info = _from_json("ServerInfo", data["serverInfo"])
        self.settings = dict(data.get("settings", {}))
        for path, (name, content) in data.get("files", {}).items():
            self.files[path] = (name, _from_json(BINARY, content))
        self.next_id = max(self.next_id, data.get("nextId", 0))

    def _add_account(self, name, password):
        for user in self.stores["users"].values():
            if user["Username"] == name:
                user["Password"] = password
                return
        stamp = now_days()
        user = complete("User", {"ID": self._new_id(), "ProfileRef": 1, "State": 1, "Username": name,
                                 "Password": password, "FormattedName": name, "Created": stamp, "Modified": stamp})
        self.stores["users"][user["ID"]] = user

    def _new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def save(self):
        """Writes the whole state, so that a test can compare what the server holds with what it expects."""
        if not self.state_file:
            return
        data = {store: [_to_json(record, obj) for obj in self.stores[store].values()]
                for store, (record, _) in STORES.items()}
        data["serverInfo"] = _to_json("ServerInfo", self.info)
        data["settings"] = self.settings
        data["files"] = {path: [name, _to_json(BINARY, content)] for path, (name, content) in self.files.items()}
        data["locks"] = [[store, ident, owner] for (store, ident), owner in self.locks.items()]
        data["nextId"] = self.next_id
        temporary = f"{self.state_file}.{os.getpid()}.tmp"
        with open(temporary, "w", encoding="utf-8") as file:
            json.dump(data, file, ensure_ascii=False, indent=1)
        os.replace(temporary, self.state_file)

    # -----------------------------------------------------------------------------------------------------------------
    # Logins

    def login(self, login, password):
        """The user record of a login, or the server's refusal."""
        if not login:
            raise ServerError(LOGIN_FAILED, "Authentication required")
        name = account_name(login)
        with self.lock:
            for user in self.stores["users"].values():
                if user["Username"].lower() == name.lower():
                    if user["Password"] != password or user["State"] != 1:
                        break
                    return user
        raise ServerError(LOGIN_FAILED, "Invalid user name or password")

    # -----------------------------------------------------------------------------------------------------------------
    # Remote methods

    def call(self, method, values, login):
        """Runs one remote method for login with its decoded parameters; returns the value of its Return."""
        params, result, operation, store = METHODS[method]
        with self.lock:
            user = self.login(*login)
            session = (login[0], user)
            handler = getattr(self, "_" + operation)
            answer = handler(store, session, *values)
            if operation in ("put", "new", "lock", "unlock", "put_settings"):
                self.save()
            return copy.deepcopy(answer)

    def lie(self, method, values, login, how):
        """Runs one remote method and answers what does not fit the call (see --lie of groupware_peer.py)."""
        with self.lock:
            if (method, how) == ("RpcItems.Lock", "edit"):
                item = self._find("items", values[0])
                item["Subject"] = "Changed by another user"
                item["Modified"] = now_days()
                return self.call(method, values, login)
            answer = self.call(method, values, login)
            if (method, how) == ("RpcItems.Get", "bare"):
                return complete("DetailedItem", {"ID": answer["ID"]})
            if method in ("RpcItems.Get", "RpcItems.New") and how == "other":
                asked = answer["ID"] if method == "RpcItems.Get" else answer
                other = next((item for ident, item in sorted(self.stores["items"].items())
                              if ident != asked and item["Kind"] == 8), None)
                if other is None:
                    raise ServerError(BAD_REQUEST, "No other contact to answer with")
                return self._view("items", other) if method == "RpcItems.Get" else other["ID"]
            if method == "RpcItems.New":
                return int(how)
            raise ServerError(BAD_REQUEST, f"No wrong answer {how!r} to {method}")

    def _find(self, store, ident):
        obj = self.stores[store].get(ident)
        if obj is None:
            raise ServerError(NOT_FOUND, f"{STORES[store][1]} id ({ident}) not found")
        return obj

    def _lock_data(self, store, ident):
        owner = self.locks.get((store, ident))
        if owner is None:
            return default("LockData")
        holder = next((u for u in self.stores["users"].values()
                       if u["Username"].lower() == account_name(owner).lower()), None)
        return {"LockState": 2, "UserRef": holder["ID"] if holder else 0, "UserName": account_name(owner)}

    def _view(self, store, obj):
        shown = copy.deepcopy(obj)
        shown["LockData"] = self._lock_data(store, obj["ID"])
        if store == "users":
            shown["Password"] = ""  # a password is taken, never handed out
        return shown

    def _get(self, store, session, ident, *ignored):
        return self._view(store, self._find(store, ident))

    def _list(self, store, session, *ignored):
        record = LIST_RECORDS.get(store)
        shown = [self._view(store, obj) for obj in sorted(self.stores[store].values(), key=lambda o: o["ID"])]
        if record:
            shown = [{name: obj.get(name, default(field)) for name, field in RECORDS[record]} for obj in shown]
        return shown

    def _visible_groups(self, store, session, *ignored):
        # The groups a user works in: neither the system's own nor forbidden ones.
        return [g for g in self._list(store, session) if g["WorkSpace"] not in (0, 1)]

    def _rules(self, store, session, option):
        wanted = {0: None, 1: 2, 2: 6, 3: 7}[option]  # trigger bit that each option asks for
        return [r for r in self._list(store, session) if wanted is None or r["Triggers"] & (1 << wanted)]

    def _check_unique(self, store, obj, ident=None):
        key = {"users": "Username", "userfields": "Name"}.get(store)
        if not key:
            return
        if not obj[key]:
            raise ServerError(BAD_REQUEST, f"{STORES[store][1]} without {key}")
        for other in self.stores[store].values():
            if other["ID"] != ident and other[key].lower() == obj[key].lower():
                raise ServerError(DUPLICATE, f"{STORES[store][1]} {obj[key]} already exists")

    def _new(self, store, session, obj, create_locked=False):
        self._check_unique(store, obj)
        stamp = now_days()
        obj = copy.deepcopy(obj)
        obj.update(ID=self._new_id(), LockData=default("LockData"), Created=stamp, Modified=stamp)
        self._set_path(store, obj)
        self.stores[store][obj["ID"]] = obj
        if create_locked:
            self.locks[(store, obj["ID"])] = session[0]
        return obj["ID"]

    def _put(self, store, session, obj):
        ident = obj["ID"]
        current = self._find(store, ident)
        if self.locks.get((store, ident)) != session[0]:
            raise ServerError(NOT_LOCKED, f"{STORES[store][1]} id ({ident}) is not locked by you")
        self._check_unique(store, obj, ident)
        updated = copy.deepcopy(obj)
        for name in SERVER_FIELDS:
            updated[name] = current[name]
        updated["Modified"] = now_days()
        self._set_path(store, updated)
        if store == "users" and not updated["Password"]:
            updated["Password"] = current["Password"]  # an account read back has no password to send
        self.stores[store][ident] = updated

    def _set_path(self, store, obj):
        # A client that names no path gets the one of the tree; one that names its own keeps it.
        if store not in TREE_STORES or obj["Path"]:
            return
        parent = self.stores[store].get(obj["ParentRef"]) if obj["ParentRef"] else None
        obj["Path"] = parent["Path"] + "\\" + obj["Name"] if parent else obj["Name"]

    def _lock(self, store, session, ident):
        self._find(store, ident)
        owner = self.locks.get((store, ident))
        if owner is not None and owner != session[0]:
            raise ServerError(LOCKED, f"{STORES[store][1]} id ({ident}) is locked by {account_name(owner)}")
        self.locks[(store, ident)] = session[0]

    def _unlock(self, store, session, ident):
        # A lock belongs to the session (the login with its instance identifier) that took it, and only that one
        # may take it again; but the account may release it from any of its sessions, as a user's other client can
        # release what a broken one left behind; with session_locks only the session that took it may.
        self._find(store, ident)
        owner = self.locks.get((store, ident))
        if self.session_locks:
            mine = owner == session[0]
        else:
            mine = owner is not None and account_name(owner).lower() == account_name(session[0]).lower()
        if not mine:
            raise ServerError(NOT_LOCKED, f"{STORES[store][1]} id ({ident}) is not locked by you")
        del self.locks[(store, ident)]

    def _comlinks(self, store, session, search, kinds, list_mru):
        found = []
        for item in sorted(self.stores["items"].values(), key=lambda o: o["ID"]):
            if item["Kind"] != 8:  # contacts only
                continue
            for link in item["Properties"]["Contact"]["ComLinks"]:
                if kinds & (1 << link["Kind"]) and search.lower() in link["Text"].lower():
                    found.append(dict(link, ItemRef=item["ID"], Mru=bool(list_mru and link["Mru"])))
        return found

    def _user_info(self, store, session):
        user = session[1]
        profile = self.stores["profiles"].get(user["ProfileRef"], default("Profile"))
        formats = [dict(f, Kind=kind) for kind, f in enumerate(profile["ItemFormats"])]
        info = {name: copy.deepcopy(user.get(name, default(field))) for name, field in RECORDS["UserInfo"]}
        info.update(Token=secrets.token_hex(16), SystemRights=profile["SystemRights"],
                    PersonalRights=profile["PersonalRights"], DownFileExts=profile["DownFileExts"],
                    UpFileExts=profile["UpFileExts"], ItemFormats=formats)
        return info

    def _server_info(self, store, session, advanced):
        info = copy.deepcopy(self.info)
        info["ServerTime"] = info["ServerTime"] or now_days()
        return info

    def _put_settings(self, store, session, product, settings):
        if not product:
            raise ServerError(BAD_REQUEST, "Extension without product id")
        self.settings[product] = settings

    # -----------------------------------------------------------------------------------------------------------------
    # Files

    def upload(self, login, path, query, name, content):
        with self.lock:
            self.login(*login)
            if not path or not name:
                raise ServerError(BAD_REQUEST, "Upload without path or file name")
            self.files[path] = (name, content)
            self.uploads.append((path, query, name, len(content)))
            self.save()

    def download(self, login, path):
        with self.lock:
            self.login(*login)
            if path not in self.files:
                raise ServerError(NOT_FOUND, f"File ({path}) not found")
            return self.files[path]


# The lists whose elements are a shorter record than the store keeps.
LIST_RECORDS = {"users": "UserItem", "rules": "RuleItem"}
