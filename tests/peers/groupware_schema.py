"""The groupware server's view of its API: every record, list and remote method, field by field.

A field type is one of the scalar names below, ("enum", n) for an enumeration of n values, ("set", n) for a set of
n members (a bit mask), a record name, INTS or STRS for the plain arrays, or ("list", record) for a list of records.
The order of the fields is the order on the wire.
"""

INT = "Integer"
BOOL = "Boolean"
INT64 = "Int64"
DOUBLE = "Double"
DATETIME = "TDateTime"
STRING = "string"
BINARY = "Binary"
INTS = "IntegerArray"
STRS = "StringArray"


def enum(count):
    return ("enum", count)


def bitset(count):
    return ("set", count)


def listof(record):
    return ("list", record)


LOCK = "LockData"

RECORDS = {
    LOCK: [("LockState", enum(3)), ("UserRef", INT), ("UserName", STRING)],
    # Items
    "AddressItem": [("Text", STRING), ("ContactRef", INT)],
    "ReadingUser": [("UserRef", INT), ("UserName", STRING)],
    "AttachmentItem": [
        ("ID", INT), ("Name", STRING), ("Size", INT), ("Revision", INT), ("RevGroup", INT), ("UserRef", INT),
        ("UserName", STRING), ("ContentID", STRING), ("ContentType", STRING), ("Created", DATETIME),
    ],
    "ComLinkItem": [
        ("ItemRef", INT), ("Kind", enum(6)), ("Category", enum(5)), ("Preferred", BOOL), ("Text", STRING),
        ("Relevance", DOUBLE), ("Mru", BOOL),
    ],
    "RecurrenceItem": [
        ("ID", INT), ("Count", INT), ("DayNumber", INT), ("DayType", enum(11)), ("OccurDays", bitset(7)),
        ("Recurrence", enum(4)), ("Periodicity", INT),
    ],
    "ProtocolItem": [
        ("Date", DATETIME), ("UserRef", INT), ("UserName", STRING), ("RuleName", STRING), ("Text", STRING),
    ],
    "AppointmentProperties": [
        ("Location", STRING), ("ShowAs", enum(4)), ("EditorData", BINARY), ("ViewData", BINARY),
    ],
    "ContactProperties": [
        ("Salutation", STRING), ("Title", STRING), ("Firstname", STRING), ("Secondname", STRING),
        ("Lastname", STRING), ("Callname", STRING), ("Company", STRING), ("Birthday", DATETIME), ("Url", STRING),
        ("Sex", enum(4)), ("Picture", BINARY), ("EditorData", BINARY), ("ViewData", BINARY),
        ("ComLinks", listof("ComLinkItem")),
    ],
    "EmailProperties": [
        ("Header", STRING), ("MessageID", STRING), ("EditorData", BINARY), ("ViewData", BINARY),
        ("EnvelopeTo", "AddressItem"), ("CC", listof("AddressItem")), ("BCC", listof("AddressItem")),
        ("ReplyTo", listof("AddressItem")),
    ],
    "FaxProperties": [("Header", STRING), ("EditorData", BINARY), ("ViewData", BINARY)],
    "LetterProperties": [("Header", STRING), ("EditorData", BINARY), ("ViewData", BINARY), ("Kind", enum(2))],
    "NoteProperties": [("EditorData", BINARY), ("ViewData", BINARY)],
    "MessageProperties": [("MessageID", STRING), ("EditorData", BINARY), ("ViewData", BINARY), ("State", enum(5))],
    "TaskProperties": [
        ("Progress", enum(5)), ("Percent", INT), ("Done", DATETIME), ("EditorData", BINARY), ("ViewData", BINARY),
    ],
    "CallProperties": [("State", enum(4)), ("EditorData", BINARY), ("ViewData", BINARY)],
    "FileProperties": [("ViewData", BINARY)],
    "ItemProperties": [
        ("Appointment", "AppointmentProperties"), ("Contact", "ContactProperties"), ("Email", "EmailProperties"),
        ("Fax", "FaxProperties"), ("Letter", "LetterProperties"), ("Note", "NoteProperties"),
        ("Message", "MessageProperties"), ("Task", "TaskProperties"), ("Call", "CallProperties"),
        ("Files", "FileProperties"),
    ],
    "items.UserFieldItem": [
        ("FieldRef", INT), ("Name", STRING), ("Description", STRING), ("Visible", enum(3)), ("Condition", STRING),
        ("Highlight", BOOL), ("ReadOnly", BOOL), ("DataType", enum(9)), ("Validation", STRING), ("Values", STRING),
        ("Regex", STRING), ("DisplayFormat", STRING), ("Value", STRING),
    ],
    "VariableItem": [("Name", STRING), ("Data", STRING)],
    "DetailedItem": [
        ("ID", INT), ("RefID", INT), ("GroupRef", INT), ("GroupName", STRING), ("GroupPath", STRING),
        ("GroupForceTopic", BOOL), ("GroupPrevRef", INT), ("UserRef", INT), ("UserName", STRING),
        ("UserPrevRef", INT), ("TopicRef", INT), ("TopicName", STRING), ("TopicPath", STRING), ("TopicPrevRef", INT),
        ("ColorRef", INT), ("ColorCode", INT), ("ColorName", STRING), ("ColorPrevRef", INT), ("TemplateRef", INT),
        ("TemplateName", STRING), ("TextBlockRef", INT), ("TextBlockName", STRING), ("TextBlockPath", STRING),
        ("State", enum(8)), ("Kind", enum(10)), ("PreviousKind", enum(10)), ("Priority", enum(5)),
        ("Flags", bitset(18)), ("Classified", INTS), ("From", "AddressItem"), ("Recipients", listof("AddressItem")),
        ("Subject", STRING), ("Number", STRING), ("Size", INT), ("StartDate", DATETIME), ("EndDate", DATETIME),
        ("Remind", DATETIME), ("NextWorkflow", DATETIME), ("ReadingUsers", listof("ReadingUser")), ("LockData", LOCK),
        ("Created", DATETIME), ("Modified", DATETIME), ("Protocol", listof("ProtocolItem")),
        ("Remarks", listof("ProtocolItem")), ("Attachments", listof("AttachmentItem")),
        ("Recurrence", "RecurrenceItem"), ("Properties", "ItemProperties"),
        ("UserFields", listof("items.UserFieldItem")), ("RemindUsers", INTS), ("ReadUsers", INTS), ("Rules", INTS),
        ("Variables", listof("VariableItem")), ("Pop3Ref", INT), ("ExcludesAi", bitset(7)),
    ],
    # Users
    "users.UserFieldItem": [
        ("FieldRef", INT), ("Name", STRING), ("Description", STRING), ("Visible", enum(3)), ("Condition", STRING),
        ("Highlight", BOOL), ("ReadOnly", BOOL), ("DataType", enum(9)), ("Validation", STRING), ("Values", STRING),
        ("Regex", STRING), ("DisplayFormat", STRING), ("Value", STRING),
    ],
    "UserApiKey": [("Token", STRING), ("Name", STRING), ("Created", DATETIME)],
    "users.ItemFormat": [("New", enum(2)), ("Answer", enum(3)), ("Forward", enum(3)), ("Kind", enum(10))],
    "User": [
        ("ID", INT), ("ProfileRef", INT), ("ProfileName", STRING), ("CategoryRefs", INTS), ("State", enum(2)),
        ("Username", STRING), ("Password", STRING), ("FormattedName", STRING), ("SupervisorRef", INT),
        ("Use2fa", enum(2)), ("Totp", STRING), ("ApiKeys", listof("UserApiKey")), ("Signature", BINARY),
        ("Picture", BINARY), ("OnlineState", enum(4)), ("UserFields", listof("users.UserFieldItem")),
        ("Login", DATETIME), ("LockData", LOCK), ("Created", DATETIME), ("Modified", DATETIME),
    ],
    "UserInfo": [
        ("ID", INT), ("Token", STRING), ("SystemRights", STRS), ("PersonalRights", STRS), ("DownFileExts", STRS),
        ("UpFileExts", STRS), ("ItemFormats", listof("users.ItemFormat")), ("Username", STRING),
        ("FormattedName", STRING), ("Signature", BINARY), ("Picture", BINARY), ("OnlineState", enum(4)),
        ("UserFields", listof("users.UserFieldItem")), ("Created", DATETIME), ("Modified", DATETIME),
    ],
    "UserItem": [
        ("ID", INT), ("ProfileRef", INT), ("ProfileName", STRING), ("CategoryRefs", INTS), ("State", enum(2)),
        ("Username", STRING), ("FormattedName", STRING), ("SupervisorRef", INT), ("OnlineState", enum(4)),
        ("Login", DATETIME), ("Picture", BINARY), ("LockData", LOCK), ("Created", DATETIME), ("Modified", DATETIME),
    ],
    # User fields
    "UserField": [
        ("ID", INT), ("Name", STRING), ("Description", STRING), ("Protects", bitset(15)), ("Visible", enum(3)),
        ("Condition", STRING), ("Highlight", BOOL), ("ReadOnly", BOOL), ("DataType", enum(9)), ("Kinds", bitset(11)),
        ("Validation", STRING), ("Values", STRING), ("Regex", STRING), ("Match", STRING), ("RemoveChars", STRING),
        ("Weight", INT), ("DisplayFormat", STRING), ("Order", INT), ("LockData", LOCK), ("Created", DATETIME),
        ("Modified", DATETIME),
    ],
    # Groups
    "GroupSignatures": [
        ("EmailSignatureRef", INT), ("FaxSignatureRef", INT), ("LetterSignatureRef", INT),
        ("MessageSignatureRef", INT), ("CallSignatureRef", INT), ("AppointmentSignatureRef", INT),
        ("TaskSignatureRef", INT), ("NoteSignatureRef", INT), ("ContactSignatureRef", INT), ("FileSignatureRef", INT),
    ],
    "Group": [
        ("ID", INT), ("ParentRef", INT), ("CategoryRefs", INTS), ("UserRefs", INTS), ("Signatures", "GroupSignatures"),
        ("Order", INT), ("WorkSpace", enum(5)), ("Name", STRING), ("Path", STRING), ("Email", STRING),
        ("Phone", STRING), ("Fax", STRING), ("Mobile", STRING), ("PostalAddress", STRING), ("Message", STRING),
        ("ForceTopic", BOOL), ("LockData", LOCK), ("Created", DATETIME), ("Modified", DATETIME),
    ],
    # Filters
    "filters.UserFieldItem": [
        ("FieldRef", INT), ("DataType", enum(9)), ("Compare", enum(12)), ("Value", STRING), ("Combine", enum(2)),
        ("Order", INT),
    ],
    "Filter": [
        ("ID", INT), ("ParentRef", INT), ("ViewOptionRef", INT), ("GroupRefs", INTS), ("UserRefs", INTS),
        ("TopicRefs", INTS), ("ColorRefs", INTS), ("CategoryRefs", INTS), ("Order", INT), ("WorkSpace", enum(4)),
        ("Name", STRING), ("Path", STRING), ("Icon", BINARY), ("LoadGroups", enum(3)), ("LoadUsers", enum(3)),
        ("LoadTopics", enum(3)), ("LoadColors", enum(3)), ("Options", bitset(2)), ("SearchFor", STRING),
        ("SearchFields", bitset(7)), ("States", bitset(8)), ("Kinds", bitset(10)), ("Priorities", bitset(5)),
        ("PositiveFlags", bitset(18)), ("NegativeFlags", bitset(18)), ("MinClassified", INT), ("MaxClassified", INT),
        ("StartDate", DATETIME), ("StartOperator", enum(5)), ("StartField", enum(4)), ("EndDate", DATETIME),
        ("EndOperator", enum(5)), ("EndField", enum(4)), ("MinAge", DOUBLE), ("MaxAge", DOUBLE), ("MinSize", INT),
        ("MaxSize", INT), ("MinRemind", DOUBLE), ("MaxRemind", DOUBLE), ("UserFields", listof("filters.UserFieldItem")),
        ("LockData", LOCK), ("Created", DATETIME), ("Modified", DATETIME),
    ],
    # SMTP accounts, categories, colours, topics
    "SmtpAccount": [
        ("ID", INT), ("Name", STRING), ("State", enum(2)), ("Host", STRING), ("Port", INT), ("Timeout", INT),
        ("MaxSize", INT), ("Authenticate", enum(3)), ("Encrypt", enum(3)), ("SslKind", enum(6)), ("Username", STRING),
        ("Password", STRING), ("Kind", enum(3)), ("Filter", STRING), ("FilterRecipients", STRING),
        ("Flags", bitset(2)), ("FromOverwrite", STRING), ("ToOverwrite", STRING), ("ErrorCount", INT),
        ("Message", STRING), ("LockData", LOCK), ("Created", DATETIME), ("Modified", DATETIME),
    ],
    "Category": [
        ("ID", INT), ("FilterRefs", INTS), ("GroupRefs", INTS), ("UserRefs", INTS), ("TopicRefs", INTS),
        ("ColorRefs", INTS), ("TextBlockRefs", INTS), ("Name", STRING), ("LockData", LOCK), ("Created", DATETIME),
        ("Modified", DATETIME),
    ],
    "Color": [
        ("ID", INT), ("CategoryRefs", INTS), ("WorkSpace", enum(4)), ("Order", INT), ("Code", INT), ("Name", STRING),
        ("LockData", LOCK), ("Created", DATETIME), ("Modified", DATETIME),
    ],
    "Topic": [
        ("ID", INT), ("ParentRef", INT), ("CategoryRefs", INTS), ("Order", INT), ("WorkSpace", enum(4)),
        ("Name", STRING), ("Path", STRING), ("LockData", LOCK), ("Created", DATETIME), ("Modified", DATETIME),
    ],
    # Profiles
    "profiles.ItemFormat": [("New", enum(2)), ("Answer", enum(3)), ("Forward", enum(3))],
    "Profile": [
        ("ID", INT), ("UserRefs", INTS), ("Name", STRING), ("SystemRights", STRS), ("PersonalRights", STRS),
        ("DownFileExts", STRS), ("UpFileExts", STRS), ("ItemFormats", listof("profiles.ItemFormat")),
        ("LockData", LOCK), ("Created", DATETIME), ("Modified", DATETIME),
    ],
    # Rules
    "RuleRecurrence": [
        ("ID", INT), ("Count", INT), ("DayNumber", INT), ("DayType", enum(11)), ("OccurDays", bitset(7)),
        ("Recurrence", enum(4)), ("Periodicity", INT), ("StartDate", DATETIME), ("EndDate", DATETIME),
        ("NextOccurrence", DATETIME),
    ],
    "Rule": [
        ("ID", INT), ("CategoryRefs", INTS), ("FilterRefs", INTS), ("Order", INT), ("State", enum(2)),
        ("Name", STRING), ("Kind", enum(2)), ("Triggers", bitset(10)), ("Recurrence", "RuleRecurrence"),
        ("ExpertData", STRING), ("SourceCode", STRING), ("Compiled", BOOL), ("Message", STRING), ("LockData", LOCK),
        ("Created", DATETIME), ("Modified", DATETIME),
    ],
    "RuleItem": [
        ("ID", INT), ("Order", INT), ("State", enum(2)), ("Name", STRING), ("Kind", enum(2)),
        ("Triggers", bitset(10)), ("Compiled", BOOL), ("Message", STRING), ("LockData", LOCK), ("Created", DATETIME),
        ("Modified", DATETIME),
    ],
    # Server information
    "ServerInfo": [
        ("OnlineSince", DATETIME), ("ServerTime", DATETIME), ("Version", STRING), ("Connections", INT),
        ("MaxConnections", INT), ("HttpPort", INT), ("RpcpPort", INT), ("KeepAlive", BOOL), ("Compress", BOOL),
        ("UseRpcps", BOOL), ("UseSSL", BOOL), ("MethodCount", INT), ("Win32ClientVersion", STRING), ("CPU", STRING),
        ("CPUUsage", INT), ("OS", STRING), ("TotalPhysicalMemory", INT64), ("AvailablePhysicalMemory", INT64),
        ("TotalVirtualMemory", INT64), ("AvailableVirtualMemory", INT64), ("ProcessUsedMemory", INT64),
        ("ProcessReservedMemory", INT64), ("DatabaseSize", INT64), ("Hostname", STRING), ("IPAddress", STRING),
        ("DiskSize", INT64), ("DiskFree", INT64), ("ServerTimeZone", STRING), ("BiggestDatabaseTableSize", INT64),
        ("Edition", INT), ("GatewayPop3Port", INT), ("GatewaySmtpPort", INT), ("AccessPop3Port", INT),
        ("AccessSmtpPort", INT), ("UsedCuls", INT), ("MaxCuls", INT), ("PublicHost", STRING), ("PublicUrl", STRING),
    ],
}

# The object stores of the server: which record each holds, and how its messages name one of them.
STORES = {
    "items": ("DetailedItem", "Item"),
    "users": ("User", "User"),
    "groups": ("Group", "Group"),
    "filters": ("Filter", "Filter"),
    "userfields": ("UserField", "User field"),
    "smtpaccounts": ("SmtpAccount", "SMTP account"),
    "categories": ("Category", "Category"),
    "profiles": ("Profile", "Profile"),
    "colors": ("Color", "Color"),
    "topics": ("Topic", "Topic"),
    "rules": ("Rule", "Rule"),
}

ADV = [("AdvancedFields", BOOL)]
ID = [("ID", INT)]

# Remote method: (parameters, return type or None, operation, store). The operation names the server's handler.
METHODS = {
    "RpcInfo.GetServerInfo": (ADV, "ServerInfo", "server_info", None),
    "RpcItems.Get": (ID + [("MarkAsReading", BOOL)], "DetailedItem", "get", "items"),
    "RpcItems.GetComLinkList": (
        [("Search", STRING), ("Kinds", bitset(6)), ("ListMruItems", BOOL)], listof("ComLinkItem"), "comlinks", "items"),
    "RpcItems.Put": ([("Item", "DetailedItem")], None, "put", "items"),
    "RpcItems.New": ([("Item", "DetailedItem"), ("CreateLocked", BOOL)], INT, "new", "items"),
    "RpcItems.Lock": (ID, None, "lock", "items"),
    "RpcItems.Unlock": (ID, None, "unlock", "items"),
    "RpcUsers.Get": (ID, "User", "get", "users"),
    "RpcUsers.GetUserInfo": ([], "UserInfo", "user_info", "users"),
    "RpcUsers.GetList": (ADV, listof("UserItem"), "list", "users"),
    "RpcUsers.New": ([("User", "User")], INT, "new", "users"),
    "RpcUsers.Put": ([("User", "User")], None, "put", "users"),
    "RpcUsers.Lock": (ID, None, "lock", "users"),
    "RpcUsers.Unlock": (ID, None, "unlock", "users"),
    "RpcGroups.Get": (ID, "Group", "get", "groups"),
    "RpcGroups.GetList": (ADV, listof("Group"), "visible_groups", "groups"),
    "RpcGroups.GetCompleteList": (ADV, listof("Group"), "list", "groups"),
    "RpcGroups.New": ([("Group", "Group")], INT, "new", "groups"),
    "RpcGroups.Put": ([("Group", "Group")], None, "put", "groups"),
    "RpcGroups.Lock": (ID, None, "lock", "groups"),
    "RpcGroups.Unlock": (ID, None, "unlock", "groups"),
    "RpcFilters.Get": (ID, "Filter", "get", "filters"),
    "RpcFilters.GetCompleteList": (ADV, listof("Filter"), "list", "filters"),
    "RpcFilters.New": ([("Filter", "Filter")], INT, "new", "filters"),
    "RpcFilters.Put": ([("Filter", "Filter")], None, "put", "filters"),
    "RpcFilters.Lock": (ID, None, "lock", "filters"),
    "RpcFilters.Unlock": (ID, None, "unlock", "filters"),
    "RpcUserFields.GetList": ([], listof("UserField"), "list", "userfields"),
    "RpcUserFields.New": ([("UserField", "UserField")], INT, "new", "userfields"),
    "RpcSmtpAccounts.GetList": ([], listof("SmtpAccount"), "list", "smtpaccounts"),
    "RpcSmtpAccounts.New": ([("SmtpAccount", "SmtpAccount")], INT, "new", "smtpaccounts"),
    "RpcSmtpAccounts.Put": ([("SmtpAccount", "SmtpAccount")], None, "put", "smtpaccounts"),
    "RpcSmtpAccounts.Lock": (ID, None, "lock", "smtpaccounts"),
    "RpcSmtpAccounts.Unlock": (ID, None, "unlock", "smtpaccounts"),
    "RpcCategories.GetList": (ADV, listof("Category"), "list", "categories"),
    "RpcCategories.New": ([("Category", "Category")], INT, "new", "categories"),
    "RpcCategories.Put": ([("Category", "Category")], None, "put", "categories"),
    "RpcCategories.Lock": (ID, None, "lock", "categories"),
    "RpcCategories.Unlock": (ID, None, "unlock", "categories"),
    "RpcProfiles.GetList": (ADV, listof("Profile"), "list", "profiles"),
    "RpcExtensions.PutSettings": ([("ProductID", STRING), ("Settings", STRING)], None, "put_settings", None),
    "RpcColors.Get": (ID, "Color", "get", "colors"),
    "RpcColors.GetCompleteList": (ADV, listof("Color"), "list", "colors"),
    "RpcColors.Put": ([("Color", "Color")], None, "put", "colors"),
    "RpcColors.Lock": (ID, None, "lock", "colors"),
    "RpcColors.Unlock": (ID, None, "unlock", "colors"),
    "RpcTopics.Get": (ID, "Topic", "get", "topics"),
    "RpcTopics.GetCompleteList": (ADV, listof("Topic"), "list", "topics"),
    "RpcTopics.Put": ([("Topic", "Topic")], None, "put", "topics"),
    "RpcTopics.Lock": (ID, None, "lock", "topics"),
    "RpcTopics.Unlock": (ID, None, "unlock", "topics"),
    "RpcRules.GetList": ([("TriggerOption", enum(4))], listof("RuleItem"), "rules", "rules"),
    "RpcRules.New": ([("Rule", "Rule")], INT, "new", "rules"),
}

# Fields that the server keeps for itself: what a client sends there is not taken over.
SERVER_FIELDS = ("ID", "LockData", "Created", "Modified")


def is_record(kind):
    return isinstance(kind, str) and kind in RECORDS


def is_list(kind):
    return isinstance(kind, tuple) and kind[0] == "list"


def default(kind):
    """The value of a field that nobody set: zero, empty, or a record whose fields are all so."""
    if kind in (INT, INT64) or isinstance(kind, tuple) and kind[0] in ("enum", "set"):
        return 0
    if kind == BOOL:
        return False
    if kind in (DOUBLE, DATETIME):
        return 0.0
    if kind == STRING:
        return ""
    if kind == BINARY:
        return b""
    if kind in (INTS, STRS) or is_list(kind):
        return []
    if is_record(kind):
        return {name: default(field) for name, field in RECORDS[kind]}
    raise ValueError(f"unknown field type {kind!r}")


def complete(kind, value):
    """value with every field that it leaves out set to its default, recursively."""
    if is_record(kind):
        value = value or {}
        return {name: complete(field, value.get(name, default(field))) for name, field in RECORDS[kind]}
    if is_list(kind):
        return [complete(kind[1], element) for element in value or []]
    return value
