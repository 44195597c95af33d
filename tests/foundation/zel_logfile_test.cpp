#include "foundation/zel_logfile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "foundation/zel_utils.h"
#include "tests/support/test_support.h"

namespace {

constexpr std::string_view kHeader = "VOLANDRIX LogFile V1.0\r\n";

// A clock that the test moves.
class TestClock {
public:
    explicit TestClock(TDateTimeParts start) : days_(EncodeDateTime(start).Days) {}
    void Set(TDateTimeParts parts) { days_ = EncodeDateTime(parts).Days; }
    [[nodiscard]] TZelLogFile::TClock Clock() {
        return [this] { return TDateTime{days_.load()}; };
    }

private:
    std::atomic<double> days_;
};

std::string Read(const std::filesystem::path& file) {
    return std::filesystem::exists(file) ? LoadFileToString(file) : std::string();
}

void SetAge(const std::filesystem::path& file, std::chrono::hours age, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - age);
}

} // namespace

TEST(LogFile, WritesOnePrefixedLinePerMessageLine) {
    test::TempDir dir;
    TestClock clock({2026, 12, 14, 14, 3, 7, 250});
    TZelLogFile log(clock.Clock());
    log.SetDirectory(dir / "Logs");
    log.Log("dropped: not active");
    log.SetActive(true);
    EXPECT_TRUE(log.GetActive());
    EXPECT_EQ(log.FileName(), "2026-12-14.log");

    log.Log("dropped: below the first minimum level");
    log.LogWithLevel("warned", llWarning);
    log.SetMinLevel(llMessage);
    log.LogWithLevel(" \t\r\nfirst\r\n\r\nthird\rfourth\n\n \x01", llError, {0, 3});
    log.LogWithCategories("categorised", {23});
    log.LogWithLevel("odd level", static_cast<TZelLogLevel>(3));
    log.Log("");

    auto formats = GetLocaleFormats();
    const auto saved = formats;
    formats.TimeSeparator = '.';
    SetLocaleFormats(formats);
    log.Log("dotted");
    SetLocaleFormats(saved);

    EXPECT_EQ(Read(dir / "Logs" / "2026-12-14.log"), std::string(kHeader) +
                                                         "[W000000 2026-12-14 14:03:07,250] warned\r\n"
                                                         "[E000009 2026-12-14 14:03:07,250] first\r\n"
                                                         "[E000009 2026-12-14 14:03:07,250] \r\n"
                                                         "[E000009 2026-12-14 14:03:07,250] third\r\n"
                                                         "[E000009 2026-12-14 14:03:07,250] fourth\r\n"
                                                         "[M800000 2026-12-14 14:03:07,250] categorised\r\n"
                                                         "[-000000 2026-12-14 14:03:07,250] odd level\r\n"
                                                         "[M000000 2026-12-14 14:03:07,250] \r\n"
                                                         "[M000000 2026-12-14 14.03.07,250] dotted\r\n");
}

TEST(LogFile, ReopeningAppendsWithoutASecondHeader) {
    test::TempDir dir;
    TestClock clock({2026, 1, 2, 3, 4, 5, 6});
    const auto file = dir / "Logs" / "2026-01-02.log";
    for (const char* text : {"one", "two"}) {
        TZelLogFile log(clock.Clock());
        log.SetDirectory(dir / "Logs");
        log.SetActive(true);
        log.LogWithLevel(text, llError);
        log.SetActive(false);
        log.LogWithLevel("dropped", llError);
    }
    EXPECT_EQ(Read(file), std::string(kHeader) + "[E000000 2026-01-02 03:04:05,006] one\r\n" +
                              "[E000000 2026-01-02 03:04:05,006] two\r\n");
}

TEST(LogFile, MovesToTheNextDaysFileWhenTheDayChangeIsNoticed) {
    test::TempDir dir;
    TestClock clock({2026, 12, 14, 23, 59, 59, 900});
    TZelLogFile log(clock.Clock());
    log.SetDirectory(dir.path());
    log.SetActive(true);
    log.LogWithLevel("before", llError);

    clock.Set({2026, 12, 15, 0, 0, 0, 100});
    log.LogWithLevel("after midnight, not yet noticed", llError);
    EXPECT_TRUE(log.CheckDayChange());
    EXPECT_FALSE(log.CheckDayChange());
    log.LogWithLevel("next day", llError);

    EXPECT_EQ(Read(dir / "2026-12-14.log"),
              std::string(kHeader) + "[E000000 2026-12-14 23:59:59,900] before\r\n" +
                  "[E000000 2026-12-15 00:00:00,100] after midnight, not yet noticed\r\n");
    EXPECT_EQ(Read(dir / "2026-12-15.log"), std::string(kHeader) + "[E000000 2026-12-15 00:00:00,100] next day\r\n");

    // The log's own ticker notices a change by itself.
    clock.Set({2026, 12, 16, 0, 0, 1, 0});
    EXPECT_TRUE(test::WaitUntil([&] { return log.FileName() == "2026-12-16.log"; }));
    log.LogWithLevel("third day", llError);
    EXPECT_EQ(Read(dir / "2026-12-16.log"), std::string(kHeader) + "[E000000 2026-12-16 00:00:01,000] third day\r\n");
}

TEST(LogFile, ActivationDeletesOnlyItsOwnDayFilesOlderThanThirtyDays) {
    test::TempDir dir;
    const auto today = DecodeDateTime(Now());
    char todayName[32];
    std::snprintf(todayName, sizeof todayName, "%04d-%02d-%02d.log", today.Year, today.Month, today.Day);

    const auto day = std::chrono::hours(24);
    const std::string own = std::string(kHeader) + "[M000000 2020-01-01 10:00:00,000] text\r\n";
    SetAge(dir / "2020-01-01.log", 31 * day, own);
    SetAge(dir / "2020-01-02.log", 31 * day, std::string(kHeader)); // nothing logged after the header
    SetAge(dir / "2020-02-01.log", 29 * day, own);
    SetAge(dir / todayName, 31 * day, own); // the current day's file is never deleted
    // Files that only share the folder and the extension, however old.
    SetAge(dir / "backup-2026.log", 60 * day, own);
    SetAge(dir / "apache.log", 60 * day, "127.0.0.1 - - GET /\n");
    SetAge(dir / "2020-01-03.log", 60 * day, "an administrator's notes of that day\r\n");
    SetAge(dir / "2020-01-04.log.log", 60 * day, own);
    SetAge(dir / "x2020-01-05.log", 60 * day, own);
    SetAge(dir / "notes.txt", 31 * day, own);
    std::filesystem::create_directory(dir / "folder.log");

    TZelLogFile log;
    log.SetDirectory(dir.path());
    log.SetActive(true);

    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left,
              (std::set<std::string>{"2020-02-01.log", todayName, "backup-2026.log", "apache.log", "2020-01-03.log",
                                     "2020-01-04.log.log", "x2020-01-05.log", "notes.txt", "folder.log"}));
}

TEST(LogFile, AFolderThatCannotBeMadeLeavesTheLogInactive) {
    test::TempDir dir;
    std::ofstream(dir / "plain file") << "x";
    const auto folder = dir / "plain file" / "Logs";
    TZelLogFile log;
    log.SetDirectory(folder);
    try {
        log.SetActive(true);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), "Failed to create log directory \"" + folder.string() + "\".");
    }
    EXPECT_FALSE(log.GetActive());
    log.LogWithLevel("dropped", llError);

    // A working folder later activates it, and moving an active log moves its file.
    log.SetDirectory(dir / "a");
    log.SetActive(true);
    log.LogWithLevel("in a", llError);
    log.SetDirectory(dir / "b");
    EXPECT_TRUE(log.GetActive());
    log.LogWithLevel("in b", llError);
    EXPECT_EQ(std::filesystem::file_size(dir / "a" / log.FileName()), kHeader.size() + 40);
    EXPECT_EQ(std::filesystem::file_size(dir / "b" / log.FileName()), kHeader.size() + 40);
}

TEST(LogFile, WritersOnSeveralThreadsNeverMixTheirLines) {
    test::TempDir dir;
    TZelLogFile log;
    log.SetDirectory(dir.path());
    log.SetActive(true);
    log.SetMinLevel(llMessage);
    constexpr int kThreads = 4;
    constexpr int kMessages = 200;
    {
        std::vector<std::jthread> writers;
        writers.reserve(kThreads);
        for (int t = 0; t < kThreads; ++t) {
            writers.emplace_back([&, t] {
                for (int i = 0; i < kMessages; ++i)
                    log.Log("thread " + std::to_string(t) + " message " + std::to_string(i) + "\nsecond line");
            });
        }
    }
    std::istringstream lines(Read(dir / log.FileName()));
    std::string line;
    std::getline(lines, line);
    std::set<std::string> seen;
    while (std::getline(lines, line)) {
        ASSERT_TRUE(line.ends_with('\r'));
        const auto text = line.substr(34, line.size() - 35);
        std::string second;
        ASSERT_TRUE(std::getline(lines, second));
        EXPECT_EQ(second.substr(0, 34), line.substr(0, 34)) << "both lines of a message share the prefix";
        EXPECT_EQ(second.substr(34), "second line\r");
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kMessages));
}
