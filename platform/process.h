#pragma once

// Started programs. Text here is UTF-8; no command interpreter ever sees a command line.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The words of a command line as a Windows program's start-up code splits them: blanks and tabs separate words
// outside double quotes; 2n backslashes before a quote give n and the quote groups, 2n+1 give n and a literal
// quote; "" inside quotes is a literal quote; other backslashes stay. The first word ends at its closing quote or
// first blank and keeps its backslashes.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

struct ProcessStart {
    std::string CommandLine;
    std::vector<std::string> Arguments; // the program and its arguments, used instead of CommandLine when given
    std::filesystem::path WorkDir;      // empty: the caller's
    bool CaptureOutput = false;         // standard output and error into one pipe; standard input stays the caller's
    bool Hidden = false;                // no first window, where the system has such a notion
};

// One started child. A child still running when its owner goes is ended, unless it was let go with Detach().
class ChildProcess {
public:
    // Throws std::system_error when the program cannot be started.
    explicit ChildProcess(const ProcessStart& start);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Appends what the output pipe holds at this moment; never waits for more.
    void ReadAvailable(std::string& output);
    // Waits up to limit for the child to end; true when it has ended.
    bool WaitFor(std::chrono::milliseconds limit);
    void Wait();
    // The exit code once ended; a child ended by a signal gives 128 plus the signal's number.
    [[nodiscard]] std::uint32_t ExitCode() const;
    // Ends this child, and nothing else, at once.
    void Kill();
    // Lets the child run on alone; the system's record of its end is still collected.
    void Detach();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Opens a file or an address with the user's preferred program, the text as one argument of the desktop's opener.
// False when the opener cannot be started or reports a failure.
bool OpenWithDefaultProgram(const std::string& target);

} // namespace platform
