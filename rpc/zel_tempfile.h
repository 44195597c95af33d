#pragma once

// The temporary files of transfers: named by a fresh unique hash in the client's data folder, and removed by their
// guard unless they are handed to the caller.

#include <filesystem>
#include <utility>

// A new name for a temporary file in dataDirectory, which is created when missing. Throws "Invalid data directory"
// when it is empty or cannot be created.
std::filesystem::path NewTransferFileName(const std::filesystem::path& dataDirectory);

class TZelTempFileGuard;

// Deflates file at zlib's fastest level into a new temporary file in dataDirectory, which target guards from then on.
// Throws "Invalid data directory", or "Error compressing file" when the file cannot be read or the copy written.
void CompressToTransferFile(const std::filesystem::path& file, const std::filesystem::path& dataDirectory,
                            TZelTempFileGuard& target);

// How inflating a downloaded file in place ended.
enum class TZelInflateResult { Done, CopyFailed, InflateFailed };

// Inflates a downloaded file in place, through a copy in dataDirectory that is removed again in every case. The
// inflated file is bounded in size.
TZelInflateResult InflateTransferFile(const std::filesystem::path& file, const std::filesystem::path& dataDirectory);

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
