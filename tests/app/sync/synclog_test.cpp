#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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

TEST(SyncKeyMap, ACutLastLineIsReportedAndItsPairKeptWhenKeyAndIdAreWhole) {
    struct Case {
        const char* tail;
        std::optional<std::int32_t> kept; // the item id that key 2 keeps
        const char* says;
    };
    const Case cases[] = {
        {"00000002:00000014:0000000000000001", 20, "its pair of key 2 and item 20 is kept"}, // only CR LF missing
        {"00000002:00000014:00000", 20, "its pair of key 2 and item 20 is kept"},
        {"00000002:00000014", 20, "its pair of key 2 and item 20 is kept"},
        {"00000002:0000", std::nullopt, "the item of key 2 is not known"},
        {"0000", std::nullopt, "the pair it held is lost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        test::TempDir dir;
        const auto file = dir / "SupplierSync.log";
        WriteFile(file, Line("00000001", "0000000A") + c.tail);
        TZelSyncKeyMap map(file);
        const std::optional<std::string> warning = map.Load();
        ASSERT_TRUE(warning);
        EXPECT_NE(std::string::npos, warning->find(file.string())) << *warning;
        EXPECT_NE(std::string::npos, warning->find(c.says)) << *warning;
        EXPECT_EQ(c.kept, map.Find(2));

        // The next pair is not glued to the broken line: the file is replaced whole, then appended to again.
        map.Store(3, 30);
        map.Store(4, 40);
        TZelSyncLog reread;
        reread.LoadFromFile(file);
        EXPECT_EQ(map.Map().SaveToText(), reread.SaveToText());
        EXPECT_EQ(c.kept ? 4 : 3, reread.Count());
        EXPECT_FALSE(TZelSyncKeyMap(file).Load());
    }
    test::TempDir dir;
    WriteFile(dir / "CustomerSync.log", Line("00000001", "0000000A"));
    EXPECT_FALSE(TZelSyncKeyMap(dir / "CustomerSync.log").Load()) << "a whole file warns of nothing";
}

TEST(SyncKeyMap, APairThatCannotBeWrittenIsKeptUntilTheFileIsReplacedWhole) {
    test::TempDir dir;
    const auto file = dir / "SupplierSync.log";
    WriteFile(file, Line("00000001", "0000000A") + Line("00000002", "00000014"));
    TZelSyncKeyMap map(file);
    map.Load();
    {
        // Room for one more line and a piece of the next.
        test::FileSizeLimit full(3 * 36 + 10);
        map.Store(3, 30);
        EXPECT_THROW(map.Store(4, 40), EZelSyncMapError);
        EXPECT_EQ((std::vector<TZelSyncItem>{{4, 40, map.Map().GetItem(3).Stamp}}), map.Unwritten());
        // Still full: the old file stays as it was, and so does the pair in memory.
        EXPECT_THROW(map.Save(), EZelSyncMapError);
        EXPECT_THROW(map.Store(5, 50), EZelSyncMapError);
        EXPECT_EQ(2U, map.Unwritten().size());
    }
    EXPECT_EQ(3U * 36U + 10U, ReadFile(file).size());
    const std::vector<TZelSyncItem> unwritten = map.Unwritten();

    // The next pass's map of the file: the pairs carried over win, and are written before anything else.
    TZelSyncKeyMap next(file);
    EXPECT_TRUE(next.Load()) << "the piece of the line for key 4 is reported";
    next.Restore(unwritten);
    EXPECT_EQ(2U, next.Unwritten().size());
    next.Save();
    EXPECT_TRUE(next.Unwritten().empty());
    TZelSyncLog reread;
    reread.LoadFromFile(file);
    ASSERT_EQ(5, reread.Count());
    EXPECT_EQ(40, reread.Find(4)->Value);
    EXPECT_EQ(50, reread.Find(5)->Value);
    EXPECT_EQ(5U * 36U, ReadFile(file).size());
}

TEST(SyncKeyMap, IsWrittenAgainOnlyWhenItsPairsChanged) {
    test::TempDir dir;
    const auto file = dir / "CustomerSync.log";
    WriteFile(file, Line("00000001", "0000000A") + Line("00000002", "00000014"));
    TZelSyncKeyMap map(file);
    map.Load();
    // Lookups refresh the stamps in memory; that is no change of a pair. A new pair is appended, not rewritten.
    EXPECT_TRUE(map.Find(1));
    map.Store(3, 30);
    EXPECT_FALSE(map.Changed());
    map.Remove(2);
    EXPECT_TRUE(map.Changed());
    map.Save();
    EXPECT_FALSE(map.Changed());
}

TEST(SyncKeyMap, WhatIsNoRegularFileIsRefusedWithoutWaitingOnIt) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    test::MakeFifo(dir / "fifo");
    for (const std::filesystem::path& name : {dir / "fifo", dir / "folder", std::filesystem::path("/dev/null")}) {
        SCOPED_TRACE(name.string());
        TZelSyncKeyMap map(name);
        // A FIFO that was opened waits for a writer; this one lets it go, so that a failing test ends.
        auto loading = std::async(std::launch::async, [&] { map.Load(); });
        if (!test::WaitUntil([&] { return loading.wait_for(std::chrono::seconds(0)) == std::future_status::ready; })) {
            std::ofstream(dir / "fifo").put('\n');
            ADD_FAILURE() << "the load waited on the FIFO";
        }
        try {
            loading.get();
            ADD_FAILURE() << "loaded";
        } catch (const EZelSyncMapError& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find("is not a regular file")) << e.what();
            EXPECT_NE(std::string::npos, std::string(e.what()).find(name.string())) << e.what();
        }
    }
    EXPECT_EQ(std::filesystem::file_type::fifo, std::filesystem::status(dir / "fifo").type());

    // One that turns into a FIFO after the load: appending neither waits nor loses the pair.
    TZelSyncKeyMap map(dir / "later");
    map.Load();
    test::MakeFifo(dir / "later");
    EXPECT_THROW(map.Store(1, 10), EZelSyncMapError);
    EXPECT_EQ(1U, map.Unwritten().size());
}

TEST(SyncKeyMap, AMapThatCannotBeWrittenOrReadIsAnError) {
    test::TempDir dir;
    TZelSyncKeyMap missingFolder(dir / "gone" / "SupplierSync.log");
    missingFolder.Load(); // no file: an empty map
    EXPECT_THROW(missingFolder.Store(1, 10), EZelSyncMapError);
    EXPECT_THROW(missingFolder.Save(), EZelSyncMapError);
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
