#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace test {

// A folder of the test's own below the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets an environment variable (or removes it, given nullopt) for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// HOME and every XDG folder inside folder while the object lives, so that nothing a test runs reaches the files of
// whoever runs it. The data folder is folder itself, the others are named below it; the runtime folder is private.
class PrivateHome {
public:
    explicit PrivateHome(const std::filesystem::path& folder);

private:
    ScopedEnv home_;
    ScopedEnv data_;
    ScopedEnv config_;
    ScopedEnv cache_;
    ScopedEnv state_;
    ScopedEnv runtime_;
};

// The message of the exception that action throws, or "no exception", so that a table of cases compares texts.
std::string Message(const std::function<void()>& action);

// Polls condition until it holds or the limit passes; the limit guards against a hang, it asserts no speed.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(30));

// A loopback TCP port that was free a moment ago.
int FreePort();

// Bytes from a list of numbers, for byte-exact expectations.
std::string Bytes(std::initializer_list<int> bytes);

// Whether process id holds an exclusive lock on an open file whose name ends with nameSuffix. Looks without taking
// the lock, so that asking never keeps the process from getting it.
bool HoldsFileLock(long long id, const std::string& nameSuffix);

// A full disk for this process while the object lives: a write past bytes into any file stops where the limit lies
// and then fails (EFBIG), as ENOSPC would. Processes started meanwhile inherit it, so start the stand-ins first.
// POSIX only.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uintmax_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long old_ = 0;
    void (*oldHandler_)(int) = nullptr;
};

// A FIFO of that name. POSIX only.
void MakeFifo(const std::filesystem::path& path);

} // namespace test
