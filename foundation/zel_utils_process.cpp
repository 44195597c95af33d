// Started programs, the opener for files and addresses, and the single-instance lock of the routine library.

#include <chrono>

#include "foundation/ansi.h"
#include "foundation/zel_utils.h"
#include "platform/instance_lock.h"
#include "platform/process.h"

namespace fs = std::filesystem;

bool RunProcess(std::string_view commandLine, bool wait, TShowWindow show) {
    try {
        const auto line = AnsiToUtf8(commandLine);
        const auto words = platform::SplitCommandLine(line);
        if (words.empty()) return false;
        // The program runs in its own folder.
        const auto program = fs::path(std::u8string(words.front().begin(), words.front().end()));
        platform::ChildProcess child(
            {.CommandLine = line, .WorkDir = program.parent_path(), .Hidden = show == TShowWindow::Hidden});
        if (wait)
            child.Wait();
        else
            child.Detach();
        return true;
    } catch (...) {
        return false;
    }
}

bool RunProcessCaptured(std::string_view commandLine, const fs::path& workDir, std::string& output,
                        std::uint32_t& exitCode, TShowWindow show, std::int32_t timeoutSeconds, bool* timedOut) {
    output.clear();
    exitCode = 0;
    if (timedOut != nullptr) *timedOut = false;
    try {
        platform::ChildProcess child({.CommandLine = AnsiToUtf8(commandLine),
                                      .WorkDir = workDir,
                                      .CaptureOutput = true,
                                      .Hidden = show == TShowWindow::Hidden});
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            child.ReadAvailable(output);
            if (child.WaitFor(std::chrono::milliseconds(10))) break;
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
            if (timeoutSeconds > 0 && elapsed.count() > timeoutSeconds) {
                child.Kill();
                child.ReadAvailable(output);
                if (timedOut != nullptr) *timedOut = true;
                return false;
            }
        }
        exitCode = child.ExitCode();
        child.ReadAvailable(output);
        // Programs here write UTF-8; the rest of the program reads Windows-1252.
        if (IsUtf8(output)) output = Utf8ToAnsi(output);
        return true;
    } catch (...) {
        return false;
    }
}

bool StartViaShell(const std::string& path, TShowWindow /*show*/) {
    return platform::OpenWithDefaultProgram(AnsiToUtf8(path));
}

bool IsFirstInstance(std::string_view mutexName) {
    return platform::TryLockInstance(AnsiToUtf8(mutexName));
}
