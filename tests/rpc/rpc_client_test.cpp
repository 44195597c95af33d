#include <gtest/gtest.h>

#include "foundation/ansi.h"
#include "rpc/zel_punycode.h"
#include "rpc/zel_rpcclient.h"
#include "rpc/zel_rpcclientmanager.h"
#include "rpc/zel_rpcpheader.h"
#include "tests/support/test_support.h"

namespace {

TEST(RpcErrors, ServerCodesAbove700AreUserErrorsReducedBy700) {
    try {
        RaiseServerError(700, "seven hundred");
    } catch (const EZelRpcUserError&) {
        ADD_FAILURE() << "700 is no user error";
    } catch (const EZelRpcError& error) {
        EXPECT_EQ(error.ErrorCode(), 700);
        EXPECT_STREQ(error.what(), "seven hundred");
    }
    try {
        RaiseServerError(701, "locked");
    } catch (const EZelRpcUserError& error) {
        EXPECT_EQ(error.ErrorCode(), 1);
        EXPECT_STREQ(error.what(), "locked");
    }
}

TEST(RpcClient, UploadPathWritesBooleansAsMinusOneAndZero) {
    EXPECT_EQ(BuildUploadPath("/in", true, {}, false), "/in?convert=-1&antivirus=0");
    EXPECT_EQ(BuildUploadPath("/in", false, EncodeDateTime({2024, 3, 5, 14, 7, 9}), true),
              "/in?convert=0&antivirus=-1&created=2024-03-05 14:07:09");
}

void Receiver(void* /*object*/, const std::string& /*data*/) {}
void OtherReceiver(void* /*object*/, const std::string& /*data*/) {}

TEST(RpcEventSource, UnregisterRemovesOneRegistrationAndThenTheName) {
    TZelRpcEventSource source(pkJsonRpc);
    int owner = 0;
    int stranger = 0;
    const TZelRpcNotificationHandler handler{Receiver, &owner};
    source.RegisterNotification("RpcItems.LockStateChanged", handler);
    source.RegisterNotification("RpcItems.LockStateChanged", handler);
    source.RegisterNotification("RpcItems.LockStateChanged", {OtherReceiver, &owner});

    source.UnregisterNotification("RpcItems.LockStateChanged", {Receiver, &stranger});
    source.UnregisterNotification("rpcitems.lockstatechanged", handler); // names respect letter case
    source.UnregisterNotification("RpcItems.Unknown", handler);
    EXPECT_EQ(source.Handlers("RpcItems.LockStateChanged").size(), 3u);

    source.UnregisterNotification("RpcItems.LockStateChanged", handler);
    auto left = source.Handlers("RpcItems.LockStateChanged");
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], handler);
    EXPECT_EQ(left[1].Code, &OtherReceiver);
    source.UnregisterNotification("RpcItems.LockStateChanged", handler);
    source.UnregisterNotification("RpcItems.LockStateChanged", {OtherReceiver, &owner});
    EXPECT_TRUE(source.Handlers("RpcItems.LockStateChanged").empty());
}

// The header line before escaping, for a header whose strings are all empty: 28 bytes.
TEST(RpcpHeader, LineHasTheFixedLayoutAndEscapesLineFeedsAndBackslashes) {
    TZelRpcpHeader header;
    header.MessageType = 3;
    header.KeepAlive = true;
    header.ContentLength = 0x0A0B0C10;
    header.Status = 200;
    std::string line;
    ASSERT_TRUE(header.SaveToString(line));
    EXPECT_EQ(line, "RPCP1.0" + test::Bytes({3, 0, 1, 0x10, 0x0C, 0x0B, '\\', 'n',  200,  0, 0,
                                             0, 0, 0, 0,    0,    0,    0,    0x60, 0xEA, 0, 0}));

    header.ContentLength = 10;
    header.Password = "a\\b";
    header.Method = "RpcItems.Get";
    ASSERT_TRUE(header.SaveToString(line));
    EXPECT_NE(line.find("\\n"), std::string::npos);
    EXPECT_NE(line.find("a\\\\b"), std::string::npos);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    TZelRpcpHeader read;
    ASSERT_TRUE(read.LoadFromString(line));
    EXPECT_EQ(read.ContentLength, 10);
    EXPECT_EQ(read.Password, "a\\b");
    EXPECT_EQ(read.Method, "RpcItems.Get");
    EXPECT_EQ(read.Status, 200);
    EXPECT_TRUE(read.KeepAlive);
    EXPECT_EQ(read.Timeout, 60000);
}

TEST(RpcpHeader, StringsAreLimitedTo255Bytes) {
    TZelRpcpHeader header;
    std::string line = "untouched";
    header.ClientId = std::string(255, 'c');
    EXPECT_TRUE(header.SaveToString(line));
    header.ClientId = std::string(256, 'c');
    line = "untouched";
    EXPECT_FALSE(header.SaveToString(line));
    EXPECT_EQ(line, "untouched");
}

TEST(RpcpHeader, ReadingAcceptsLowerCaseAndRejectsDefects) {
    TZelRpcpHeader header;
    header.Status = 204;
    header.Message = "ok";
    std::string line;
    header.SaveToString(line);

    TZelRpcpHeader read;
    std::string lower = line;
    lower.replace(0, 4, "rpcp");
    EXPECT_TRUE(read.LoadFromString(lower));
    EXPECT_EQ(read.Status, 204);
    EXPECT_TRUE(read.LoadFromString(line + "trailing bytes"));

    std::string otherVersion = line;
    otherVersion.replace(4, 3, "1.1");
    for (const std::string& bad : {std::string(), std::string("RPCX1.0") + line.substr(7), otherVersion,
                                   line.substr(0, line.size() - 1), line.substr(0, 12)}) {
        read.Status = 99;
        EXPECT_FALSE(read.LoadFromString(bad)) << bad;
        EXPECT_EQ(read.Status, 0) << "a defective line leaves the reset values";
        EXPECT_EQ(read.Version, "1.0");
    }
}

std::u32string Unicode(std::string_view ansi) {
    std::u32string text;
    for (const char c : ansi) text += AnsiCharToUnicode(c);
    return text;
}

TEST(Punycode, HostNamesBecomeTheirAsciiForm) {
    struct Case {
        std::string host; // Windows-1252
        std::string ascii;
    };
    const std::vector<Case> cases = {
        {"server", "server"},
        {"192.168.0.10", "192.168.0.10"},
        {"SERVER.Lan", "SERVER.Lan"},
        {"b\xFC"
         "cher",
         "xn--bcher-kva"},
        {"server.m\xFCnchen", "server.xn--mnchen-3ya"},
        {"\xFC", "xn--tda"},
        {"server.b\xFC"
         "cher.",
         "server.xn--bcher-kva."},
        {"B\xFC"
         "cher",
         "xn--Bcher-kva"},
        // All-ASCII labels stay as they are: "xn--" in front of them would name no host.
        {"my_host", "my_host"},
        {"my_host.m\xFCnchen", "my_host.xn--mnchen-3ya"},
        {"[::1]", "[::1]"},
        {"[fe80::1%eth0]", "[fe80::1%eth0]"},
        {"a..b\xFC", "a..xn--b-eha"},
        {"\x80uro", "xn--uro-j50a"},
    };
    for (const auto& c : cases) EXPECT_EQ(TZelPunyCode::EncodeHost(Unicode(c.host)), c.ascii) << c.host;
    EXPECT_EQ(TZelRpcClientManager::PunycodeHost("server.m\xFCnchen"), "server.xn--mnchen-3ya");
}

// Samples of RFC 3492, section 7.1.
TEST(Punycode, LabelsEncodeAsThePublishedSamples) {
    EXPECT_EQ(TZelPunyCode::Encode(U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587"),
              "ihqwcrb4cv8a8dqg056pqjye");
    EXPECT_EQ(TZelPunyCode::Encode(U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639"
                                   U"\u0631\u0628\u064A\u061F"),
              "egbpdaj6bu4bxfgehfvwxn");
    EXPECT_EQ(TZelPunyCode::Encode(U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F"), "3B-ww4c5e180e575a65lsy2b");
    EXPECT_EQ(TZelPunyCode::EncodeDigit(0), 'a');
    EXPECT_EQ(TZelPunyCode::EncodeDigit(35), '9');
    EXPECT_EQ(TZelPunyCode::EncodeDigit(36), '\0');
}

} // namespace
