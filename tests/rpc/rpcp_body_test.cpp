// RPCP bodies: the byte layouts, and what a broken or hostile body does.

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/rpc/rpc_test_types.h"
#include "tests/support/test_support.h"

using test::Bytes;

namespace {

struct THolder : TZelRpcRecord<THolder> {
    TRpcLockData LockData;
    TZelRpcIntegerArray Refs;
    std::int32_t After{};
    ZEL_RPC_FIELDS(THolder, LockData, Refs, After)
};

struct TNothing : TZelRpcRecord<TNothing> {
    ZEL_RPC_FIELDS(TNothing)
};
struct TNothingList : TZelRpcList<TNothingList, TNothing> {};

struct TIntReturn : TZelRpcParams<TIntReturn> {
    std::int32_t Return{};
    ZEL_RPC_FIELDS(TIntReturn, Return)
};

struct TListReturn : TZelRpcParams<TListReturn> {
    TZelRpcRef<TNothingList> Return;
    ZEL_RPC_FIELDS(TListReturn, Return)
};

struct TIntsReturn : TZelRpcParams<TIntsReturn> {
    TZelRpcRef<TZelRpcIntegerArray> Return;
    ZEL_RPC_FIELDS(TIntsReturn, Return)
};

TRpcLockData Lock() {
    TRpcLockData lock;
    lock.LockState = lsLocked;
    lock.UserRef = 7;
    lock.UserName = "admin";
    return lock;
}

using test::Message;

} // namespace

TEST(RpcpBody, WritesTheKnownLayouts) {
    TRpcItemsGet get;
    get.ID = 4711;
    get.MarkAsReading = true;
    EXPECT_EQ(get.SaveTo(pkRpcp), Bytes({0x67, 0x12, 0, 0, 1, 0, 0, 0}));

    const std::string lockBody = Bytes({2, 0, 0, 0, 7, 0, 0, 0, 5, 0, 0, 0, 'a', 'd', 'm', 'i', 'n'});
    EXPECT_EQ(Lock().SaveTo(pkRpcp), lockBody);

    THolder holder;
    holder.LockData = Lock();
    holder.Refs = {3, 5};
    EXPECT_EQ(holder.SaveTo(pkRpcp), Bytes({0x11, 0, 0, 0}) + lockBody +
                                         Bytes({0x0C, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}));
    holder.Refs.Clear();
    EXPECT_EQ(holder.SaveTo(pkRpcp).substr(21), Bytes({4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // A nil object parameter is an empty value.
    TRpcItemsNew create;
    EXPECT_EQ(create.SaveTo(pkRpcp), Bytes({0, 0, 0, 0}));

    TIntReturn answer;
    EXPECT_EQ(answer.LoadFrom(pkRpcp, Bytes({0x0C, 0, 0, 0})), 4);
    EXPECT_EQ(answer.Return, 12);
}

TEST(RpcpBody, EveryKindTravelsUnchanged) {
    TTestRecord record;
    record.ID = -3;
    record.Flag = true;
    record.State = lsModified;
    record.Kinds = {clkMessage};
    record.Ratio = 0.1;
    record.Created = TDateTime{45356.588298611};
    record.Size = -(std::int64_t{1} << 40);
    record.Name =
        "Gr\xF6\xDF"
        "e";
    record.Data = TZelRpcBinary(std::string("\0\xFF\x80z", 4));
    record.LockData = Lock();
    record.Refs = {1, 2};
    record.Tags = {"", "b"};
    record.ComLinks.Add(TRpcComLinkItem{});
    record.ComLinks.GetItem(0).Value = "x";
    const std::string body = record.SaveTo(pkRpcp);

    TTestRecord read;
    EXPECT_EQ(read.LoadFrom(pkRpcp, body), static_cast<std::int32_t>(body.size()));
    EXPECT_EQ(read.SaveTo(pkRpcp), body);
    EXPECT_EQ(read.Data, record.Data);
    EXPECT_EQ(read.Name, record.Name);
    EXPECT_EQ(read.Created, record.Created);
    EXPECT_EQ(read.Kinds, record.Kinds);

    // Reading never empties first: a second read appends array elements again.
    read.LoadFrom(pkRpcp, body);
    EXPECT_EQ(read.Refs.Count(), 4);
    // An offset starts the reading behind a prefix.
    TTestRecord offset;
    EXPECT_EQ(offset.LoadFrom(pkRpcp, "xyz" + body, 4), static_cast<std::int32_t>(body.size()));
    EXPECT_EQ(offset.Tags.Items(), record.Tags.Items());
}

TEST(RpcpBody, NestedLengthsBoundTheNestedValue) {
    // A nested value shorter than its length: the reading goes on behind the whole length.
    const std::string longer = Bytes({20, 0, 0, 0}) + Lock().SaveTo(pkRpcp) + Bytes({9, 9, 9}) +
                               Bytes({4, 0, 0, 0, 0, 0, 0, 0}) + Bytes({0x2A, 0, 0, 0});
    THolder holder;
    EXPECT_EQ(holder.LoadFrom(pkRpcp, longer), static_cast<std::int32_t>(longer.size()));
    EXPECT_EQ(holder.LockData.UserName, "admin");
    EXPECT_EQ(holder.After, 42);
    // Length 0 leaves the nested value as it was and consumes four bytes.
    THolder empty;
    EXPECT_EQ(empty.LoadFrom(pkRpcp, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0})), 12);
    EXPECT_EQ(empty.After, 1);
    // A nested value may not read beyond its own length into its holder's next field.
    EXPECT_EQ(Message([] {
                  TRpcItemsLockStateChanged set(rdIncoming);
                  set.LoadFrom(pkRpcp, Bytes({0, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0}));
              }),
              "Missing value for property \"UserRef\" in object \"TRpcLockData\".");
}

TEST(RpcpBody, ItemsWithoutFieldsTakeNoBytes) {
    TNothingList nothing;
    EXPECT_EQ(nothing.LoadFrom(pkRpcp, Bytes({3, 0, 0, 0}) + "xyz"), 4);
    EXPECT_EQ(nothing.Count(), 3);
}

TEST(RpcpBody, BrokenBodiesFailClearly) {
    struct Case {
        const char* name;
        std::function<void()> read;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"empty answer for an integer Return", [] { TIntReturn().LoadFrom(pkRpcp, ""); },
         "Missing value for property \"Return\" in object \"{anonymous}::TIntReturn\"."},
        {"Boolean out of bounds",
         [] {
             TRpcComLinkItem().LoadFrom(pkRpcp, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}));
         },
         "Invalid value for property \"Default\" in object \"TRpcComLinkItem\": Does not fit bounds 0 - 1, value is "
         "2."},
        {"string shorter than its length",
         [] {
             TRpcLockData().LoadFrom(pkRpcp, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 'a'}));
         },
         "Missing value for property \"UserName\" in object \"TRpcLockData\" (string not found)."},
        {"negative string length",
         [] {
             TRpcLockData().LoadFrom(pkRpcp, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
         },
         "Invalid length -1 for property \"UserName\" in object \"TRpcLockData\"."},
        {"announced length far beyond the data",
         [] {
             TRpcLockData().LoadFrom(pkRpcp, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}));
         },
         "Missing value for property \"UserName\" in object \"TRpcLockData\" (string not found)."},
        {"nested value shorter than its length",
         [] {
             THolder().LoadFrom(pkRpcp, Bytes({0x40, 0, 0, 0, 1}));
         },
         "Missing value for property \"LockData\" in object \"{anonymous}::THolder\" (object not found)."},
        {"no array count",
         [] {
             TZelRpcIntegerArray().LoadFrom(pkRpcp, Bytes({1, 0}));
         },
         "Missing array count in object \"TZelRpcIntegerArray\"."},
        {"negative array count",
         [] {
             TZelRpcStringArray().LoadFrom(pkRpcp, Bytes({0xFE, 0xFF, 0xFF, 0xFF}));
         },
         "Invalid array count -2 in object \"TZelRpcStringArray\"."},
        {"partial integer element",
         [] {
             TZelRpcIntegerArray().LoadFrom(pkRpcp, Bytes({2, 0, 0, 0, 1, 0, 0, 0, 2}));
         },
         "Missing array value in object \"TZelRpcIntegerArray\"."},
        {"string element shorter than its length",
         [] {
             TZelRpcStringArray().LoadFrom(pkRpcp, Bytes({1, 0, 0, 0, 5, 0, 0, 0, 'a'}));
         },
         "Missing array value in object \"TZelRpcStringArray\" (string not found)."},
        {"untyped struct array",
         [] {
             TZelRpcStructArray().LoadFrom(pkRpcp, Bytes({0, 0, 0, 0}));
         },
         "No class type defined in \"TZelRpcStructArray\"."},
        // A count that runs past the end of the body is a broken answer, not a shorter list.
        {"integer list ends early",
         [] {
             TIntsReturn().LoadFrom(pkRpcp, Bytes({12, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}));
         },
         "Missing array value in object \"TZelRpcIntegerArray\"."},
        {"integer list without its values",
         [] {
             TZelRpcIntegerArray().LoadFrom(pkRpcp, Bytes({3, 0, 0, 0}));
         },
         "Missing array value in object \"TZelRpcIntegerArray\"."},
        {"string list ends early",
         [] {
             TZelRpcStringArray().LoadFrom(pkRpcp, Bytes({2, 0, 0, 0, 1, 0, 0, 0, 'a'}));
         },
         "Missing array value in object \"TZelRpcStringArray\"."},
        {"record list without its records",
         [] {
             TRpcComLinkList().LoadFrom(pkRpcp, Bytes({3, 0, 0, 0}));
         },
         "Missing value for property \"Kind\" in object \"TRpcComLinkItem\"."},
        // Items that take no bytes cannot make a huge count run on.
        {"huge count of empty items",
         [] {
             TNothingList().LoadFrom(pkRpcp, Bytes({0xFF, 0xFF, 0xFF, 0x7F, 1}));
         },
         "Invalid array count 2147483647 in object \"{anonymous}::TNothingList\"."},
    };
    for (const Case& c : cases) EXPECT_EQ(Message(c.read), c.message) << c.name;
}

TEST(RpcpBody, EveryTruncationOfABodyFailsOrReadsAPrefix) {
    TTestRecord record;
    record.Name = "abc";
    record.LockData = Lock();
    record.Refs = {1, 2, 3};
    record.Tags = {"x"};
    record.ComLinks.Add(TRpcComLinkItem{});
    const std::string body = record.SaveTo(pkRpcp);
    for (std::size_t n = 0; n < body.size(); ++n) {
        TTestRecord read;
        EXPECT_THROW(read.LoadFrom(pkRpcp, body.substr(0, n)), std::runtime_error) << n;
    }
}
