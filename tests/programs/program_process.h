#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace test {

// A built program run as a child process with its own environment: what the test's environment holds, with the
// given variables replaced. Its output goes to a file. Ended by its process id (SIGKILL) when the object goes.
class ProgramProcess {
public:
    ProgramProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment, const std::filesystem::path& outputFile);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    [[nodiscard]] int Pid() const { return pid_; }
    void Signal(int signal) const;
    // True once the process has ended within limit; its exit code, or 128 plus the signal that ended it.
    bool WaitForExit(std::chrono::milliseconds limit);
    [[nodiscard]] int ExitCode() const { return exitCode_; }
    [[nodiscard]] bool Running();

private:
    int pid_ = -1;
    int exitCode_ = -1;
};

} // namespace test
