#include "restart/zel_restart.h"

#include <system_error>

#include "platform/process.h"
#include "platform/processes.h"

namespace fs = std::filesystem;

bool IsProcessRunning(std::string_view programName) {
    for (const auto& process : platform::ListProcesses()) {
        if (platform::SameProgramName(process.ProgramName, programName)) return true;
    }
    return false;
}

bool KillProcessTree(std::int64_t processId, bool withChildren, std::chrono::milliseconds grace) {
    bool result = true;
    if (withChildren) {
        // The children are looked up before their parent ends, since they then belong to another parent.
        for (const auto& process : platform::ListProcesses()) {
            if (process.ParentId == processId && process.Id != processId)
                result = KillProcessTree(process.Id, true, grace) && result;
        }
    }
    return platform::EndProcess(processId, grace) && result;
}

bool KillProcessesByName(std::string_view programName, bool withChildren, std::chrono::milliseconds grace) {
    bool result = true;
    for (const auto& process : platform::ListProcesses()) {
        if (platform::SameProgramName(process.ProgramName, programName))
            result = KillProcessTree(process.Id, withChildren, grace) && result;
    }
    return result;
}

void DeleteFileDeferred(const fs::path& fileName) {
    platform::DeleteFileWhenReleased(fileName);
}

void RestartProgram(const fs::path& programFolder, std::string_view programName, std::chrono::milliseconds grace) {
    if (IsProcessRunning(programName)) KillProcessesByName(programName, false, grace);
    for (const auto& leftover : kRestartLeftovers) {
        std::error_code error;
        const fs::path file = programFolder / leftover;
        if (fs::exists(fs::symlink_status(file, error))) DeleteFileDeferred(file);
    }
    const auto program = (programFolder / fs::path(std::u8string(programName.begin(), programName.end()))).u8string();
    // Started by its path as it stands, not through a command line in the ANSI code page, which would lose a folder
    // name outside it.
    try {
        platform::ChildProcess child(
            {.Arguments = {std::string(program.begin(), program.end())}, .WorkDir = programFolder});
        child.Detach();
    } catch (const std::system_error&) {
        // Not retried, and there is nobody to tell.
    }
}
