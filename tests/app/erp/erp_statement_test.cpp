#include "app/erp/erp_statement.h"

#include <gtest/gtest.h>

#include "app/erp/erp_server.h"
#include "foundation/ansi.h"
#include "tests/support/test_support.h"

namespace {

TEST(ErpStatement, NamedParametersBecomeVariablesOutsideLiteralsAndComments) {
    const TErpParams params = {{"ID", 7}, {"Name", std::string("x")}, {"Unused", std::int64_t{1}}};
    struct Case {
        const char* sql;
        const char* text;
    };
    const Case cases[] = {
        {"SELECT * FROM t WHERE k = :ID", "SELECT * FROM t WHERE k = @ID"},
        {"WHERE k=:id AND n=:NAME", "WHERE k=@ID AND n=@Name"},
        {"SELECT ':ID', \":ID\", [:ID], 'it''s :ID' -- :ID\n, :ID",
         "SELECT ':ID', \":ID\", [:ID], 'it''s :ID' -- :ID\n, @ID"},
        {"/* :ID /* :ID */ :ID */ :ID", "/* :ID /* :ID */ :ID */ @ID"},
        {"SELECT geography::Point(1, 2, 4326), a:ID", "SELECT geography::Point(1, 2, 4326), a:ID"},
        {"SELECT [a]]:ID], :ID", "SELECT [a]]:ID], @ID"},
        {"SELECT :ID", "SELECT @ID"},
    };
    for (const auto& c : cases) {
        const auto prepared = PrepareStatement(c.sql, params);
        EXPECT_EQ(prepared.Text, c.text) << c.sql;
        EXPECT_EQ(prepared.Definitions, "@ID int, @Name nvarchar(4000), @Unused bigint");
        ASSERT_EQ(prepared.Values.size(), 3U);
        EXPECT_EQ(prepared.Values[1].first, "@Name");
    }
}

TEST(ErpStatement, RefusesWhatWouldChangeTheStatement) {
    EXPECT_THROW(PrepareStatement("SELECT :Missing", {}), EErpError);
    EXPECT_THROW(PrepareStatement("SELECT 1", {{"a b", 1}}), EErpError);
    EXPECT_THROW(PrepareStatement("SELECT 1", {{"x int; DROP TABLE t; --", 1}}), EErpError);
    EXPECT_THROW(PrepareStatement("SELECT 1", {{"", 1}}), EErpError);
    EXPECT_THROW(PrepareStatement("SELECT :a", {{"a", 1}, {"A", 2}}), EErpError);
}

TEST(ErpStatement, EachValueDecidesItsTypeAndEmptyTextIsSetInTheStatement) {
    const TErpParams params = {{"n", TErpNull{}},
                               {"b", true},
                               {"d", 1.5},
                               {"t", std::string(4001, 'x')},
                               {"e", std::string()},
                               {"x", TErpBinary{"\x01"}},
                               {"w", TDateTime{45000}},
                               {"big", TErpBinary{std::string(8001, '\0')}}};
    const auto prepared = PrepareStatement("SELECT :e", params);
    EXPECT_EQ(prepared.Definitions,
              "@n nvarchar(1), @b bit, @d float, @t nvarchar(max), @e nvarchar(4000), "
              "@x varbinary(8000), @w datetime, @big varbinary(max)");
    EXPECT_EQ(prepared.Text, "SET @e = N'';\nSELECT @e");
    EXPECT_TRUE(TravelsAsNull(std::string()));
    EXPECT_FALSE(TravelsAsNull(std::string(" ")));
    EXPECT_FALSE(TravelsAsNull(TErpBinary{}));
}

TEST(ErpServer, HostAndInstanceAreCheckedBeforeTheyReachTheConfiguration) {
    const auto address = ParseErpServer("127.0.0.1\\KRVWAWI", 1433);
    EXPECT_EQ(address.Host, "127.0.0.1");
    EXPECT_EQ(address.Instance, "KRVWAWI");
    EXPECT_EQ(address.Port, 1433);
    EXPECT_EQ(ParseErpServer("db-1.example.de", 14330).Instance, "");
    EXPECT_EQ(ParseErpServer("fe80::1", 1).Host, "fe80::1");
    for (const auto* bad : {"", "\\KRV", "host\\", "host\nport = 1", "host\tx", "host = x", "host;x", "höst",
                            "host\\in stance", "host\\a\\b"}) {
        EXPECT_THROW(ParseErpServer(bad, 1433), EErpError) << bad;
    }
    EXPECT_THROW(ParseErpServer("host", 0), EErpError);
    EXPECT_THROW(ParseErpServer("host", 65536), EErpError);
}

TEST(ErpServer, ConfigurationAlwaysEncryptsAndVerifies) {
    const auto config = ErpServerConfig("fenwix1", {"db.example", "", 1433}, {}, 15, 60);
    for (const auto* line : {"[fenwix1]\n", "\thost = db.example\n", "\tport = 1433\n", "\ttds version = 7.4\n",
                             "\tencryption = require\n", "\tca file = system\n", "\tcheck certificate hostname = yes\n",
                             "\tclient charset = UTF-8\n", "\tconnect timeout = 15\n", "\ttimeout = 60\n"}) {
        EXPECT_NE(config.find(line), std::string::npos) << line;
    }
    EXPECT_NE(ErpServerConfig("s", {"h", "", 1}, "/etc/fenwix/ca.pem", 1, 1).find("\tca file = /etc/fenwix/ca.pem\n"),
              std::string::npos);
    for (const auto* bad : {"/tmp/ca\n\tca file = system", "/tmp/ca;x", "/tmp/ca#x", "/tmp/ca  x", "/tmp/ca "}) {
        EXPECT_THROW((void)ErpServerConfig("s", {"h", "", 1}, bad, 1, 1), EErpError) << bad;
    }
}

TEST(ErpServer, BrowserAnswerNamesThePortOfTheAskedInstance) {
    const auto answer = [](const std::string& text) {
        return "\x05" + std::string(1, static_cast<char>(text.size() & 0xFF)) +
               std::string(1, static_cast<char>(text.size() >> 8)) + text;
    };
    const auto two = answer(
        "ServerName;SQL1;InstanceName;ALT;IsClustered;No;Version;15.0;tcp;50001;;"
        "ServerName;SQL1;InstanceName;KRVWAWI;IsClustered;No;Version;15.0;tcp;49172;np;x;;");
    EXPECT_EQ(BrowserAnswerPort(two, "krvwawi"), 49172);
    EXPECT_EQ(BrowserAnswerPort(two, "ALT"), 50001);
    EXPECT_EQ(BrowserAnswerPort(two, "OTHER"), std::nullopt);
    EXPECT_EQ(BrowserAnswerPort(answer("ServerName;S;InstanceName;KRVWAWI;np;\\\\S\\pipe;;"), "KRVWAWI"), std::nullopt);
    EXPECT_EQ(BrowserAnswerPort(answer("InstanceName;KRVWAWI;tcp;99999;;"), "KRVWAWI"), std::nullopt);
    EXPECT_EQ(BrowserAnswerPort("", "KRVWAWI"), std::nullopt);
}

TEST(ErpServer, InstanceWithoutABrowserAnswerKeepsTheDefaultPort) {
    TErpConnectionSettings settings;
    settings.Host = "127.0.0.1\\KRVWAWI";
    settings.BrowserPort = static_cast<std::uint16_t>(test::FreePort());
    const auto address = ResolveErpServer(settings, std::chrono::milliseconds(300));
    EXPECT_EQ(address.Host, "127.0.0.1");
    EXPECT_EQ(address.Port, 1433);
}

TEST(ErpValues, RowVersionsAreBigEndianSigned) {
    EXPECT_EQ(RowVersionFromBytes(test::Bytes({0, 0, 0, 0, 0, 0, 0x07, 0xD1})), 2001);
    EXPECT_EQ(RowVersionFromBytes(test::Bytes({0, 0, 0, 0x01, 0, 0, 0, 0})), 1LL << 32);
    EXPECT_EQ(RowVersionFromBytes(test::Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE})), -2);
    EXPECT_EQ(RowVersionToBytes(2001), test::Bytes({0, 0, 0, 0, 0, 0, 0x07, 0xD1}));
    EXPECT_THROW((void)RowVersionFromBytes("1234567"), EErpError);
    EXPECT_THROW((void)TErpField::Text("12345678").AsRowVersion(), EErpError);
}

TEST(ErpValues, FieldsConvertAndNullReadsAsNothing) {
    const TErpField null{};
    EXPECT_EQ(null.AsString(), "");
    EXPECT_EQ(null.AsInt64(), 0);
    EXPECT_EQ(null.AsFloat(), 0);
    EXPECT_FALSE(null.AsBoolean());
    EXPECT_TRUE(null.AsDateTime().IsZero());
    EXPECT_EQ(null.AsBytes(), "");

    const auto decimal = TErpField::Decimal("-12.50");
    EXPECT_EQ(decimal.AsInt64(), -12);
    EXPECT_EQ(decimal.AsFloat(), -12.5);
    EXPECT_EQ(decimal.AsString(), "-12.50");
    EXPECT_EQ(TErpField::Decimal("49172").AsInteger(), 49172);
    EXPECT_EQ(TErpField::Text(" 42 ").AsInt64(), 42);
    EXPECT_THROW((void)TErpField::Text("zwölf").AsInt64(), EErpError);
    EXPECT_THROW((void)TErpField::Integer(1LL << 40).AsInteger(), EErpError);
    EXPECT_EQ(TErpField::Integer(5).AsString(), "5");
    EXPECT_EQ(TErpField::Float(2.5).AsInt64(), 2);
}

} // namespace
