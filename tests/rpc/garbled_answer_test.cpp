// Damaged answers, in every encoding: each either reads or fails with an exception, never worse.

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "tests/rpc/rpc_test_types.h"

namespace {

TTestRecord Filled() {
    TTestRecord record;
    record.ID = 77;
    record.Flag = true;
    record.State = lsLocked;
    record.Kinds = {clkFax};
    record.Ratio = 3.5;
    record.Created = EncodeDateTime({2024, 3, 5, 14, 7, 9});
    record.Size = 123456789012;
    record.Name =
        "Gr\xF6\xDF"
        "e \"x\" & <y>";
    record.Data = TZelRpcBinary(std::string("\0\x01\xFE", 3));
    record.LockData.UserRef = 4;
    record.LockData.UserName = "admin";
    record.Refs = {1, 2, 3};
    record.Tags = {"a", "b"};
    TRpcComLinkItem link;
    link.Kind = clkPhone;
    link.Value = "+49 221 1234";
    record.ComLinks.Add(link);
    record.ComLinks.Add(link);
    return record;
}

std::string Answer(TZelRpcProtocolKind kind) {
    TTestRecord record = Filled();
    switch (kind) {
        case pkRpcp: {
            // The answer body is Return alone, as the server sends it.
            struct TReturnOnly : TZelRpcParams<TReturnOnly> {
                TZelRpcRef<TTestRecord> Return;
                ZEL_RPC_FIELDS(TReturnOnly, Return)
            } body(rdIncoming);
            body.Return = &record;
            return body.SaveTo(pkRpcp);
        }
        case pkXmlRpc:
            return R"(<?xml version="1.0" encoding="UTF-8"?><methodResponse><params><param><value>)" +
                   record.SaveTo(pkXmlRpc) + "</value></param></params></methodResponse>";
        case pkJsonRpc: return R"({"version":"1.1","result":)" + record.SaveTo(pkJsonRpc) + R"(,"error":null})";
    }
    return {};
}

} // namespace

TEST(GarbledAnswers, IntactAnswersReadTheWholeRecord) {
    const std::string expected = Filled().SaveTo(pkRpcp);
    for (TZelRpcProtocolKind kind : {pkRpcp, pkXmlRpc, pkJsonRpc}) {
        TRpcItemsGet get;
        get.LoadFrom(kind, Answer(kind));
        EXPECT_EQ(get.Return->SaveTo(pkRpcp), expected) << static_cast<int>(kind);
    }
}

TEST(GarbledAnswers, DamageGivesAnExceptionOrAValue) {
    std::mt19937 random(20261229);
    for (TZelRpcProtocolKind kind : {pkRpcp, pkXmlRpc, pkJsonRpc}) {
        const std::string intact = Answer(kind);
        int failures = 0;
        for (int round = 0; round < 3000; ++round) {
            std::string text = intact;
            switch (round % 3) {
                case 0: text.resize(random() % text.size()); break;
                case 1:
                    for (int n = 0; n < 4; ++n) text[random() % text.size()] = static_cast<char>(random() % 256);
                    break;
                case 2: {
                    const std::size_t at = random() % text.size();
                    text.insert(at, text.substr(random() % text.size(), random() % 64));
                    break;
                }
            }
            TRpcItemsGet get;
            try {
                get.LoadFrom(kind, text);
            } catch (const std::exception&) {
                ++failures;
            }
        }
        // Most damage is noticed; what is not noticed still reads into a value without harm.
        EXPECT_GT(failures, 0) << static_cast<int>(kind);
    }
}
