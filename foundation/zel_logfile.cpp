#include "foundation/zel_logfile.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "foundation/ansi.h"
#include "foundation/zel_utils.h"
#include "platform/clock.h"

namespace {

constexpr std::string_view kHeader = "VOLANDRIX LogFile V1.0\r\n";
constexpr std::string_view kExtension = ".log";

std::string DayFileName(TDateTime moment) {
    const auto parts = DecodeDateTime(moment);
    char name[32];
    std::snprintf(name, sizeof name, "%04d-%02d-%02d", parts.Year, parts.Month, parts.Day);
    return std::string(name) + std::string(kExtension);
}

std::string Prefix(TDateTime moment, TZelLogLevel level, TZelLogCategories categories) {
    const auto parts = DecodeDateTime(moment);
    const char separator = GetLocaleFormats().TimeSeparator;
    char letter = '-';
    switch (level) {
        case llMessage: letter = 'M'; break;
        case llWarning: letter = 'W'; break;
        case llError: letter = 'E'; break;
    }
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "[%c%06X %04d-%02d-%02d %02d%c%02d%c%02d,%03d] ", letter,
                  static_cast<unsigned>(categories.Mask()), parts.Year, parts.Month, parts.Day, parts.Hour, separator,
                  parts.Minute, separator, parts.Second, parts.Millisecond);
    return prefix;
}

bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
    return text;
}

// Only the log's own day files are ever deleted: an administrator's "backup-2026.log", another program's
// "apache.log" or a file that merely borrows a day's name share the folder and the extension, but not both the name
// that the log gives its files and the header that it writes first into each of them.
bool IsOwnDayFile(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    if (name.size() != 10 + kExtension.size() || !name.ends_with(kExtension)) return false;
    for (std::size_t i = 0; i < 10; ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? name[i] != '-' : (name[i] < '0' || name[i] > '9')) return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::string start(kHeader.size(), '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    return in && start == kHeader;
}

TDateTime LastWriteTime(const std::filesystem::path& file) {
    const auto written = std::chrono::file_clock::to_sys(std::filesystem::last_write_time(file));
    const auto local = platform::LocalTime(std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(written)));
    return EncodeDateTime(
        {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec});
}

} // namespace

TZelLogFile::TZelLogFile(TClock clock) : clock_(std::move(clock)) {}

TZelLogFile::~TZelLogFile() {
    StopTicker();
    const std::lock_guard lock(lock_);
    CloseLocked();
}

void TZelLogFile::Log(std::string_view msg) {
    WriteEntry(msg, llMessage, {});
}

void TZelLogFile::LogWithLevel(std::string_view msg, TZelLogLevel level, TZelLogCategories categories) {
    WriteEntry(msg, level, categories);
}

void TZelLogFile::LogWithCategories(std::string_view msg, TZelLogCategories categories, TZelLogLevel level) {
    WriteEntry(msg, level, categories);
}

void TZelLogFile::WriteEntry(std::string_view msg, TZelLogLevel level, TZelLogCategories categories) {
    const std::lock_guard lock(lock_);
    if (!file_.is_open() || level < minLevel_) return;
    const auto prefix = Prefix(clock_(), level, categories);

    // One log line per message line, all with the same prefix; CR LF, a lone CR and a lone LF each break a line.
    std::string text;
    const auto body = Trim(msg);
    std::size_t pos = 0;
    while (true) {
        const auto end = std::min(body.find_first_of("\r\n", pos), body.size());
        text += prefix;
        text += body.substr(pos, end - pos);
        text += "\r\n";
        if (end == body.size()) break;
        pos = end + (body.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    file_.write(text.data(), static_cast<std::streamsize>(text.size()));
    file_.flush();
    // A line that could not be written is lost; the log must never stop the program.
    file_.clear();
}

bool TZelLogFile::GetActive() const {
    const std::lock_guard lock(lock_);
    return file_.is_open();
}

void TZelLogFile::SetActive(bool value) {
    const std::lock_guard control(tickerControl_);
    if (!value) {
        StopTicker();
        const std::lock_guard lock(lock_);
        CloseLocked();
        return;
    }
    if (GetActive()) return;
    CheckDayChange();
    {
        const std::lock_guard lock(lock_);
        if (!file_.is_open()) OpenLocked();
    }
    StartTicker();
}

std::filesystem::path TZelLogFile::Directory() const {
    const std::lock_guard lock(lock_);
    return directory_;
}

void TZelLogFile::SetDirectory(const std::filesystem::path& dir) {
    const std::lock_guard lock(lock_);
    if (dir == directory_) return;
    directory_ = dir;
    if (file_.is_open()) {
        CloseLocked();
        OpenLocked();
    }
}

TZelLogLevel TZelLogFile::MinLevel() const {
    const std::lock_guard lock(lock_);
    return minLevel_;
}

void TZelLogFile::SetMinLevel(TZelLogLevel level) {
    const std::lock_guard lock(lock_);
    minLevel_ = level;
}

std::string TZelLogFile::FileName() const {
    const std::lock_guard lock(lock_);
    return fileName_;
}

void TZelLogFile::OpenLocked() {
    if (file_.is_open()) return;
    if (!ForceDirs(directory_))
        throw std::runtime_error("Failed to create log directory \"" + directory_.string() + "\".");
    const auto path = directory_ / fileName_;
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        std::ofstream created(path, std::ios::binary);
        created.write(kHeader.data(), static_cast<std::streamsize>(kHeader.size()));
        created.close();
        if (!created) throw std::system_error(errno, std::generic_category(), "Cannot create " + path.string());
    }
    file_.open(path, std::ios::binary | std::ios::app);
    if (!file_.is_open()) throw std::system_error(errno, std::generic_category(), "Cannot open " + path.string());
}

void TZelLogFile::CloseLocked() {
    if (file_.is_open()) file_.close();
    file_.clear();
}

bool TZelLogFile::CheckDayChange() {
    const auto now = clock_();
    const auto name = DayFileName(now);
    const std::lock_guard lock(lock_);
    if (name == fileName_) return false;
    const bool wasActive = file_.is_open();
    CloseLocked();
    fileName_ = name;
    if (wasActive) OpenLocked();
    DeleteOldFilesLocked({now.Days - KeepDays});
    return true;
}

void TZelLogFile::DeleteOldFiles(TDateTime olderThan) {
    const std::lock_guard lock(lock_);
    DeleteOldFilesLocked(olderThan);
}

void TZelLogFile::DeleteOldFilesLocked(TDateTime olderThan) {
    std::vector<std::filesystem::path> files;
    ListFiles(directory_, "*" + std::string(kExtension), files);
    for (const auto& file : files) {
        try {
            if (LastWriteTime(file).Days < olderThan.Days && !AnsiSameText(file.filename().string(), fileName_) &&
                IsOwnDayFile(file))
                DeleteFileSafe(file);
        } catch (const std::filesystem::filesystem_error&) { // NOLINT(bugprone-empty-catch): gone meanwhile
        }
    }
}

// A plain condition variable rather than a stop token: on Windows the C++ library's wait behind a stop callback
// can miss its wake-up (it has no futex to wait on), and the destructor then never gets the ticker back.
void TZelLogFile::StartTicker() {
    if (ticker_.joinable()) return;
    {
        const std::lock_guard guard(tickerLock_);
        tickerStopping_ = false;
    }
    ticker_ = std::thread([this] {
        std::unique_lock waiting(tickerLock_);
        while (!tickerWake_.wait_for(waiting, std::chrono::seconds(1), [this] { return tickerStopping_; })) {
            waiting.unlock();
            try {
                CheckDayChange();
            } catch (...) { // NOLINT(bugprone-empty-catch): the new day's file failed; the log is inactive now
            }
            waiting.lock();
        }
    });
}

void TZelLogFile::StopTicker() {
    if (!ticker_.joinable()) return;
    {
        const std::lock_guard guard(tickerLock_);
        tickerStopping_ = true;
    }
    tickerWake_.notify_all();
    ticker_.join();
}
