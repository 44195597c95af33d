// The parts of the archive set-up and the initial set-up that need no server: the action texts, the ERP version,
// the names and texts built from a company, the generated passwords and the auto-login address, the rule file and
// its preparation, and the storage service's answer.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "app/archive/archive_contact.h"
#include "app/archive/archive_objects.h"
#include "app/archive/archive_rules.h"
#include "app/archive/archive_setup.h"
#include "app/archive/archive_smtp.h"
#include "app/archive/archive_users.h"
#include "app/archive/archive_workflows.h"
#include "app/archive/initial_setup.h"
#include "app/archive/zel_xmlheader.h"
#include "app/erp/erp_values.h"
#include "foundation/ansi.h"
#include "foundation/zel_propertylist.h"
#include "foundation/zel_utils.h"
#include "rpc/api/rpc_infolib_types.h"
#include "rpc/api/rpc_ruleslib_types.h"
#include "rpc/api/rpc_userslib_types.h"
#include "rpc/zel_rpcerror.h"
#include "tests/support/test_support.h"

#ifndef FENWIX_RESOURCES_DIR
#error "FENWIX_RESOURCES_DIR names the shipped rule files"
#endif

namespace {

TEST(ArchiveWorkflows, ActionTemplatesHaveTheirLengthsAndNamespaces) {
    EXPECT_EQ(kOutputActionXml.size(), 944U);
    EXPECT_EQ(kProcessActionXml.size(), 728U);
    for (const std::string_view xml : {kOutputActionXml, kProcessActionXml}) {
        EXPECT_NE(xml.find(R"(xmlns:i="http://www.w3.org/2001/XMLSchema-instance")"), std::string_view::npos);
        EXPECT_NE(xml.find(R"(xmlns:a="http://schemas.datacontract.org/2004/07/krvCore.Workflows.Aktionen")"),
                  std::string_view::npos);
        EXPECT_EQ(xml.find('\n'), std::string_view::npos);
    }
}

TEST(ArchiveWorkflows, VersionAndCommandAreEscapedButParametersStayAsGiven) {
    const std::string output = OutputActionXml(7, "1.9<&>.0.0", "krvCore.Models.PropertyProxy.Angebot.AngebotProxy");
    EXPECT_NE(output.find("<WawiVersion>1.9&lt;&amp;&gt;.0.0</WawiVersion>"), std::string::npos);
    EXPECT_NE(output.find("<a:FormularId>7</a:FormularId>"), std::string::npos);
    EXPECT_NE(output.find("<a:AusgabeModus>Mailen</a:AusgabeModus>"), std::string::npos);
    EXPECT_NE(output.find("parentType=\"krvCore.Models.PropertyProxy.Angebot.AngebotProxy\""), std::string::npos);
    EXPECT_EQ(output.find("[$"), std::string::npos);

    const std::string parameters = ProcessParameters(TProcessAction::NewMessage, 3);
    const std::string process = ProcessActionXml("C:\\A&B <x>\\Handler.exe", "2.0.0.0", parameters, "false");
    EXPECT_NE(process.find("<a:Command>C:\\A&amp;B &lt;x&gt;\\Handler.exe</a:Command>"), std::string::npos);
    EXPECT_NE(process.find("<a:Parameters>" + parameters + "</a:Parameters>"), std::string::npos);
    EXPECT_NE(process.find("<a:UseCommandLine>false</a:UseCommandLine>"), std::string::npos);
    EXPECT_EQ(process.find("[$"), std::string::npos);
}

TEST(ArchiveWorkflows, ParametersOfEachObject) {
    EXPECT_EQ(ProcessParameters(TProcessAction::NumberSearch, 3),
              "krv:Search%%SearchFor={{ Vorgang.Lieferant.EigeneKundennummer }}%%SearchFields=Userfields%%Filters[0]="
              "All%%Groups[0]=All%%Users[0]=All%%Topics=All%%Colors=All%%NewTab=True%%BringToFront=True");
    EXPECT_EQ(ProcessParameters(TProcessAction::History, 6),
              "krv:Search%%ContactIdentifier={{ Vorgang.Stammdaten.Kunde.EMail }}%%Filters[0]=All%%Groups[0]=All%%"
              "Users[0]=All%%Topics=All%%Colors=All%%NewTab=True%%BringToFront=True");
    EXPECT_EQ(ProcessParameters(TProcessAction::Contact, 5),
              "krv:Search%%SearchFor={{ Vorgang.Kundennummer }}%%SearchFields=Userfields%%Filters[0]=All%%Groups[0]="
              "All%%Users[0]=All%%Topics=All%%Colors=All%%Kinds=Contact%%NewTab=True%%BringToFront=True");
    EXPECT_EQ(ProcessParameters(TProcessAction::NewMessage, 5),
              "krv:NewItem%%Kind=EMail%%Recipients[0]=\"{% if Vorgang.Vorname != '' %}{{ Vorgang.Vorname }} "
              "{% elseif Vorgang.Anrede != '' %}{{ Vorgang.Anrede }} {% endif %}{{ Vorgang.Name }}{% if "
              "Vorgang.Firma != '' %} | {{ Vorgang.Firma }}{% if Vorgang.Firmenzusatz != '' %} {{ "
              "Vorgang.Firmenzusatz }}{% endif %}{% endif %}\" &lt;{{ Vorgang.EMail }}&gt;%%DataMode=Html%%"
              "Group=Support");
}

TEST(ArchiveWorkflows, SupportedVersions) {
    const struct {
        const char* Version;
        bool Supported;
    } cases[] = {{"1.9.0.0", true},  {"1.10.2.3", true}, {"2.0.0.0", true},     {"1.8.9.9", false},  {"1.9.0", false},
                 {"0.9.0.0", false}, {"x.9.0.0", false}, {"1..9.0.0.0", false}, {"1.9.0.0.1", false}};
    for (const auto& c : cases) EXPECT_EQ(IsSupportedErpVersion(c.Version), c.Supported) << c.Version;
}

TEST(ArchiveWorkflows, ProtocolHandlerOnlyWhereTheClientHasOne) {
    const test::TempDir dir;
    EXPECT_TRUE(GetProtocolHandlerPath({}).empty());
    EXPECT_TRUE(GetProtocolHandlerPath(dir.path() / "missing").empty());
    std::filesystem::create_directories(dir.path() / "Client");
    EXPECT_TRUE(GetProtocolHandlerPath(dir.path()).empty());
    SaveStringToFile(dir.path() / "Client" / "VolandrixProtocolHandler", "");
    EXPECT_EQ(GetProtocolHandlerPath(dir.path()), dir.path() / "Client" / "VolandrixProtocolHandler");
}

TEST(ArchiveSmtp, NamesOfACompany) {
    EXPECT_EQ(RelaySmtpUserName("M\xFCller GmbH"), "vxsmtp#KRV-Archive+%28M%FCller+GmbH%29");
    EXPECT_EQ(ArchiveObjectName("Nord"), "KRV-Archive (Nord)");
    TArchiveCompany company;
    company.Email = "info@firma.de";
    EXPECT_EQ(CompanySender(company), "info@firma.de");
    company.SenderField = "versand@firma.de";
    EXPECT_EQ(CompanySender(company), "versand@firma.de");
    company = {};
    company.Name = "Leer";
    EXPECT_THROW((void)CompanySender(company), EArchiveSetupError);
}

TEST(ArchiveSmtp, CipherThatIsNotConfiguredStopsTheJobAtOnce) {
    EXPECT_THROW(TErpMailCipher("", ""), EArchiveSetupError);
    EXPECT_THROW(TErpMailCipher("not enciphered", "neither"), EArchiveSetupError);
}

TEST(ArchiveContact, PostalText) {
    TArchiveCompany company;
    company.Street = " Hauptweg 1 ";
    company.PostCode = "12345";
    company.City = " Nordstadt";
    company.Country = "DE ";
    EXPECT_EQ(CompanyPostalText(company), "Hauptweg 1 , 12345 Nordstadt, DE");
    company.Street = "  ";
    EXPECT_EQ(CompanyPostalText(company), "");
}

TEST(ArchiveObjects, StandardNamesArePrefixesByteForByte) {
    EXPECT_TRUE(StartsWithAnyName(kArchiveDefaultGroupNames, "Buchhaltung\\Mahnwesen"));
    EXPECT_TRUE(StartsWithAnyName(kArchiveDefaultGroupNames,
                                  "Gesch\xE4"
                                  "ftsleitung"));
    EXPECT_FALSE(StartsWithAnyName(kArchiveDefaultGroupNames, "buchhaltung"));
    EXPECT_FALSE(StartsWithAnyName(kArchiveDefaultFilterNames, "Offene Anfragen"));
    EXPECT_EQ(kArchiveDefaultGroupNames.size(), 7U);
    EXPECT_EQ(kArchiveDefaultFilterNames.size(), 18U);
    // The filter's picture is a 16 x 16 PNG.
    const std::string_view icon = ArchiveFilterIcon();
    ASSERT_GT(icon.size(), 24U);
    EXPECT_EQ(icon.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(icon.substr(16, 8), std::string_view("\0\0\0\x10\0\0\0\x10", 8));
}

TEST(ArchiveUsers, PasswordsAreTenDigitsAndCapitalsAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string password = GeneratePassword();
        ASSERT_EQ(password.size(), 10U);
        for (const char c : password) ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) << password;
        seen.insert(password);
    }
    EXPECT_EQ(seen.size(), 200U);
}

TEST(ArchiveUsers, AutoLoginAddress) {
    TRpcServerInfo server;
    server.PublicUrl = "https://gw.example";
    server.Edition = 8;
    const std::string url = ArchiveAutoLoginUrl(server, "krvarchive", "AB12CD34EF");
    const std::string head = "https://gw.example/vimba/?edition=8&auth=";
    ASSERT_EQ(url.substr(0, head.size()), head);
    const std::string framed = url.substr(head.size());
    ASSERT_GE(framed.size(), 3U);
    EXPECT_TRUE(framed.front() >= 'a' && framed.front() <= 'z');
    EXPECT_TRUE(framed.back() >= 'a' && framed.back() <= 'z');
    const std::string payload = FastStringReplace(framed.substr(1, framed.size() - 2), "_", "=", rfReplaceAll);
    EXPECT_EQ(Base64DecodeStr(payload), R"({"username": "krvarchive", "password": "AB12CD34EF", "save": true})");
    server.Edition = 1;
    EXPECT_EQ(ArchiveAutoLoginUrl(server, "u", "p").find("edition"), std::string::npos);
}

TEST(ArchiveSetup, OnlyWebAddressesAreOpened) {
    const struct {
        const char* Url;
        bool Open;
    } cases[] = {{"https://gw.example/vimba/?auth=x", true},
                 {"HTTP://gw/vimba", true},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"/usr/bin/xterm", false},
                 {"https://", false},
                 {"https://gw.example/a b", false},
                 {"", false}};
    for (const auto& c : cases) EXPECT_EQ(IsOpenableArchiveUrl(c.Url), c.Open) << c.Url;
}

TEST(ArchiveSetup, FailureTextByKind) {
    const auto firstLine = [](const std::exception& error) {
        const std::string text = ArchiveSetupErrorText(error);
        return text.substr(0, text.find("\r\n"));
    };
    EXPECT_EQ(firstLine(EErpError("x")), "Fehler in der Kommunikation mit dem KRV MS-SQL Server!");
    EXPECT_EQ(firstLine(EZelRpcError("x", 500)), "Fehler in der Kommunikation mit dem VOLANDRIX Server!");
    EXPECT_EQ(firstLine(EZelTransportError("refused")), "Fehler in der Kommunikation mit dem VOLANDRIX Server!");
    EXPECT_EQ(ArchiveSetupErrorText(EArchiveSetupError("No company")),
              "Die Konfiguration konnte nicht abgeschlossen werden!\r\nFehlermeldung: No company");

    TArchiveSetupResult result{"krvarchive", "PW12345678", "https://x", true};
    const std::string text = ArchiveSetupResultText(result);
    EXPECT_NE(text.find("Benutzername: krvarchive\r\nKennwort: PW12345678\r\n\r\nMindestens ein SMTP"),
              std::string::npos);
    result.SmtpOAuthUsed = false;
    EXPECT_EQ(ArchiveSetupResultText(result).find("OAuth2"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------------------------------
// The rule export file

std::string RuleFile(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><export>" + body + "</export>";
}

TEST(ArchiveXmlHeader, ReadsClassVersionAndData) {
    TRpcRule rule;
    TZelXmlHeader header;
    header.Target = &rule;
    header.LoadFromString(RuleFile("<data><struct><member><name>Name</name><value><string>R \xC3\xA4</string>"
                                   "</value></member></struct></data><DataVersion>abc</DataVersion>"
                                   "<dataclass>trpcrule</dataclass>"),
                          0);
    EXPECT_EQ(rule.Name, "R \xE4");
    EXPECT_EQ(header.DataClass, "trpcrule");
    EXPECT_EQ(header.DataVersion, 0);
}

TEST(ArchiveXmlHeader, Faults) {
    const struct {
        std::string Xml;
        std::int32_t MinVersion;
        const char* Message;
    } cases[] = {
        {RuleFile("<dataclass>TRpcUser</dataclass>"), 0, "Data class mismatch."},
        {RuleFile("<dataclass>TRpcRule</dataclass><dataversion>1</dataversion>"), 2, "Invalid file version."},
        {RuleFile("<dataversion>1</dataversion><data><struct></struct></data>"), 0,
         "Missing property data class in xml."},
        {RuleFile("<dataclass>TRpcRule</dataclass><data><struct></struct></data>"), 0,
         "Missing property data version in xml."},
        {RuleFile("<dataclass>TRpcRule</dataclass><dataversion>1</dataversion>"), 0, "Missing data in xml."},
    };
    for (const auto& c : cases) {
        TRpcRule rule;
        TZelXmlHeader header;
        header.Target = &rule;
        try {
            header.LoadFromString(c.Xml, c.MinVersion);
            ADD_FAILURE() << "accepted: " << c.Xml;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.Message) << c.Xml;
        }
    }
    // An empty class element has no text to check, and without a target the data are skipped.
    TZelXmlHeader header;
    TRpcRule rule;
    header.Target = &rule;
    EXPECT_NO_THROW(header.LoadFromString(
        RuleFile("<dataclass></dataclass><dataversion>3</dataversion><data><struct></struct></data>"), 0));
    TZelXmlHeader bare;
    EXPECT_NO_THROW(bare.LoadFromString(
        RuleFile("<dataclass>X</dataclass><dataversion>3</dataversion><data><struct><member><name>Name</name>"
                 "<value>x</value></member></struct></data>"),
        3));
}

TEST(ArchiveRules, ShippedRuleFileIsReadAsTheArchiveRule) {
    const std::filesystem::path folder = FENWIX_RESOURCES_DIR;
    EXPECT_EQ(RuleFileName(folder, kArchiveRuleName).filename(),
              std::filesystem::u8path("Workflow KRV-Archive Anh\xC3\xA4nge in Dokumente umwandeln.vxRule"));
    TRpcRule rule;
    LoadRuleFromFile(rule, folder, kArchiveRuleName);
    EXPECT_EQ(rule.Name, kArchiveRuleName);
    TZelPropertyList nodes;
    nodes.SetText(rule.ExpertData);
    EXPECT_EQ(nodes.ReadInteger("ZelRuleNodeFFFI8SV3EJ.Field", 0), 19);
    EXPECT_FALSE(nodes.ReadString("ZelRuleNodeFFFI8SV3EJ.SuccessNode", "").empty());
}

TEST(ArchiveRules, PreparedRuleChainsOneConditionPerGroup) {
    TRpcRule shipped;
    LoadRuleFromFile(shipped, FENWIX_RESOURCES_DIR, kArchiveRuleName);
    TZelPropertyList before;
    before.SetText(shipped.ExpertData);
    const std::string success = before.ReadString("ZelRuleNodeFFFI8SV3EJ.SuccessNode", "");

    TZelIntegerList categories;
    categories.Add(501);
    categories.Add(502);
    TZelIntegerList groups;
    for (const std::int32_t group : {601, 602, 603}) groups.Add(group);

    TRpcRule rule = shipped;
    std::int32_t order = 7;
    ASSERT_TRUE(PrepareArchiveRule(rule, categories, groups, order));
    EXPECT_EQ(order, 8);
    EXPECT_EQ(rule.Order, 8);
    EXPECT_EQ(rule.State, rsActive);
    EXPECT_EQ(rule.CategoryRefs, (TZelRpcIntegerArray{501, 502}));
    EXPECT_FALSE(rule.Compiled);
    TZelPropertyList nodes;
    nodes.SetText(rule.ExpertData);
    std::string node = "ZelRuleNodeFFFI8SV3EJ";
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(node);
        EXPECT_EQ(nodes.ReadInteger(node + ".Value", 0), 601 + i);
        EXPECT_EQ(nodes.ReadInteger(node + ".X", 0), 216 + 252 * i);
        EXPECT_EQ(nodes.ReadInteger(node + ".Y", 0), 204);
        EXPECT_EQ(nodes.ReadInteger(node + ".Field", 0), 19);
        EXPECT_EQ(nodes.ReadString(node + ".SuccessNode", ""), success);
        EXPECT_EQ(nodes.ReadString(node + ".Type", ""), "TZelRuleNodeConditionItem");
        const std::string next = nodes.ReadString(node + ".FailureNode", "");
        if (i < 2) {
            ASSERT_EQ(next.size(), 21U);
            EXPECT_EQ(next.substr(0, 11), "ZelRuleNode");
        } else {
            EXPECT_EQ(next, "");
        }
        node = next;
    }

    TZelIntegerList one;
    one.Add(700);
    rule = shipped;
    order = 1;
    ASSERT_TRUE(PrepareArchiveRule(rule, categories, one, order));
    EXPECT_EQ(rule.Order, 2);
    nodes.SetText(rule.ExpertData);
    EXPECT_EQ(nodes.ReadInteger("ZelRuleNodeFFFI8SV3EJ.Value", 0), 700);
    EXPECT_EQ(nodes.ReadString("ZelRuleNodeFFFI8SV3EJ.FailureNode", "-"), "-");

    // Without a group nothing is imported; a first node of another kind keeps the graph as shipped.
    rule = shipped;
    EXPECT_FALSE(PrepareArchiveRule(rule, categories, TZelIntegerList(), order));
    EXPECT_EQ(rule.CategoryRefs.Count(), 0);
    rule = shipped;
    rule.ExpertData = FastStringReplace(rule.ExpertData, "FFFI8SV3EJ.Field=19", "FFFI8SV3EJ.Field=4", 0);
    const std::string graph = rule.ExpertData;
    ASSERT_TRUE(PrepareArchiveRule(rule, categories, groups, order));
    EXPECT_EQ(rule.ExpertData, graph);
    EXPECT_EQ(rule.State, rsActive);
}

// ---------------------------------------------------------------------------------------------------------------------
// The storage service's answer

TEST(InitialSetup, AnswerIsReadWithItsKinds) {
    const TInitialSetupData data = ParseSetupData(
        R"({"volandrix": {"hostname": "gw.example", "username": "admin", "password": "G\u00e9heim"},)"
        R"( "krvMsSql": {"hostname": "sql\\KRV", "port": "1433", "database": "erp", "username": "sa"}})");
    EXPECT_EQ(data.Connection.Host, "gw.example");
    EXPECT_EQ(data.Connection.Password, "G\xE9heim");
    EXPECT_EQ(data.Database.Host, "sql\\KRV");
    EXPECT_EQ(data.Database.Port, 1433);
    EXPECT_EQ(data.Database.Password, "");
    EXPECT_EQ(ParseSetupData(R"({"volandrix": {}, "krvMsSql": {"port": 1433}})").Database.Port, 1433);
    EXPECT_EQ(ParseSetupData(R"({"volandrix": {}, "krvMsSql": {"port": "none"}})").Database.Port, 0);
    EXPECT_EQ(ParseSetupData(R"({"volandrix": {}, "krvMsSql": {"port": true}})").Database.Port, 0);

    // The data is gone from the service once it has answered: a number where text belongs is that text.
    const TInitialSetupData numbers =
        ParseSetupData(R"({"volandrix": {"hostname": "gw", "username": 4711, "password": 12345},)"
                       R"( "krvMsSql": {"hostname": "sql", "database": 2026, "username": "sa", "password": 1.5e3}})");
    EXPECT_EQ(numbers.Connection.Username, "4711");
    EXPECT_EQ(numbers.Connection.Password, "12345");
    EXPECT_EQ(numbers.Database.Database, "2026");
    EXPECT_EQ(numbers.Database.Password, "1.5e3");
    EXPECT_EQ(ParseSetupData(R"({"volandrix": {"password": false}, "krvMsSql": {}})").Connection.Password, "false");

    for (const char* answer : {R"({"volandrix": {}})", R"({"volandrix": "x", "krvMsSql": {}})",
                               R"({"volandrix": {"hostname": {"a": 5}}, "krvMsSql": {}})",
                               R"({"volandrix": {}, "krvMsSql": {"password": ["x"]}})",
                               R"({"volandrix": {}, "krvMsSql": {"port": [1]}})", R"([1, 2])", "<html>", ""}) {
        try {
            (void)ParseSetupData(answer);
            ADD_FAILURE() << "accepted: " << answer;
        } catch (const EInitialSetupError& error) {
            EXPECT_STREQ(error.what(), "Invalid config data payload");
        }
    }
}

TEST(InitialSetup, AddressAndDefaults) {
    EXPECT_EQ(StorageDataUrl("maker.example:8443", "AB/CD EF+"),
              "https://maker.example:8443/ptq/rest/storage/AB%2FCD%20EF%2B/data?delete=1");
    TSettings settings;
    settings.Interval = 30;
    settings.Connection.ProtocolKind = TProtocolKind::JsonRpc;
    settings.LastCustomerRowVersion = 99;
    TInitialSetupData data;
    data.Database.Host = "sql";
    data.Database.Port = 1444;
    data.Connection.Host = "gw";
    ApplyInitialSetupData(settings, data);
    EXPECT_EQ(settings.Interval, 5);
    EXPECT_EQ(settings.Database.Host, "sql");
    EXPECT_EQ(settings.Database.Port, 1444);
    EXPECT_EQ(settings.Connection.Host, "gw");
    EXPECT_EQ(settings.Connection.ProtocolKind, TProtocolKind::Rpcp);
    EXPECT_EQ(settings.Connection.Port, 9000);
    EXPECT_EQ(settings.LastCustomerRowVersion, 99);
    EXPECT_TRUE(settings.AutoStart && settings.AutoActivate && settings.SyncContacts);
}

} // namespace
