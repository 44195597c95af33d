#pragma once

// The restarter's steps: after an update it ends every running main program, removes what the setup program had to
// leave behind because it was in use, and starts the main program again from the restarter's own folder.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The files that a setup program renames when it cannot replace them while they are in use.
inline const std::vector<std::string> kRestartLeftovers = {"Fenwix.old", "libeay32.old", "ssleay32.old"};

// True when a process of that program file name runs.
bool IsProcessRunning(std::string_view programName);

// Ends the process, and with withChildren every process it started, each given grace to end by itself before it is
// ended forcibly. True when every one of them has ended.
bool KillProcessTree(std::int64_t processId, bool withChildren, std::chrono::milliseconds grace);

// Ends every process of that program file name, also one whose file an update has replaced since it started. True
// when every one of them has ended.
bool KillProcessesByName(std::string_view programName, bool withChildren, std::chrono::milliseconds grace);

// Deletes the file once nothing holds it any more.
void DeleteFileDeferred(const std::filesystem::path& fileName);

// The whole run: ends every programName, removes the leftovers in programFolder and starts programFolder's
// programName. Reports nothing; a step that fails does not stop the next.
void RestartProgram(const std::filesystem::path& programFolder, std::string_view programName,
                    std::chrono::milliseconds grace);
