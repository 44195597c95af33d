#pragma once

// The processes of the system, for the restarter: which programs run, ending one, and going on alone.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

struct ProcessEntry {
    std::int64_t Id = 0;
    std::int64_t ParentId = 0;
    // The file-name part of the process's program file, also when that file has been replaced or removed since the
    // process started (an update replaces it).
    std::string ProgramName;
};

// Every process whose program file this process may look at; others are left out.
std::vector<ProcessEntry> ListProcesses();

// Asks the process to end, waits up to grace, then ends it forcibly and waits up to grace again. True when it has
// ended; false when it could not be asked or still runs.
bool EndProcess(std::int64_t id, std::chrono::milliseconds grace);

// Leaves the session of whoever started this process, so that it goes on when its starter ends.
void DetachFromStarter() noexcept;

// Deletes the file once nothing holds it open any more, here or in a process that goes on after this one. True when
// the file is gone or its deletion is under way.
bool DeleteFileWhenReleased(const std::filesystem::path& file) noexcept;

} // namespace platform
