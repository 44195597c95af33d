// XML-RPC as written: the request, records, arrays and parameters.

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/rpc/rpc_test_types.h"

namespace {

struct TParamKinds : TZelRpcParams<TParamKinds> {
    bool Flag{};
    TDateTime When;
    double Ratio{};
    std::int64_t Size{};
    std::string Text;
    TZelRpcBinary Data;
    TZelRpcRef<TRpcLockData> Lock;
    TZelRpcRef<TZelRpcIntegerArray> IDs;
    ZEL_RPC_FIELDS(TParamKinds, Flag, When, Ratio, Size, Text, Data, Lock, IDs)
};

} // namespace

TEST(XmlRpcWrite, RequestDocument) {
    TRpcItemsGet get;
    get.ID = 4711;
    get.MarkAsReading = true;
    EXPECT_EQ(TZelRpcXmlRequest{"RpcItems.Get"}.GetText(get.SaveTo(pkXmlRpc)),
              R"(<?xml version="1.0" encoding="UTF-8"?><methodCall><methodName>RpcItems.Get</methodName><params>)"
              R"(<param><value><i4>4711</i4></value></param><param><value><boolean>1</boolean></value></param>)"
              R"(</params></methodCall>)");
}

TEST(XmlRpcWrite, RecordsLeaveOutEmptyMembers) {
    TRpcLockData lock;
    lock.LockState = lsLocked;
    lock.UserRef = 7;
    lock.UserName = "admin";
    EXPECT_EQ(lock.SaveTo(pkXmlRpc),
              "<struct><member><name>LockState</name><value><i4>2</i4></value></member><member><name>UserRef</name>"
              "<value><i4>7</i4></value></member><member><name>UserName</name><value>admin</value></member></struct>");
    lock.LockState = lsUnlocked;
    lock.UserRef = 0;
    EXPECT_EQ(lock.SaveTo(pkXmlRpc), "<struct><member><name>UserName</name><value>admin</value></member></struct>");

    TTestRecord record;
    EXPECT_EQ(record.SaveTo(pkXmlRpc), "");
    record.Flag = true;
    record.Ratio = 0.1;
    record.Created = EncodeDateTime({2024, 3, 5, 14, 7, 9, 600});
    record.Size = 5;
    record.Name = "<&\"\xFC>";
    record.Data = TZelRpcBinary("\x01\x02");
    record.ComLinks.Add(TRpcComLinkItem{}); // an empty item is an empty value element
    EXPECT_EQ(record.SaveTo(pkXmlRpc),
              "<struct><member><name>Flag</name><value><boolean>1</boolean></value></member>"
              "<member><name>Ratio</name><value><double>0.1</double></value></member>"
              "<member><name>Created</name><value><dateTime.iso8601>20240305T14:07:09</dateTime.iso8601></value>"
              "</member><member><name>Size</name><value><i8>5</i8></value></member>"
              "<member><name>Name</name><value>&lt;&amp;&quot;\xC3\xBC&gt;</value></member>"
              "<member><name>Data</name><value><base64>AQI=</base64></value></member>"
              "<member><name>ComLinks</name><value><array><data><value></value></data></array></value></member>"
              "</struct>");
}

TEST(XmlRpcWrite, ArraysAndParameters) {
    EXPECT_EQ(TZelRpcIntegerArray({3, 5}).SaveTo(pkXmlRpc),
              "<array><data><value><i4>3</i4></value><value><i4>5</i4></value></data></array>");
    EXPECT_EQ(TZelRpcStringArray({"a", "b"}).SaveTo(pkXmlRpc),
              "<array><data><value>a</value><value>b</value></data></array>");

    TRpcLockData lock;
    TZelRpcIntegerArray ids;
    TParamKinds params;
    params.Lock = &lock;
    params.IDs = &ids;
    params.Ratio = 2;
    EXPECT_EQ(params.SaveTo(pkXmlRpc),
              "<param><value><boolean>0</boolean></value></param>"
              "<param><value><dateTime.iso8601>00000000T00:00:00</dateTime.iso8601></value></param>"
              "<param><value><double>2.0</double></value></param>"
              "<param><value><i8>0</i8></value></param>"
              "<param><value></value></param>"
              "<param><value><base64></base64></value></param>"
              "<param><value></value></param>"
              "<param><value><array><data></data></array></value></param>");
    params.Lock.Reset();
    try {
        (void)params.SaveTo(pkXmlRpc);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Object for property TRpcLockData is not assigned in object {anonymous}::TParamKinds.");
    }
}

// Plain ASCII that XML cannot carry as it stands is escaped as well: a carriage return travels as a reference (a
// reader would turn a raw one into a line feed), and a control character that no XML document may hold is left out.
TEST(XmlRpcWrite, PlainAsciiTextIsEscapedByWhatItHolds) {
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {"Zeile 1\r\nZeile 2", "Zeile 1&#13;\nZeile 2"},
        {"Tab\x01"
         "Co",
         "TabCo"},
        {"a\tb", "a\tb"},
    };
    for (const auto& c : cases) {
        TTestRecord record;
        record.Name = c.text;
        EXPECT_EQ(record.SaveTo(pkXmlRpc),
                  "<struct><member><name>Name</name><value>" + c.written + "</value></member></struct>");
        TParamKinds params;
        TRpcLockData lock;
        TZelRpcIntegerArray ids;
        params.Lock = &lock;
        params.IDs = &ids;
        params.Text = c.text;
        EXPECT_NE(params.SaveTo(pkXmlRpc).find("<param><value>" + c.written + "</value></param>"), std::string::npos);
        EXPECT_EQ(TZelRpcStringArray({c.text}).SaveTo(pkXmlRpc),
                  "<array><data><value>" + c.written + "</value></data></array>");
    }
}
