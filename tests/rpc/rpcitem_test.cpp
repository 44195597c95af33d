// The value model: the table, copying, clearing and the ownership of parameter sets.

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/rpc/rpc_test_types.h"

namespace {

// Two classes with the same count of fields under other names.
struct TPositional : TZelRpcRecord<TPositional> {
    std::int32_t First{};
    std::int32_t Second{};
    std::string Third;
    ZEL_RPC_FIELDS(TPositional, First, Second, Third)
};

ZEL_RPC_ENUM(TNarrow, nA, nB)
struct TNarrowRecord : TZelRpcRecord<TNarrowRecord> {
    TNarrow LockState{};
    std::int32_t UserRef{};
    std::string UserName;
    ZEL_RPC_FIELDS(TNarrowRecord, LockState, UserRef, UserName)
};

struct TWithoutReturn : TZelRpcParams<TWithoutReturn> {
    std::int32_t ID{};
    ZEL_RPC_FIELDS(TWithoutReturn, ID)
};

} // namespace

TEST(RpcItem, TableHoldsKindsBoundsAndBaseFieldsFirst) {
    const auto& table = TTestRecord::ZelRpcTable();
    ASSERT_EQ(table.size(), 13U);
    EXPECT_EQ(table[0].TypeName, "Integer");
    EXPECT_EQ(table[1].TypeName, "Boolean");
    EXPECT_EQ(table[2].Kind, TZelRpcKind::Enumeration);
    EXPECT_EQ(table[2].High, 2);
    EXPECT_EQ(table[3].Kind, TZelRpcKind::Set);
    EXPECT_TRUE(table[5].IsDateTime);
    EXPECT_TRUE(table[8].IsBinary);
    EXPECT_EQ(table[9].TypeName, "TRpcLockData");
    EXPECT_EQ(table[12].ObjectClass->Name, "TRpcComLinkList");
    // Lookups ignore ASCII case and try the hint first.
    EXPECT_EQ(table.Find("lockdata")->Index, 9);
    EXPECT_EQ(table.Find("NAME", 7)->Index, 7);
    EXPECT_EQ(table.Find("LockDat"), nullptr);
    EXPECT_EQ(table.ReturnProp(), nullptr);

    const auto& derived = TTestDerived::ZelRpcTable();
    ASSERT_EQ(derived.size(), 4U);
    EXPECT_EQ(derived[0].Name, "LockState");
    EXPECT_EQ(derived[3].Name, "Extra");
}

TEST(RpcItem, AssignCopiesByPositionAndDeep) {
    TTestRecord source;
    source.ID = 5;
    source.Kinds = {clkFax, clkPhone};
    source.Created = TDateTime{45000.25};
    source.Name = "n";
    source.LockData.UserName = "admin";
    source.Refs.Add(3);
    source.ComLinks.Add(TRpcComLinkItem{});
    source.ComLinks.GetItem(0).Value = "a@b";
    TTestRecord target;
    target.Assign(source);
    EXPECT_EQ(target.Kinds.Mask(), 0b1010);
    EXPECT_EQ(target.Created, source.Created);
    EXPECT_EQ(target.LockData.UserName, "admin");
    EXPECT_EQ(target.Refs.Items(), std::vector<std::int32_t>{3});
    ASSERT_EQ(target.ComLinks.Count(), 1);
    EXPECT_EQ(target.ComLinks.GetItem(0).Value, "a@b");

    TRpcLockData lock;
    lock.LockState = lsLocked;
    lock.UserRef = 7;
    lock.UserName = "x";
    TPositional positional;
    positional.Assign(lock);
    EXPECT_EQ(positional.First, 2);
    EXPECT_EQ(positional.Second, 7);
    EXPECT_EQ(positional.Third, "x");

    TZelRpcIntegerArray ints{1, 2};
    TZelRpcStringArray strings;
    strings.Assign(ints);
    EXPECT_EQ(strings.Items(), (std::vector<std::string>{"1", "2"}));
}

TEST(RpcItem, AssignRefusesWhatDoesNotFit) {
    TRpcLockData lock;
    lock.LockState = lsLocked;
    lock.UserRef = 7;
    TNarrowRecord narrow;
    try {
        narrow.Assign(lock);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "Invalid value for property \"LockState\" in object \"{anonymous}::TNarrowRecord\": "
                     "Does not fit bounds 0 - 1, value is 2.");
    }
    EXPECT_EQ(narrow.UserRef, 0); // nothing after the failing field was copied

    TTestRecord record;
    EXPECT_THROW(record.Assign(lock), std::runtime_error); // other property count

    TRpcComLinkList list;
    list.Add(TRpcComLinkItem{});
    list.Assign(TZelRpcIntegerArray{1});
    EXPECT_EQ(list.Count(), 0);
}

TEST(RpcItem, ClearKeepsNestedObjectsAndEmptiesThem) {
    TTestRecord record;
    record.ID = 1;
    record.Flag = true;
    record.Name = "x";
    record.LockData.UserRef = 3;
    record.Refs.Add(1);
    record.ComLinks.Add(TRpcComLinkItem{});
    record.Clear();
    EXPECT_EQ(record.ID, 0);
    EXPECT_FALSE(record.Flag);
    EXPECT_TRUE(record.Name.empty());
    EXPECT_EQ(record.LockData.UserRef, 0);
    EXPECT_EQ(record.Refs.Count(), 0);
    EXPECT_EQ(record.ComLinks.Count(), 0);
}

TEST(RpcItem, ListsGiveTypedItemsAndRefuseBadIndices) {
    TRpcComLinkList list;
    TRpcComLinkItem item;
    item.Value = "v";
    EXPECT_EQ(list.Add(item), 0);
    EXPECT_EQ(list.GetItem(0).Value, "v");
    EXPECT_THROW((void)list.GetItem(1), std::out_of_range);
    EXPECT_THROW((void)list.GetItem(-1), std::out_of_range);
    item.Value = "w";
    list.Add(std::make_unique<TRpcComLinkItem>(item));
    std::string values;
    for (const TRpcComLinkItem& each : list) values += each.Value;
    EXPECT_EQ(values, "vw");
    item.Value = "v";
    TZelRpcIntegerArray ints{4, 5, 4};
    EXPECT_EQ(ints.IndexOf(4), 0);
    EXPECT_EQ(ints.IndexOf(9), -1);
    EXPECT_THROW((void)ints.GetItem(3), std::out_of_range);
    // A copy of a record copies its lists deeply.
    TTestRecord a;
    a.ComLinks.Add(item);
    TTestRecord b = a;
    b.ComLinks.GetItem(0).Value = "w";
    EXPECT_EQ(a.ComLinks.GetItem(0).Value, "v");
}

TEST(RpcItem, ParameterSetsReadAndWriteByDirection) {
    TRpcItemsGet outgoing;
    const auto& table = outgoing.Properties();
    ASSERT_NE(outgoing.ReturnProp(), nullptr);
    EXPECT_EQ(outgoing.ReturnProp()->Index, 2);
    EXPECT_TRUE(outgoing.CanWrite(table[0]));
    EXPECT_FALSE(outgoing.CanWrite(table[2]));
    EXPECT_FALSE(outgoing.CanRead(table[0]));
    EXPECT_TRUE(outgoing.CanRead(table[2]));

    TRpcItemsGet incoming(rdIncoming);
    EXPECT_FALSE(incoming.CanWrite(table[0]));
    EXPECT_TRUE(incoming.CanRead(table[0]));
    EXPECT_TRUE(incoming.CanWrite(table[2]));

    TWithoutReturn none;
    EXPECT_EQ(none.ReturnProp(), nullptr);
    EXPECT_EQ(none.LoadFrom(pkRpcp, ""), 0);
}

TEST(RpcItem, OutgoingSetBorrowsParametersAndHandsOverReturn) {
    TRpcItemsNew params;
    EXPECT_FALSE(params.Item); // object parameters start nil
    {
        TRpcLockData item;
        params.Item = &item;
        params.CreateReadableObjects();
        EXPECT_EQ(params.Item.get(), &item); // a borrowed parameter is left alone
        EXPECT_FALSE(params.Item.IsOwned());
    }
    params.Item.Reset();

    TRpcItemsGet get;
    get.CreateReadableObjects();
    ASSERT_TRUE(get.Return);
    std::unique_ptr<TTestRecord> result = get.Return.Release();
    EXPECT_NE(result, nullptr);
    EXPECT_FALSE(get.Return);

    TRpcItemsLockStateChanged notification(rdIncoming);
    notification.CreateReadableObjects();
    EXPECT_TRUE(notification.IDs.IsOwned());
    EXPECT_TRUE(notification.LockData.IsOwned());
}
