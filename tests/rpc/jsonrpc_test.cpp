// JSON-RPC: the tokenizer, the texts written, the answers read and the envelopes.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "foundation/ansi.h"
#include "rpc/zel_jsonparser.h"
#include "tests/rpc/rpc_test_types.h"
#include "tests/support/test_support.h"

namespace {

std::string Tokens(std::string_view text) {
    static const char* const kKinds[] = {"none", "bare", "string", "object", "array"};
    TZelJsonParser parser;
    parser.SetText(text);
    parser.Start();
    std::string out;
    while (parser.Next()) {
        out += kKinds[parser.TokenKind()];
        out += ':' + std::to_string(parser.Depth());
        if (!parser.Key().empty()) out += ':' + parser.Key();
        if (!parser.Value().empty()) out += '=' + parser.Value();
        out += ' ';
    }
    return out + (parser.Failed() ? "failed" : "end");
}

using test::Message;

struct TListGet : TZelRpcParams<TListGet> {
    bool AdvancedFields{};
    TZelRpcRef<TRpcComLinkList> Return;
    ZEL_RPC_FIELDS(TListGet, AdvancedFields, Return)
};

struct TStringReturn : TZelRpcParams<TStringReturn> {
    std::string Return;
    ZEL_RPC_FIELDS(TStringReturn, Return)
};

struct TAllParams : TZelRpcParams<TAllParams> {
    bool Flag{};
    TDateTime When;
    double Ratio{};
    std::string Text;
    TZelRpcBinary Data;
    TZelRpcRef<TRpcLockData> Lock;
    TZelRpcRef<TZelRpcIntegerArray> IDs;
    ZEL_RPC_FIELDS(TAllParams, Flag, When, Ratio, Text, Data, Lock, IDs)
};

struct TNoParams : TZelRpcParams<TNoParams> {
    TZelRpcRef<TRpcLockData> Return;
    ZEL_RPC_FIELDS(TNoParams, Return)
};

std::string Answer(std::string_view result) {
    return R"({"version":"1.1","result":)" + std::string(result) + R"(,"error":null})";
}

} // namespace

TEST(JsonRpc, TokenizerDeliversOneTokenPerCall) {
    EXPECT_EQ(Tokens(R"({"version":"1.1","result":{"ID":5},"error":null})"),
              "string:2:version=1.1 object:2:result bare:3:ID=5 object:1 bare:2:error=null none:0 end");
    EXPECT_EQ(Tokens(R"([1,[2],"a"])"), "bare:2=1 array:2 bare:3=2 array:1 string:2=a none:0 end");
    EXPECT_EQ(Tokens(R"({"k\"ey" : "v\"al"})"), R"(string:2:k\"ey=v\"al none:0 end)");
    // An escaped backslash does not escape the quote after it; text that ends inside a value gives no token.
    EXPECT_EQ(Tokens(R"({"a\\":["b\\",2]})"), R"(array:2:a\\ string:3=b\\ bare:3=2 object:1 none:0 end)");
    EXPECT_EQ(Tokens(R"({"a":"x\)"), "end");
    EXPECT_EQ(Tokens("[12"), "end");
    // A brace where an array expects an element ends the reading.
    EXPECT_EQ(Tokens("[1,}"), "bare:2=1 failed");
    EXPECT_EQ(Tokens("[}]"), "failed");
    EXPECT_TRUE(Tokens(std::string(100000, '[')).ends_with("array:256 failed"));
    EXPECT_EQ(Tokens(R"({"a":"unterminated)"), "end");
}

TEST(JsonRpc, RequestsAreWrittenWithoutBlanks) {
    TRpcItemsGet get;
    get.ID = 4711;
    get.MarkAsReading = true;
    TZelRpcJsonRequest request{"RpcItems.Get"};
    EXPECT_EQ(request.GetText(get.SaveTo(pkJsonRpc)),
              R"({"version":"1.1","method":"RpcItems.Get","params":[4711,true]})");
    TNoParams none;
    EXPECT_EQ(TZelRpcJsonRequest{"RpcUsers.GetUserInfo"}.GetText(none.SaveTo(pkJsonRpc)),
              R"({"version":"1.1","method":"RpcUsers.GetUserInfo","params":[null]})");

    TRpcLockData lock;
    TZelRpcIntegerArray ids;
    TAllParams all;
    all.Lock = &lock;
    all.IDs = &ids;
    all.Text = "\"Gr\xFC\xDF\" \x80";
    EXPECT_EQ(all.SaveTo(pkJsonRpc), "false,-2209161600,0.0,\"\\\"Gr\xC3\xBC\xC3\x9F\\\" \xE2\x82\xAC\",\"\",{},[]");
    all.IDs.Reset();
    EXPECT_EQ(Message([&] { (void)all.SaveTo(pkJsonRpc); }),
              "Object for property TZelRpcIntegerArray is not assigned in object {anonymous}::TAllParams.");
}

TEST(JsonRpc, RecordsLeaveOutEmptyMembers) {
    TTestRecord record;
    EXPECT_EQ(record.SaveTo(pkJsonRpc), "");
    record.Flag = true;
    record.Created = EncodeDateTime({2024, 3, 5, 14, 7, 9, 500}); // a half rounds to the even second
    record.Ratio = 2;
    record.Data = TZelRpcBinary("\x01\x02");
    record.Refs = {3, 5};
    record.Tags = {"a/b"};
    record.ComLinks.Add(TRpcComLinkItem{}); // an item without members is left out
    TRpcComLinkItem link;
    link.Kind = clkPhone;
    record.ComLinks.Add(link);
    record.LockData.UserName = "admin";
    EXPECT_EQ(record.SaveTo(pkJsonRpc),
              R"({"Flag":true,"Ratio":2.0,"Created":1709647630,"Data":"AQI=","LockData":{"UserName":"admin"},)"
              R"("Refs":[3,5],"Tags":["a\/b"],"ComLinks":[{"Kind":3}]})");
}

TEST(JsonRpc, AnswersAreReadIntoReturn) {
    TRpcItemsGet get;
    get.LoadFrom(pkJsonRpc,
                 Answer(R"({"ID":5,"flag":TRUE,"State":2,"Kinds":10,"Ratio":0.5,"Created":1709647629,)"
                        R"("Size":-1,"Name":"Gr\u00fc\u00DF\"e \u20ac","Data":"AQI=","Unknown":{"ID":9,"x":[1,{}]},)"
                        R"("LockData":{"UserRef":7},"Refs":[1,2],"Tags":["a",null,"\u0041"],)"
                        R"("ComLinks":[{"Value":"x"},{"Value":"y","Kind":1}]})"));
    ASSERT_TRUE(get.Return);
    const TTestRecord& r = *get.Return;
    EXPECT_EQ(r.ID, 5);
    EXPECT_TRUE(r.Flag);
    EXPECT_EQ(r.State, lsLocked);
    EXPECT_EQ(r.Kinds, (TRpcComLinkKinds{clkFax, clkPhone}));
    EXPECT_EQ(r.Ratio, 0.5);
    EXPECT_EQ(r.Created, EncodeDateTime({2024, 3, 5, 14, 7, 9}));
    EXPECT_EQ(r.Size, -1);
    EXPECT_EQ(r.Name, "Gr\xFC\xDF\"e \x80");
    EXPECT_EQ(r.Data, "\x01\x02");
    EXPECT_EQ(r.LockData.UserRef, 7);
    EXPECT_EQ(r.Refs.Items(), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(r.Tags.Items(), (std::vector<std::string>{"a", "null", "A"}));
    ASSERT_EQ(r.ComLinks.Count(), 2);
    EXPECT_EQ(r.ComLinks.GetItem(1).Kind, clkFax);

    // UTF-8 is decoded once: text that still looks like UTF-8 afterwards stays as it is.
    TStringReturn text;
    text.LoadFrom(pkJsonRpc, Answer("\"\xC3\x83\xC2\xA9\""));
    EXPECT_EQ(text.Return, "\xC3\xA9");

    TListGet empty;
    empty.LoadFrom(pkJsonRpc, Answer("[]"));
    EXPECT_EQ(empty.Return->Count(), 0);
    TNoParams nil;
    nil.LoadFrom(pkJsonRpc, Answer("null"));
    EXPECT_TRUE(nil.Return); // left as created
}

TEST(JsonRpc, IncomingParametersArePositional) {
    TRpcItemsLockStateChanged n(rdIncoming);
    n.LoadFrom(pkJsonRpc, R"({"version":"1.1","method":"x","params":[[4,5],{"LockState":1},"extra"]})");
    EXPECT_EQ(n.IDs->Items(), (std::vector<std::int32_t>{4, 5}));
    EXPECT_EQ(n.LockData->LockState, lsModified);

    // A container where the parameter is a scalar is refused, as XML-RPC refuses it.
    EXPECT_EQ(Message([] {
                  TRpcItemsGet(rdIncoming).LoadFrom(pkJsonRpc, R"({"version":"1.1","method":"x","params":[[4],true]})");
              }),
              "Property \"ID\" is not assigned or has invalid data type while loading json data in \"TRpcItemsGet\".");
}

TEST(JsonRpc, BrokenAnswersFailClearly) {
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"enumeration out of bounds", Answer(R"({"State":3})"),
         "Invalid value for property \"State\" in object \"TTestRecord\": Does not fit bounds 0 - 2, value is 3."},
        {"bare null for an integer", Answer(R"({"ID":null})"), "'null' ist kein gültiger Integerwert"_ansi},
        {"seconds with a fraction", Answer(R"({"Created":1.5})"), "'1.5' ist kein gültiger Integerwert"_ansi},
        {"truncated", Answer(R"({"ID":5)").substr(0, 40),
         "Failed to parse JSON: the text ends before the answer is complete in \"TRpcItemsGet\"."},
        {"brace inside an array", Answer(R"({"Refs":[1,}})"),
         "Failed to parse JSON: the text ends before the answer is complete in \"TRpcItemsGet\"."},
        {"nested too deep", Answer(std::string(300, '[')),
         "Failed to parse JSON: the text ends before the answer is complete in \"TRpcItemsGet\"."},
        // A list must not read as empty because the answer holds something else in its place.
        {"object for a list member", Answer(R"({"Refs":{"ID":1}})"),
         "Failed to parse JSON: the answer holds an object where the list \"Refs\" belongs in \"TTestRecord\"."},
        {"value for a list member", Answer(R"({"ComLinks":7})"),
         "Failed to parse JSON: the answer holds a single value where the list \"ComLinks\" belongs in "
         "\"TTestRecord\"."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Message([&] { TRpcItemsGet().LoadFrom(pkJsonRpc, c.text); }), c.message) << c.name;

    for (const char* result : {R"({})", R"({"Kind":1})", R"("x")", "0"}) {
        EXPECT_NE(Message([&] { TListGet().LoadFrom(pkJsonRpc, Answer(result)); }).find("where the list \"Return\""),
                  std::string::npos)
            << result;
    }
    // null names no list at all, as it names no record: the Return stays as it was made.
    TListGet nil;
    nil.LoadFrom(pkJsonRpc, Answer("null"));
    EXPECT_EQ(nil.Return->Count(), 0);
}

TEST(JsonRpc, ResponseEnvelope) {
    TZelRpcJsonResponse response;
    response.Parse(R"({"version":"1.1","error":{"code":701,"message":"Item id (5) not found \u20ac"}})");
    EXPECT_TRUE(response.IsError());
    EXPECT_EQ(response.ErrorCode, 701);
    EXPECT_EQ(response.ErrorMessage, "Item id (5) not found \x80");

    response.Parse(R"({"version":"1.1","result":1,"error":null})");
    EXPECT_FALSE(response.IsError());
    response.Parse(R"({"version":"1.1","error":{"code":0,"message":"fine"}})");
    EXPECT_FALSE(response.IsError());

    const struct {
        const char* text;
        const char* message;
    } failures[] = {
        {R"({"version":"1.10","result":1})", "Failed to parse JSON: Invalid JSON-RPC version (version 1.1 expected)."},
        {R"({"result":1})", "Failed to parse JSON: Missing JSON-RPC version (version 1.1 expected)."},
        {R"({"version":"1.1","error":{"message":"boom"}})",
         "Failed to parse JSON: Invalid JSON-RPC error (no numeric code): boom."},
        {R"({"version":"1.1","error":{"code":"x1","message":"boom"}})",
         "Failed to parse JSON: Invalid JSON-RPC error (no numeric code): boom."},
        {R"({"version":"1.1","error":{}})", "Failed to parse JSON: Invalid JSON-RPC error (no numeric code)."},
    };
    for (const auto& f : failures) EXPECT_EQ(Message([&] { TZelRpcJsonResponse().Parse(f.text); }), f.message);
}
