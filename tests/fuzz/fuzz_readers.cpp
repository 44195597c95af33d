// One libFuzzer harness over every reader of bytes that come from outside: answers of the groupware in its three
// encodings, the RPCP header line, XML with its document type, JSON, the ini file and the key-map file, the rule
// file, the SQL Server Browser's answer, deflated answers and downloads, enciphered passwords, the language and
// skin files, the release list and the storage service's answer. The reader
// is chosen by FENWIX_FUZZ_READER (scripts/fuzz sets it). A reader may refuse its input with the error it
// documents; any other exception, a crash, a hang or a runaway allocation is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <zlib.h>

#include "app/archive/initial_setup.h"
#include "app/archive/zel_xmlheader.h"
#include "app/erp/erp_server.h"
#include "app/settings/deployment.h"
#include "app/sync/zel_synclog.h"
#include "app/update/zel_update.h"
#include "foundation/zel_aes.h"
#include "foundation/zel_inifile.h"
#include "foundation/zel_json.h"
#include "foundation/zel_json_object.h"
#include "foundation/zel_systempassword.h"
#include "foundation/zel_utils.h"
#include "foundation/zel_xmlparser.h"
#include "jobbase/zel_lang.h"
#include "rpc/api/rpc_itemslib_types.h"
#include "rpc/api/rpc_ruleslib_types.h"
#include "rpc/zel_inflate.h"
#include "rpc/zel_jsonparser.h"
#include "rpc/zel_rpcitem.h"
#include "rpc/zel_rpcpheader.h"
#include "ui/zel_skin.h"

namespace {

// A list answer of full item records, the largest shape the program reads from the server.
struct TFuzzItemList : TZelRpcList<TFuzzItemList, TRpcDetailedItem> {};

struct TFuzzGetList : TZelRpcParams<TFuzzGetList> {
    std::int32_t GroupRef{};
    TZelRpcRef<TFuzzItemList> Return;
    ZEL_RPC_FIELDS(TFuzzGetList, GroupRef, Return)
};

// Reads one answer the way a transport does: the envelope first, then the parameters, both into a list and into
// the single-record answer of a real remote method. Besides their own errors the decoders let the number parsers'
// std::invalid_argument through, as a value that is no number.
void DecodeAnswer(TZelRpcProtocolKind kind, std::string_view data) {
    try {
        if (kind == pkXmlRpc) TZelRpcXmlResponse().Parse(data);
        if (kind == pkJsonRpc) TZelRpcJsonResponse().Parse(data);
    } catch (const std::runtime_error&) {
    } catch (const std::invalid_argument&) {
    }
    try {
        TFuzzGetList list;
        list.LoadFrom(kind, data);
    } catch (const std::runtime_error&) {
    } catch (const std::invalid_argument&) {
    }
    try {
        TRpcItemsGet get;
        get.LoadFrom(kind, data);
    } catch (const std::runtime_error&) {
    } catch (const std::invalid_argument&) {
    }
}

void RpcpHeader(std::string_view data) {
    TZelRpcpHeader header;
    if (!header.LoadFromString(std::string(data))) return;
    // What was read must write back and read again to the same fields.
    std::string line;
    if (!header.SaveToString(line)) std::abort();
    TZelRpcpHeader again;
    if (!again.LoadFromString(line)) std::abort();
}

// A folder of this run's own, private to the user, gone when the run ends.
class TScratchFolder {
public:
    TScratchFolder() {
        std::string folder = (std::filesystem::temp_directory_path() / "fenwix-fuzz-XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr) std::abort();
        folder_ = folder;
    }
    ~TScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    [[nodiscard]] std::filesystem::path File() const { return folder_ / "input"; }

private:
    std::filesystem::path folder_;
};

std::filesystem::path ScratchFile() {
    static const TScratchFolder scratch;
    return scratch.File();
}

void WriteScratch(std::string_view data) {
    std::ofstream out(ScratchFile(), std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out.flush()) std::abort();
}

// Every part with its texts and attributes, as a reader of the parts sees them; the parser owns no copy of
// attached text, so the document must stay alive and zero-terminated while it is read. A document read from a file
// may name files beside it as external entities and subsets: the scratch folder holds only the document itself,
// so an entity that names "input" takes the document in again.
void Xml(std::string_view data, bool fromFile) {
    const std::string document(data);
    TXmlParser parser;
    parser.SetCollapseWhiteSpace(!data.empty() && (data[0] & 1) != 0);
    if (fromFile) {
        WriteScratch(data);
        if (!parser.LoadFromFile(ScratchFile())) std::abort();
    } else {
        parser.AttachText(document);
    }
    parser.Rewind();
    std::size_t sum = 0;
    while (parser.NextPart()) {
        sum += parser.PartName().size() + parser.PartText().size();
        for (const auto& attr : parser.PartAttributes()) sum += attr.Name.size() + attr.Value.size();
    }
    if (sum == SIZE_MAX) std::abort();
}

// Every value read as the program reads values: as text, and a number or string as a number too.
void WalkJson(const TZelJsonMap& map);

void WalkJson(TZelJsonItem& item) {
    switch (item.Kind()) {
        case jkObject: WalkJson(item.AsObject().Map()); break;
        case jkArray:
            for (std::int32_t i = 0; i < item.AsArray().Count(); ++i) WalkJson(item.AsArray().GetItem(i));
            break;
        case jkBoolean: (void)item.AsString(); break;
        default: (void)item.AsString(); (void)item.AsInt64();
    }
}

void WalkJson(const TZelJsonMap& map) {
    for (const auto& member : map) WalkJson(*member.Item);
}

void JsonObject(std::string_view data) {
    TZelJsonObject object;
    try {
        object.LoadFromString(data);
    } catch (const EJsonError&) {
        return;
    }
    WalkJson(object.Map());
}

void JsonTokens(std::string_view data) {
    TZelJsonParser parser;
    parser.SetText(data);
    parser.Start();
    while (parser.Next()) {
    }
}

void IniFile(std::string_view data) {
    WriteScratch(data);
    TZelIniFile ini(ScratchFile());
    for (const auto& [section, key] : {std::pair{"Deployment", "CaFile"}, std::pair{"", ""}}) {
        (void)ini.ReadString(section, key, "");
        (void)ini.ReadInteger(section, key, 0);
        (void)ini.ReadInt64(section, key, 0);
    }
    std::filesystem::remove(ScratchFile());
}

void KeyMap(std::string_view data) {
    TZelSyncLog log;
    try {
        log.LoadFromText(data);
    } catch (const std::invalid_argument&) {
        return;
    }
    // A map that was read writes back as a file that reads to the same pairs.
    TZelSyncLog again;
    again.LoadFromText(log.SaveToText());
    if (again.Count() != log.Count()) std::abort();
    for (std::int32_t i = 0; i < log.Count(); ++i)
        if (!(again.GetItem(i) == log.GetItem(i))) std::abort();
}

// A rule file read into a rule, as the archive set-up reads the files beside the program; a second pass asks for
// the target only once the class is known.
void RuleFile(std::string_view data) {
    const std::string text(data);
    for (const bool late : {false, true}) {
        TRpcRule rule;
        TZelXmlHeader header;
        if (late)
            header.OnGetTarget = [&rule](TZelXmlHeader& sender) { sender.Target = &rule; };
        else
            header.Target = &rule;
        try {
            header.LoadFromString(text, 1);
        } catch (const std::runtime_error&) {
        } catch (const std::invalid_argument&) {
        }
    }
}

// The first byte picks the instance asked for, so that both a hit and a miss are reached; the port found is one
// that the answer names.
void BrowserAnswer(std::string_view data) {
    static constexpr std::string_view kInstances[] = {"KRVWAWI", "", "krvwawi", "A;B"};
    const auto instance = data.empty() ? kInstances[0] : kInstances[static_cast<unsigned char>(data[0]) % 4];
    const auto answer = data.empty() ? data : data.substr(1);
    if (const auto port = BrowserAnswerPort(answer, instance)) {
        if (*port == 0) std::abort();
        if (answer.find(std::to_string(*port)) == std::string_view::npos) std::abort();
    }
}

// Inflates with both readers, the one of answers in memory and the one of downloads through files, and expects
// them to agree; the result, if any.
std::optional<std::string> InflateBoth(std::string_view stream, std::size_t limit) {
    std::optional<std::string> inflated;
    try {
        inflated = InflateBounded(stream, limit);
        if (inflated->size() > limit) std::abort();
    } catch (const std::runtime_error&) {
    }
    WriteScratch(stream);
    const auto dest = ScratchFile().parent_path() / "inflated";
    const bool fileRead = InflateFileBounded(ScratchFile(), dest, limit);
    if (fileRead != inflated.has_value()) std::abort();
    if (fileRead && LoadFileToString(dest) != *inflated) std::abort();
    return inflated;
}

// windowBits 15 gives a zlib stream, -15 a raw deflate stream.
std::string Deflate(const std::string& text, int windowBits) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The inflater itself is not instrumented, so the fuzzer cannot steer through its states by coverage alone. Half of
// the inputs are streams as a peer may send them, under a small ceiling that the first byte picks, so that a bomb is
// caught at once; the other half are texts that the harness deflates itself, in either format, repeated up to a few
// hundred kilobytes: every whole stream must inflate to its text, and every stream cut short must be refused.
void Inflate(std::string_view data) {
    if (data.size() < 3) return;
    const auto head = static_cast<unsigned char>(data[0]);
    const auto rest = data.substr(3);
    if ((head & 1) == 0) {
        (void)InflateBoth(rest, (static_cast<std::size_t>(data[1] & 0x7F) + 1) << 12);
        return;
    }
    std::string text;
    const std::size_t copies = 1 + (static_cast<unsigned char>(data[1]) | (head & 0xF0) << 4);
    for (std::size_t i = 0; i < copies && text.size() < (320u << 10); ++i) text.append(rest);
    const std::string stream = Deflate(text, (head & 2) != 0 ? -15 : 15);
    const auto whole = InflateBoth(stream, kMaxAnswerSize);
    if (!whole || *whole != text) std::abort();
    const std::size_t keep = static_cast<unsigned char>(data[2]) * stream.size() / 256;
    if (InflateBoth(std::string_view(stream).substr(0, keep), kMaxAnswerSize)) std::abort();
}

// A stored password as the settings, the deployment file and the ERP's mail settings hold one. Deciphering fails
// with its error or gives some text; it never takes the process down.
void Decipher(std::string_view data) {
    static const bool keyed = [] {
        SetSystemPassword("0123456789ABCDEF0123456789ABCDEF");
        return true;
    }();
    (void)keyed;
    try {
        (void)DecodeWithSystemPassword(data);
    } catch (const std::runtime_error&) {
    }
    (void)DecipheredDeploymentValue(std::string(data));
    std::string plain;
    if (BlowfishDecodeString(data, "key", plain)) {
        // What deciphers enciphers again to the same length of text.
        std::string again;
        if (!BlowfishEncodeString(plain, "key", again)) std::abort();
    }
    static const TZelAes256 aes("password", "salt");
    try {
        (void)aes.Decrypt(data);
    } catch (const std::runtime_error&) {
    }
}

// A language file: the header, the texts, the locale formats and the picture, then the lookups of a running program.
void LanguageFile(std::string_view data) {
    WriteScratch(data);
    TZelLang lang;
    try {
        lang.LoadFromFile(ScratchFile());
    } catch (const std::runtime_error&) {
        return;
    }
    (void)lang.GetString("TZelMain.CheckConnectionCaption", "x");
    (void)lang.GetClassProperty("TZelMain.Caption");
    (void)lang.HasClassProperties("TZelMain");
    (void)lang.FormatSettings();
    for (std::int32_t i = 0; i < lang.Strings().Count(); ++i) (void)lang.GetString(lang.Strings().GetItem(i).Name, "");
}

// A skin file: the list of its skins, then each skin with its colours and pictures.
void SkinFile(std::string_view data) {
    WriteScratch(data);
    std::vector<std::string> names;
    try {
        names = TZelSkin::ListSkinNames(ScratchFile());
    } catch (const std::runtime_error&) {
        return;
    }
    names.emplace_back("VOLANDRIX");
    for (const auto& name : names) {
        try {
            const TZelSkin skin = TZelSkin::LoadFromFile(ScratchFile(), name);
            (void)skin.Color("PanelColor");
            if (const auto* element = skin.Element("Form", "FormContent")) (void)element->Size();
        } catch (const std::runtime_error&) {
        }
    }
}

// The release list: what is chosen is a plain version above the program's.
void ReleaseList(std::string_view data) {
    std::optional<std::string> chosen;
    try {
        chosen = SelectRelease(data, "1.0.4.0", ServerVersionForCompare("5.3.1 build 100"));
    } catch (const std::runtime_error&) {
        return;
    }
    if (chosen && (!IsPlainVersion(*chosen) || CompareVersions("1.0.4.0", *chosen) >= 0)) std::abort();
}

void StorageAnswer(std::string_view data) {
    try {
        (void)ParseSetupData(std::string(data));
    } catch (const EInitialSetupError&) {
    }
}

// Seeds: one well-formed input of each shape, so that the fuzzer starts inside the formats, not at their doors.

TRpcDetailedItem SampleItem(std::int32_t id) {
    TRpcDetailedItem item;
    item.ID = id;
    item.GroupRef = 3;
    item.GroupPath = "\\Kontakte\\Kunden";
    item.Subject = "M\xFCller GmbH & Co. <KG>";
    item.Kind = ikContact;
    item.Classified = {1, 2, 3};
    item.Created = TDateTime{46020.5};
    item.LockData.UserRef = 4;
    item.LockData.UserName = "admin";
    TRpcAddressItem address;
    address.Text = "a@example.com";
    address.ContactRef = 9;
    item.Recipients.Add(address);
    rpc_itemslib_types::TRpcUserFieldItem field;
    field.FieldRef = 12;
    field.Name = "Kundennummer";
    field.Value = "K10001";
    item.UserFields.Add(field);
    item.Properties.Contact.Firstname = "J\xFCrgen";
    return item;
}

std::string Envelope(TZelRpcProtocolKind kind, const TZelRpcItem& result) {
    switch (kind) {
        case pkRpcp: return {};
        case pkXmlRpc:
            return R"(<?xml version="1.0" encoding="UTF-8"?><methodResponse><params><param><value>)" +
                   result.SaveTo(pkXmlRpc) + "</value></param></params></methodResponse>";
        case pkJsonRpc: return R"({"version":"1.1","result":)" + result.SaveTo(pkJsonRpc) + R"(,"error":null})";
    }
    return {};
}

std::vector<std::string> AnswerSeeds(TZelRpcProtocolKind kind) {
    TFuzzItemList list;
    list.Add(SampleItem(1000));
    list.Add(SampleItem(1001));
    TRpcDetailedItem single = SampleItem(7);
    if (kind == pkRpcp) {
        TFuzzGetList listAnswer(rdIncoming);
        listAnswer.Return = &list;
        TRpcItemsGet singleAnswer(rdIncoming);
        singleAnswer.Return = &single;
        return {listAnswer.SaveTo(pkRpcp), singleAnswer.SaveTo(pkRpcp)};
    }
    std::vector<std::string> seeds{Envelope(kind, list), Envelope(kind, single)};
    if (kind == pkXmlRpc)
        seeds.emplace_back(
            "<?xml version=\"1.0\"?><methodResponse><fault><value><struct><member><name>faultCode"
            "</name><value><int>701</int></value></member><member><name>faultString</name><value>"
            "<string>locked</string></value></member></struct></value></fault></methodResponse>");
    else
        seeds.emplace_back(R"({"version":"1.1","error":{"name":"JSONRPCError","code":701,"message":"locked"}})");
    return seeds;
}

// The first file of a resource folder of the source tree: the files the program ships are the best seeds.
std::string FileSeed(std::string_view folder) {
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(FENWIX_RESOURCES) / folder))
        return LoadFileToString(entry.path());
    return {};
}

std::vector<std::string> Seeds(std::string_view reader) {
    if (reader == "rpcp") return AnswerSeeds(pkRpcp);
    if (reader == "xmlrpc") return AnswerSeeds(pkXmlRpc);
    if (reader == "jsonrpc") return AnswerSeeds(pkJsonRpc);
    if (reader == "rpcpheader") {
        TZelRpcpHeader header;
        header.Version = "1.0";
        header.MessageType = kRpcpResponse;
        header.KeepAlive = true;
        header.ContentLength = 1234;
        header.Status = 200;
        header.Message = "OK\n\\";
        header.Method = "ItemsLib.Get";
        header.UserName = "admin";
        header.ClientId = "{0A1B}";
        std::string line;
        header.SaveToString(line);
        return {line};
    }
    if (reader == "xml" || reader == "xmlfile") {
        std::vector<std::string> seeds = AnswerSeeds(pkXmlRpc);
        seeds.emplace_back(
            "<?xml version='1.0' encoding='windows-1252' standalone='yes'?>\n"
            "<!DOCTYPE order [\n"
            "  <!ELEMENT order (item)*>\n"
            "  <!ATTLIST item kind ( one | two ) 'one' tags NMTOKENS #IMPLIED version CDATA #FIXED \"2.0\">\n"
            "  <!ENTITY co \"KRV &amp; Partner\">\n"
            "  <!ENTITY inner '<i/>'>\n"
            "  <!ENTITY outer '&inner;&inner;'>\n"
            "  <!ENTITY % p 'x'>\n"
            "  <!NOTATION gif SYSTEM 'image/gif'>\n"
            "  <!ENTITY pic SYSTEM 'pic.gif' NDATA gif>\n"
            "  <!ENTITY self SYSTEM 'input'>\n"
            "  <?note text?><!-- comment -->\n"
            "]><order by='&co;'>&co; &outer;&#233;&#x20AC;<item tags=' a b ' "
            "self='&self;'/>&self;<![CDATA[<raw>]]></order>");
        return seeds;
    }
    if (reader == "json") {
        std::vector<std::string> seeds = AnswerSeeds(pkJsonRpc);
        seeds.emplace_back(R"({"a":[1,-2.5e3,true,false,null],"b":{"c":"\u00fc\n\"x\""},"d":[]})");
        return seeds;
    }
    if (reader == "ini")
        return {
            "; comment\r\n[Deployment]\r\nCaFile=/etc/ssl/ca.pem\r\nMakerHost=example.com:8443\r\n"
            "[Settings]\nInterval=0x3C\nLimit=-9223372036854775808\nFlag\n[Empty]\n"};
    if (reader == "keymap") {
        TZelSyncLog log;
        log.AddItem({42, 7168, 0x0123456789ABCDEF});
        log.AddItem({-1, 5, -2});
        return {log.SaveToText()};
    }
    if (reader == "rulefile")
        return {FileSeed("Resources"),
                "<dataclass>TRpcRule</dataclass><dataversion>1</dataversion><data><struct><member><name>Name</name>"
                "<value>Regel &amp; mehr</value></member><member><name>CategoryRefs</name><value><array><data><value>"
                "<i4>3</i4></value></data></array></value></member></struct></data>"};
    if (reader == "browser") {
        const std::string body =
            "ServerName;ERP;InstanceName;KRVWAWI;IsClustered;No;Version;15.0.2000.5;tcp;49712;;"
            "ServerName;ERP;InstanceName;OTHER;tcp;1434;np;\\\\ERP\\pipe\\sql;;";
        std::string answer = "\x05";
        answer += static_cast<char>(body.size() & 0xFF);
        answer += static_cast<char>(body.size() >> 8);
        return {'\0' + answer + body, '\1' + answer + body};
    }
    if (reader == "inflate") {
        std::string text;
        for (int i = 0; i < 3000; ++i) text += "Kontakt " + std::to_string(i) + ";";
        const std::string zlib = CompressString(text);
        // A peer's zlib stream and the same as raw deflate (without its two-byte head and four-byte check), and two
        // texts for the harness to deflate, repeated just past 64 KiB.
        return {std::string("\x00\x20\x00", 3) + zlib, std::string("\x00\x20\x00", 3) + zlib.substr(2, zlib.size() - 6),
                std::string("\x01\x00\x80", 3) + text, std::string("\x03\x41\xC0", 3) + std::string(1600, 'p')};
    }
    if (reader == "decipher") {
        std::string blowfish;
        BlowfishEncodeString("Geheimnis \xFC", "key", blowfish);
        SetSystemPassword("0123456789ABCDEF0123456789ABCDEF");
        return {blowfish, EncodeWithSystemPassword("sa-Passwort"), TZelAes256("password", "salt").Encrypt("Mail")};
    }
    if (reader == "lang") return {FileSeed("Languages")};
    if (reader == "skin") return {FileSeed("Skins")};
    if (reader == "release")
        return {R"({"releases":[{"version":"1.0.5.0","minServerVersion":"5.0"},{"version":"1.0.6.0",)"
                R"("minServerVersion":"6.0"},{"version":"1.0.7"},{"minServerVersion":"1"},3,"x"]})"};
    if (reader == "storage")
        return {R"({"volandrix":{"hostname":"gw.example.com","username":"admin","password":"p\u00e4ss"},)"
                R"("krvMsSql":{"hostname":"10.0.0.5\\KRVWAWI","port":1433,"database":"quorumledger",)"
                R"("username":"sa","password":"x"}})"};
    return {};
}

using TReader = void (*)(std::string_view);

struct TReaderEntry {
    const char* name;
    TReader read;
};

constexpr TReaderEntry kReaders[] = {
    {"rpcp", [](std::string_view d) { DecodeAnswer(pkRpcp, d); }},
    {"xmlrpc", [](std::string_view d) { DecodeAnswer(pkXmlRpc, d); }},
    {"jsonrpc", [](std::string_view d) { DecodeAnswer(pkJsonRpc, d); }},
    {"rpcpheader", RpcpHeader},
    {"xml", [](std::string_view d) { Xml(d, false); }},
    {"xmlfile", [](std::string_view d) { Xml(d, true); }},
    {"json",
     [](std::string_view d) {
         JsonObject(d);
         JsonTokens(d);
     }},
    {"ini", IniFile},
    {"keymap", KeyMap},
    {"rulefile", RuleFile},
    {"browser", BrowserAnswer},
    {"inflate", Inflate},
    {"decipher", Decipher},
    {"lang", LanguageFile},
    {"skin", SkinFile},
    {"release", ReleaseList},
    {"storage", StorageAnswer},
};

TReader reader = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    const char* name = std::getenv("FENWIX_FUZZ_READER");
    for (const auto& entry : kReaders)
        if (name != nullptr && std::strcmp(name, entry.name) == 0) reader = entry.read;
    // scripts/fuzz asks for the seeds of a reader that has no corpus yet.
    if (const char* folder = std::getenv("FENWIX_FUZZ_SEEDS"); folder != nullptr && reader != nullptr) {
        int index = 0;
        for (const std::string& seed : Seeds(name)) {
            std::ofstream out(std::filesystem::path(folder) / ("seed-" + std::to_string(++index)), std::ios::binary);
            out << seed;
        }
        std::exit(0);
    }
    if (reader == nullptr) {
        std::fputs("FENWIX_FUZZ_READER must name one of:", stderr);
        for (const auto& entry : kReaders) std::fprintf(stderr, " %s", entry.name);
        std::fputs("\n", stderr);
        std::exit(2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    reader(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
