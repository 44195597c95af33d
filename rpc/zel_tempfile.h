#pragma once

// The temporary files of transfers: named by a fresh unique hash in the client's data folder, and removed by their
// guard unless they are handed to the caller.

#include <filesystem>
#include <utility>

// A new name for a temporary file in dataDirectory, which is created when missing. Throws "Invalid data directory"
// when it is empty or cannot be created.
std::filesystem::path NewTransferFileName(const std::filesystem::path& dataDirectory);

class TZelTempFileGuard {
public:
    explicit TZelTempFileGuard(std::filesystem::path path = {}) : path_(std::move(path)) {}
    ~TZelTempFileGuard();
    TZelTempFileGuard(const TZelTempFileGuard&) = delete;
    TZelTempFileGuard& operator=(const TZelTempFileGuard&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    void Reset(std::filesystem::path path) { path_ = std::move(path); }
    // The file is the caller's from now on.
    std::filesystem::path Release() { return std::exchange(path_, {}); }

private:
    std::filesystem::path path_;
};
