#pragma once

// The processes of the system, for the restarter: which programs run, ending one, and going on alone.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ProcessEntry {
    std::int64_t Id = 0;
    std::int64_t ParentId = 0;
    // The file-name part of the process's program file, also when that file has been replaced or removed since the
    // process started (an update replaces it).
    std::string ProgramName;
};

// Every process that the system names to this one (on POSIX those whose program file it may look at).
std::vector<ProcessEntry> ListProcesses();

// This process's id, as ListProcesses names it.
std::int64_t CurrentProcessId() noexcept;

// Whether two program file names name the same program, by the file system's rule for letter case (Windows: case
// ignored).
bool SameProgramName(std::string_view a, std::string_view b);

// Asks the process to end, waits up to grace, then ends it forcibly and waits up to grace again. Windows has no
// request that every program heeds: there the process is ended forcibly at once (exit code 0, after taking the
// right to end other users' processes where that can be had) and waited for up to grace. True when it has ended
// (or no process of that id runs); false when it could not be asked or still runs.
bool EndProcess(std::int64_t id, std::chrono::milliseconds grace);

// Leaves the session of whoever started this process, so that it goes on when its starter ends.
void DetachFromStarter() noexcept;

// Deletes the file once nothing holds it open any more, here or in a process that goes on after this one (on
// Windows a hidden batch file, which gives up after a few minutes of tries). True when the file is gone or its
// deletion is under way.
bool DeleteFileWhenReleased(const std::filesystem::path& file) noexcept;

} // namespace platform
