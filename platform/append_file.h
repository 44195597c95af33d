#pragma once

// A file that grows only at its end, one record at a time, where a record that was written must survive a power cut:
// the key maps, whose every new line stands for a contact that already exists on the groupware server.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace platform {

class DurableAppendFile {
public:
    // Opens file for appending, or creates it private to the user (and then makes its name durable in its folder).
    // Throws std::system_error naming the file when it cannot, and when the name is no regular file (a folder, a
    // device, a FIFO), which is refused without waiting on it.
    explicit DurableAppendFile(const std::filesystem::path& file);
    ~DurableAppendFile();
    DurableAppendFile(const DurableAppendFile&) = delete;
    DurableAppendFile& operator=(const DurableAppendFile&) = delete;

    // Writes bytes at the end and returns only once they are on the disk. Throws std::system_error naming the file
    // when they may not be: some or none of them may then be in the file.
    void Append(std::string_view bytes);

private:
    std::filesystem::path file_;
    // A descriptor or a handle, whichever the system gives.
    std::intptr_t handle_ = -1;
};

} // namespace platform
