#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "app/sync/zel_contactfilter_sql.h"
#include "app/sync/zel_synclog.h"
#include "foundation/zel_utils.h"
#include "tests/support/test_support.h"

namespace {

std::string Line(const char* key, const char* value, const char* stamp = "0000000000000001") {
    return std::string(key) + ":" + value + ":" + stamp + "\r\n";
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(SyncLog, WritesTheFormatToTheByteInAscendingKeyOrder) {
    TZelSyncLog map;
    map.AddItem({42, 7168, 0x0123456789ABCDEF});
    map.AddItem({-1, -2, -1});
    map.AddItem({7, 0, 0});
    EXPECT_EQ(
        "FFFFFFFF:FFFFFFFE:FFFFFFFFFFFFFFFF\r\n"
        "00000007:00000000:0000000000000000\r\n"
        "0000002A:00001C00:0123456789ABCDEF\r\n",
        map.SaveToText());
    EXPECT_EQ(std::string(), TZelSyncLog().SaveToText());
}

TEST(SyncLog, ReadsBackKeysIdsAndStampsInAnyLineOrder) {
    TZelSyncLog map;
    // Descending lines, all three line ends, a duplicate key (the first wins), negative values.
    map.LoadFromText(
        "0000002A:00001C00:0123456789ABCDEF\n"
        "00000007:00000003:0000000000000002\r"
        "FFFFFFFF:80000000:FFFFFFFFFFFFFFFF\r\n"
        "0000002A:00000001:0000000000000000\r\n");
    ASSERT_EQ(3, map.Count());
    EXPECT_EQ((TZelSyncItem{-1, INT32_MIN, -1}), map.GetItem(0));
    EXPECT_EQ((TZelSyncItem{7, 3, 2}), map.GetItem(1));
    // The duplicate found the first entry, which keeps its id (its stamp is the search's).
    EXPECT_EQ(42, map.GetItem(2).Key);
    EXPECT_EQ(7168, map.GetItem(2).Value);
    EXPECT_EQ(map.SaveToText().size(), 3U * 36U);
}

TEST(SyncLog, SkipsLinesOfAnotherShapeAndRefusesBadDigits) {
    TZelSyncLog map;
    map.LoadFromText(
        "\r\n"
        "0000002A:00001C00:0123456789ABCDEF0\r\n" // 35 characters
        "0000002A0:0001C00:0123456789ABCDEF\r\n"  // 34 with the colon elsewhere
        "hand edit\r\n"
        "00000005:00000006:0000000000000007\r\n"
        "0000000"); // a cut-off last line
    ASSERT_EQ(1, map.Count());
    EXPECT_EQ(5, map.GetItem(0).Key);

    EXPECT_THROW(map.LoadFromText("0000000G:00000006:0000000000000007\r\n"), std::invalid_argument);
    EXPECT_THROW(map.LoadFromText("-0000001:00000006:0000000000000007\r\n"), std::invalid_argument);
}

TEST(SyncLog, FindsSetsAndDeletesAroundTheCache) {
    TZelSyncLog map;
    for (const std::int32_t key : {10, 30, 20}) map.SetValue(key, key * 100);
    ASSERT_NE(nullptr, map.Find(30));
    // An insertion before the cached entry moves it; the cache must not answer with the old position.
    map.SetValue(5, 500);
    ASSERT_NE(nullptr, map.Find(30));
    EXPECT_EQ(3000, map.Find(30)->Value);

    std::int32_t index = -1;
    EXPECT_EQ(nullptr, map.FindIndex(25, index));
    EXPECT_EQ(3, index);
    EXPECT_EQ(2, map.SetValue(20, 7)); // present: position kept, only the id replaced
    EXPECT_EQ(7, map.GetItem(2).Value);

    EXPECT_EQ(3, map.DeleteKey(25)); // absent: nothing changes
    EXPECT_EQ(4, map.Count());
    map.DeleteKey(10);
    EXPECT_EQ(nullptr, map.Find(10));
    ASSERT_NE(nullptr, map.Find(30));
    EXPECT_EQ(3000, map.Find(30)->Value);
}

TEST(SyncKeyMap, EveryNewPairIsInTheFileBeforeStoreReturns) {
    test::TempDir dir;
    const auto file = dir / "SupplierSync.log";
    WriteFile(file, Line("00000002", "00000014"));
    TZelSyncKeyMap map(file);
    map.Load();
    map.Store(1, 10);
    map.Store(3, 30);
    // Nothing saved yet: what a killed process leaves behind.
    TZelSyncLog reread;
    reread.LoadFromFile(file);
    ASSERT_EQ(3, reread.Count());
    EXPECT_EQ(10, reread.Find(1)->Value);
    EXPECT_EQ(20, reread.Find(2)->Value);
    EXPECT_EQ(30, reread.Find(3)->Value);
    EXPECT_EQ(3U * 36U, ReadFile(file).size());

    map.Save();
    EXPECT_EQ(Line("00000001", "0000000A", "").substr(0, 18), ReadFile(file).substr(0, 18));
}

TEST(SyncKeyMap, AContactMadeAnewReplacesItsOldIdInTheFile) {
    test::TempDir dir;
    const auto file = dir / "CustomerSync.log";
    WriteFile(file, Line("00000001", "0000000A") + Line("00000002", "00000014"));
    TZelSyncKeyMap map(file);
    map.Load();
    map.Remove(1); // the server no longer has item 10
    map.Store(1, 99);
    TZelSyncLog reread;
    reread.LoadFromFile(file);
    EXPECT_EQ(99, reread.Find(1)->Value);
    EXPECT_EQ(20, reread.Find(2)->Value);
    map.Store(3, 30); // appending still works after the rewrite
    reread.LoadFromFile(file);
    EXPECT_EQ(3, reread.Count());
}

TEST(SyncKeyMap, ALineCutOffByAKillDoesNotSwallowTheNextPair) {
    test::TempDir dir;
    const auto file = dir / "SupplierSync.log";
    WriteFile(file, Line("00000001", "0000000A") + "00000002:0000");
    TZelSyncKeyMap map(file);
    map.Load();
    EXPECT_EQ(1, map.Map().Count());
    map.Store(2, 20);
    TZelSyncLog reread;
    reread.LoadFromFile(file);
    ASSERT_EQ(2, reread.Count());
    EXPECT_EQ(20, reread.Find(2)->Value);
}

TEST(SyncKeyMap, AMapThatCannotBeWrittenOrReadIsAnError) {
    test::TempDir dir;
    TZelSyncKeyMap missingFolder(dir / "gone" / "SupplierSync.log");
    missingFolder.Load(); // no file: an empty map
    EXPECT_THROW(missingFolder.Store(1, 10), EZelSyncMapError);
    EXPECT_THROW(missingFolder.Save(), EZelSyncMapError);

    std::filesystem::create_directory(dir / "CustomerSync.log");
    TZelSyncKeyMap folder(dir / "CustomerSync.log");
    EXPECT_THROW(folder.Load(), EZelSyncMapError);
}

TEST(SqlFilter, JoinsCheckedGroupsAndCategories) {
    const auto list = [](std::initializer_list<std::int32_t> ids) {
        TZelIntegerList result;
        for (const std::int32_t id : ids) result.AddSorted(id);
        return result;
    };
    EXPECT_EQ("", GetSqlFilter(list({}), list({})));
    EXPECT_EQ("kKundenKategorie in (7,9)", GetSqlFilter(list({}), list({9, 7})));
    EXPECT_EQ("kKundenGruppe in (3,5)", GetSqlFilter(list({5, 3}), list({})));
    EXPECT_EQ("kKundenGruppe in (3) or kKundenKategorie in (7)", GetSqlFilter(list({3}), list({7})));
}

} // namespace
