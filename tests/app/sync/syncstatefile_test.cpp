#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/sync/zel_syncstatefile.h"
#include "tests/support/test_support.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Settled keys are only marked; a later batch brings one back or merges around it.
TEST(SyncStateFile, TheKeySetHoldsWhatWasInsertedAndNotErased) {
    TZelSyncKeySet keys;
    keys.Insert({5, -3, 5, 9});
    EXPECT_TRUE(keys.Erase(5));
    EXPECT_FALSE(keys.Erase(5));
    EXPECT_FALSE(keys.Erase(4));
    EXPECT_FALSE(keys.Contains(5));
    keys.Insert({7, 12, -8});
    EXPECT_EQ((std::vector<std::int32_t>{-8, -3, 7, 9, 12}), keys.Keys());
    EXPECT_TRUE(keys.Erase(9));
    keys.Insert({9});
    EXPECT_TRUE(keys.Contains(9));
    for (const std::int32_t key : keys.Keys()) EXPECT_TRUE(keys.Erase(key));
    EXPECT_TRUE(keys.Empty());
    keys.Insert({1});
    EXPECT_EQ(std::vector<std::int32_t>{1}, keys.Keys());
}

TEST(SyncStateFile, WhatOnePassLeavesIsWhatTheNextOneReads) {
    test::TempDir dir;
    const auto file = dir / "SyncState.log";
    TZelSyncStateFile state(file);
    EXPECT_FALSE(state.Load());
    state.Record("Supplier", 42);
    state.Record("Customer", std::vector<std::int32_t>{-7, 8, 42});
    state.Record("Customer", 8);
    // The records are in the file before Record returns, not only after Save.
    EXPECT_EQ("SupplierNew=42\r\nCustomerNew=-7\r\nCustomerNew=8\r\nCustomerNew=42\r\n", ReadFile(file));
    // Recorded by this pass, so not yet sent by any: nothing to look for on the server.
    EXPECT_FALSE(state.MayExist("Supplier", 42));
    state.Settle("Customer", 8);
    state.Settle("Customer", 42);
    state.Stall("Customer") = {17, "Zeile 1\r\nC:\\Pfad", 2};
    state.Save();

    TZelSyncStateFile next(file);
    EXPECT_FALSE(next.Load());
    EXPECT_EQ(std::vector<std::int32_t>{42}, next.RecordedKeys("Supplier"));
    EXPECT_TRUE(next.MayExist("Customer", -7));
    EXPECT_FALSE(next.Recorded("Supplier", -7));
    EXPECT_FALSE(next.Recorded("Customer", 8));
    EXPECT_EQ((TZelSyncStall{17, "Zeile 1\r\nC:\\Pfad", 2}), next.Stall("Customer"));
    EXPECT_EQ(0, next.Stall("Supplier").Passes);
    EXPECT_FALSE(next.Changed());

    next.Settle("Supplier", 42);
    next.Settle("Customer", -7);
    next.Stall("Customer") = {};
    next.Save();
    EXPECT_EQ("", ReadFile(file));
}

TEST(SyncStateFile, NeedsNoRoomOnTheDiskUnlessSomethingChanged) {
    test::TempDir dir;
    const auto file = dir / "SyncState.log";
    WriteFile(file, "CustomerNew=5\r\nSupplierStall=3:1:Timeout\r\n");
    TZelSyncStateFile state(file);
    state.Load();
    const test::FileSizeLimit full(1);
    // A record already in the file, a stall that stays as it was, a stall of no passes that the file lacks too.
    state.Record("Customer", 5);
    state.Stall("Supplier") = {3, "Timeout", 1};
    state.Stall("Customer") = {};
    EXPECT_FALSE(state.Changed());
    EXPECT_NO_THROW(state.Save());

    // A New that cannot be recorded must not be sent: Record throws, and nothing holds the key.
    EXPECT_THROW(state.Record("Customer", 6), EZelSyncMapError);
    EXPECT_FALSE(state.Recorded("Customer", 6));
    state.Stall("Supplier").Passes = 2;
    EXPECT_THROW(state.Save(), EZelSyncMapError);
    EXPECT_EQ("CustomerNew=5\r\nSupplierStall=3:1:Timeout\r\n", ReadFile(file));
}

TEST(SyncStateFile, DropsACutLastLineAndLinesOfAnotherShape) {
    test::TempDir dir;
    const auto file = dir / "SyncState.log";
    // The cut line's append never returned, so its New was never sent.
    WriteFile(file, "SupplierNew=1\r\nNotes\r\nSupplierNew=x\r\nCustomerStall=1:0:none\r\nCustomerNew=2");
    TZelSyncStateFile state(file);
    const std::optional<std::string> warning = state.Load();
    ASSERT_TRUE(warning);
    EXPECT_NE(std::string::npos, warning->find("cut-off line")) << *warning;
    EXPECT_EQ(std::vector<std::int32_t>{1}, state.RecordedKeys("Supplier"));
    EXPECT_TRUE(state.RecordedKeys("Customer").empty());
    EXPECT_EQ(0, state.Stall("Customer").Passes);

    // The next record is not glued to the cut line: the file is written whole.
    state.Record("Customer", 3);
    EXPECT_EQ("CustomerNew=3\r\nSupplierNew=1\r\n", ReadFile(file));
}

TEST(SyncStateFile, WhatIsNoRegularFileIsAnError) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "SyncState.log");
    TZelSyncStateFile state(dir / "SyncState.log");
    EXPECT_THROW(state.Load(), EZelSyncMapError);
}

} // namespace
