// XML-RPC as read: answers into Return, notifications into their parameters, and the fault envelope.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "foundation/ansi.h"
#include "foundation/zel_xmlparser.h"
#include "tests/rpc/rpc_test_types.h"
#include "tests/support/test_support.h"

namespace {

std::string Response(std::string_view value) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><methodResponse><params><param>)" + std::string(value) +
           "</param></params></methodResponse>";
}

using test::Message;

struct TStringReturn : TZelRpcParams<TStringReturn> {
    std::string Return;
    ZEL_RPC_FIELDS(TStringReturn, Return)
};

struct TIntsReturn : TZelRpcParams<TIntsReturn> {
    TZelRpcRef<TZelRpcIntegerArray> Return;
    ZEL_RPC_FIELDS(TIntsReturn, Return)
};

struct TStringsReturn : TZelRpcParams<TStringsReturn> {
    TZelRpcRef<TZelRpcStringArray> Return;
    ZEL_RPC_FIELDS(TStringsReturn, Return)
};

std::string ReadString(std::string_view value) {
    TStringReturn params;
    params.LoadFrom(pkXmlRpc, Response(value));
    return params.Return;
}

} // namespace

TEST(XmlRpcRead, WrittenRecordsReadBack) {
    TTestRecord record;
    record.ID = -4;
    record.Flag = true;
    record.State = lsModified;
    record.Kinds = {clkEmail, clkMessage};
    record.Ratio = 1.25;
    record.Created = EncodeDateTime({2024, 3, 5, 14, 7, 9});
    record.Size = std::int64_t{1} << 40;
    record.Name =
        "<Gr\xF6\xDF"
        "e & \x80>";
    record.Data = TZelRpcBinary(std::string("\0\xFF", 2));
    record.LockData.UserName = "admin";
    record.Refs = {0, 7};
    record.Tags = {"", " b "};
    TRpcComLinkItem link;
    link.Value = "x";
    record.ComLinks.Add(link);

    TRpcItemsGet get;
    get.LoadFrom(pkXmlRpc, Response("<value>" + record.SaveTo(pkXmlRpc) + "</value>"));
    ASSERT_TRUE(get.Return);
    EXPECT_EQ(get.Return->SaveTo(pkRpcp), record.SaveTo(pkRpcp));
}

TEST(XmlRpcRead, ScalarValues) {
    const struct {
        const char* value;
        std::string expected;
    } cases[] = {
        {"<value>abc</value>", "abc"},
        {"<value><string>abc</string></value>", "abc"},
        {"<value><STRING>abc</STRING></value>", "abc"},
        {"<value>   </value>", ""},
        {"<value> a </value>", " a "},
        {"<value><string/></value>", ""},
        {"<value>a&amp;b&lt;</value>", "a&b<"},
        // A server that keeps line breaks writes the carriage return as a reference.
        {"<value>Zeile 1&#13;\nZeile 2&#xD;&#10;</value>", "Zeile 1\r\nZeile 2\r\n"},
        // UTF-8 is decoded once: what still looks like UTF-8 afterwards is left alone.
        {"<value>\xC3\x83\xC2\xA9</value>", "\xC3\xA9"},
        {"<value>\xE2\x82\xAC</value>", "\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadString(c.value), c.expected) << c.value;

    // Without a declaration the document is UTF-8 all the same, and is decoded once.
    TStringReturn undeclared;
    undeclared.LoadFrom(pkXmlRpc,
                        "<methodResponse><params><param><value>\xC3\xBC \xC3\x83\xC2\xA9</value></param>"
                        "</params></methodResponse>");
    EXPECT_EQ(undeclared.Return, "\xFC \xC3\xA9");
    // A document in Latin-1 is taken as it stands.
    TStringReturn latin;
    latin.LoadFrom(pkXmlRpc, R"(<?xml version="1.0" encoding="ISO-8859-1"?><methodResponse><params><param>)"
                             "<value>\xFC</value></param></params></methodResponse>");
    EXPECT_EQ(latin.Return, "\xFC");

    TRpcItemsNew created;
    created.LoadFrom(pkXmlRpc, Response("<value><int>12</int></value>"));
    EXPECT_EQ(created.Return, 12);
}

TEST(XmlRpcRead, MembersOutOfOrderAndUnknownOnesPassOver) {
    TRpcItemsGet get;
    get.LoadFrom(pkXmlRpc, Response("<value><struct>"
                                    "<member><value><i4>5</i4></value><name>ID</name></member>"
                                    "<member><name>Unknown</name><value><struct><member><name>Name</name>"
                                    "<value>inner</value></member></struct></value></member>"
                                    "<member><name>name</name><value>outer</value></member>"
                                    "<member><name>Flag</name><value><boolean>true</boolean></value></member>"
                                    "<member><name>Created</name><value><dateTime.iso8601>20240305T14:07:09Z"
                                    "</dateTime.iso8601></value></member>"
                                    "<member><name>Ratio</name><value><double>-0.5</double></value></member>"
                                    "<member><name>ComLinks</name><value><array><data><value><struct><member>"
                                    "<name>Kind</name><value><i4>3</i4></value></member></struct></value>"
                                    "<value><struct></struct></value></data></array></value></member>"
                                    "</struct></value>"));
    const TTestRecord& r = *get.Return;
    EXPECT_EQ(r.ID, 5);
    EXPECT_EQ(r.Name, "outer");
    EXPECT_TRUE(r.Flag);
    EXPECT_EQ(r.Created, EncodeDateTime({2024, 3, 5, 14, 7, 9}));
    EXPECT_EQ(r.Ratio, -0.5);
    ASSERT_EQ(r.ComLinks.Count(), 2);
    EXPECT_EQ(r.ComLinks.GetItem(0).Kind, clkPhone);
}

TEST(XmlRpcRead, Arrays) {
    TStringsReturn strings;
    strings.LoadFrom(pkXmlRpc, Response("<value><array><data><value>a</value><value></value>"
                                        "<value><base64>AQI=</base64></value>"
                                        "<value><array><data><value>skipped</value></data></array></value>"
                                        "</data></array></value>"));
    EXPECT_EQ(strings.Return->Items(), (std::vector<std::string>{"a", "", "\x01\x02"}));

    TIntsReturn ints;
    EXPECT_EQ(Message([&] {
                  ints.LoadFrom(pkXmlRpc, Response("<value><array><data><value><i4></i4></value>"
                                                   "</data></array></value>"));
              }),
              "'' ist kein gültiger Integerwert"_ansi);
}

TEST(XmlRpcRead, IncomingParametersArePositional) {
    TRpcItemsLockStateChanged n(rdIncoming);
    n.LoadFrom(pkXmlRpc,
               "<methodCall><methodName>x</methodName><params>"
               "<param><value><array><data><value><i4>4</i4></value></data></array></value></param>"
               "<param><value><struct><member><name>UserRef</name><value><i4>9</i4></value></member>"
               "</struct></value></param></params></methodCall>");
    EXPECT_EQ(n.IDs->Items(), std::vector<std::int32_t>{4});
    EXPECT_EQ(n.LockData->UserRef, 9);
}

TEST(XmlRpcRead, BrokenAnswersFailClearly) {
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"two params for one Return", Response("<value>1</value></param><param><value>2</value>"),
         "Too many parameters while loading xml data in \"{anonymous}::TStringReturn\"."},
        {"truncated", Response("<value>abc</value>").substr(0, 70),
         "Failed to parse XML in \"{anonymous}::TStringReturn\"."},
        {"wrong type", Response("<value><i4>1</i4></value>"),
         "Invalid value for property \"Return\" in object \"{anonymous}::TStringReturn\": 1"},
        {"not XML at all", "garbage", "no exception"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Message([&] { TStringReturn().LoadFrom(pkXmlRpc, c.text); }), c.message) << c.name;

    const struct {
        const char* name;
        std::string text;
        std::string message;
    } records[] = {
        {"array for a record", Response("<value><array><data></data></array></value>"),
         "XML element is not struct (it's \"array\") in \"TTestRecord\"."},
        {"struct member without a name first",
         Response("<value><struct><member><value><struct></struct></value><name>LockData</name></member></struct>"
                  "</value>"),
         "Cannot find name for struct while loading xml data in \"TTestRecord\" (xml file in wrong order?)."},
        {"record cut short", Response("<value><struct><member><name>ID</name>").substr(0, 110),
         "Failed to parse XML in \"TTestRecord\"."},
        {"enumeration out of bounds",
         Response("<value><struct><member><name>State</name><value><i4>7</i4></value></member></struct></value>"),
         "Invalid value for property \"State\" in object \"TTestRecord\": Does not fit bounds 0 - 2, value is 7."},
        {"integer for a string",
         Response("<value><struct><member><name>Name</name><value><i4>7</i4></value></member></struct></value>"),
         "Invalid value for property \"Name\" in object \"TTestRecord\": 7"},
        // A list must not read as empty because the answer holds something else in its place.
        {"single value for a list",
         Response("<value><struct><member><name>Refs</name><value><i4>7</i4></value></member></struct></value>"),
         "Invalid value for property \"Refs\" in object \"TTestRecord\": 7"},
        {"text for a list",
         Response("<value><struct><member><name>ComLinks</name><value>x</value></member></struct></value>"),
         "Invalid value for property \"ComLinks\" in object \"TTestRecord\": x"},
    };
    for (const auto& c : records)
        EXPECT_EQ(Message([&] { TRpcItemsGet().LoadFrom(pkXmlRpc, c.text); }), c.message) << c.name;

    // A list read on its own (as the reader of exported objects does) that the text cuts short.
    const std::string cut = "<array><data><value><i4>1</i4></value>";
    TXmlParser parser;
    parser.SetCollapseWhiteSpace(false);
    parser.AttachText(cut.c_str());
    parser.Rewind();
    ASSERT_TRUE(parser.NextPart());
    TZelRpcIntegerArray ints;
    EXPECT_EQ(Message([&] { ints.LoadFromXml(parser); }), "Failed to parse XML in \"TZelRpcIntegerArray\".");

    // Deep nesting under an unknown member is passed over without recursion.
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<value><struct><member><name>x</name>";
    TRpcItemsGet get;
    EXPECT_EQ(Message([&] { get.LoadFrom(pkXmlRpc, Response("<value><struct><member><name>Unknown</name>" + deep)); }),
              "Failed to parse XML in \"TTestRecord\".");
}

TEST(XmlRpcRead, FaultEnvelope) {
    auto fault = [](std::string_view members) {
        return R"(<?xml version="1.0"?><methodResponse><fault><value><struct>)" + std::string(members) +
               "</struct></value></fault></methodResponse>";
    };
    TZelRpcXmlResponse response;
    response.Parse(
        fault("<member><name>faultCode</name><value><int>701</int></value></member>"
              "<member><name>faultString</name><value>Item id (5) not found</value></member>"));
    EXPECT_TRUE(response.IsFault());
    EXPECT_EQ(response.FaultCode, 701);
    EXPECT_EQ(response.FaultString, "Item id (5) not found");

    response.Parse(fault("<member><name>faultCode</name><value><i4>0</i4></value></member>"));
    EXPECT_FALSE(response.IsFault());
    // An answer with params is no fault, although reading stopped inside the message.
    response.Parse(Response("<value>x</value>"));
    EXPECT_FALSE(response.IsFault());

    for (const std::string& text :
         {fault("<member><name>faultCode</name><value><string>701</string></value></member>"),
          fault("<member><name>faultString</name><value>no code</value></member>"), std::string("<x/>"),
          fault("<member><name>faultCode</name><value><int>1</int></value></member>").substr(0, 100)}) {
        EXPECT_EQ(Message([&] { TZelRpcXmlResponse().Parse(text); }), "Failed to parse XML: Invalid method response.")
            << text;
    }
}
