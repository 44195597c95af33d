#pragma once

// The program's log: one file per calendar day ("2026-12-14.log") in one folder, each message written at once as one
// line per message line, its own day files deleted once they are older than 30 days. The first line of a new file is
// "VOLANDRIX LogFile V1.0"; every other line reads
//   [E000009 2026-12-14 14:03:07,250] text
// with the level letter, the category mask in six hexadecimal digits and the time, whose ":" is the locale's time
// separator. Every call may come from any thread: one lock serialises the writers, and a ticker thread of the log's
// own moves to the next day's file within a second after midnight.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "foundation/datetime.h"

enum TZelLogLevel : std::uint8_t { llMessage = 0, llWarning = 1, llError = 2 };

// A set of the categories 0 to 23; others are ignored.
class TZelLogCategories {
public:
    constexpr TZelLogCategories() = default;
    constexpr TZelLogCategories(std::initializer_list<int> categories) { // NOLINT(google-explicit-constructor)
        for (const int category : categories)
            if (category >= 0 && category < 24) mask_ |= 1U << category;
    }
    [[nodiscard]] constexpr std::uint32_t Mask() const { return mask_; }

private:
    std::uint32_t mask_ = 0;
};

class TZelLogFile {
public:
    // The local time; the log asks it for every line and for the day's file name.
    using TClock = std::function<TDateTime()>;

    static constexpr int KeepDays = 30;

    // Inactive, in the folder "Logs" of the current folder, with the minimum level llWarning.
    explicit TZelLogFile(TClock clock = Now);
    ~TZelLogFile();
    TZelLogFile(const TZelLogFile&) = delete;
    TZelLogFile& operator=(const TZelLogFile&) = delete;

    // Messages below the minimum level, and every message while the log is inactive, are dropped. Leading and
    // trailing blanks and control characters are removed; each line of the rest (CR LF, CR or LF) is one log line.
    void Log(std::string_view msg);
    void LogWithLevel(std::string_view msg, TZelLogLevel level, TZelLogCategories categories = {});
    void LogWithCategories(std::string_view msg, TZelLogCategories categories, TZelLogLevel level = llMessage);

    [[nodiscard]] bool GetActive() const;
    // Activating deletes the old files, creates the folder and opens the day's file. Throws std::runtime_error
    // "Failed to create log directory "%s"." or the file layer's error; the log then stays inactive.
    void SetActive(bool value);
    [[nodiscard]] std::filesystem::path Directory() const;
    // An active log moves its file to the new folder; throws as SetActive does.
    void SetDirectory(const std::filesystem::path& dir);
    [[nodiscard]] TZelLogLevel MinLevel() const;
    void SetMinLevel(TZelLogLevel level);
    // The name of the current day's file; empty before the first activation.
    [[nodiscard]] std::string FileName() const;

    // Moves to the file of the clock's current day when it differs from the current one, and then deletes the old
    // files; true when it moved. The ticker calls it every second.
    bool CheckDayChange();
    // Deletes the log's own day files whose last write lies before olderThan, except the current day's file: those
    // named by a day as the log names them that begin with its header. Any other file of the folder stays, whatever
    // its name or age; so does a file that cannot be deleted.
    void DeleteOldFiles(TDateTime olderThan);

private:
    void WriteEntry(std::string_view msg, TZelLogLevel level, TZelLogCategories categories);
    void OpenLocked();
    void CloseLocked();
    void DeleteOldFilesLocked(TDateTime olderThan);
    void StartTicker();
    void StopTicker();

    const TClock clock_;
    mutable std::mutex lock_; // guards everything below up to the ticker
    std::filesystem::path directory_{"Logs"};
    std::string fileName_;
    TZelLogLevel minLevel_ = llWarning;
    std::ofstream file_;

    std::mutex tickerControl_; // serialises starting and stopping the ticker
    std::thread ticker_;
    std::mutex tickerLock_; // guards tickerStopping_
    std::condition_variable tickerWake_;
    bool tickerStopping_ = false;
};
