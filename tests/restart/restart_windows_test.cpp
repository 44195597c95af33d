// The restarter program as it runs after an update, on copies of its own and of a stand-in for the main program in
// a folder of the test's own. It ends every process called Fenwix.exe that it may open, which in the test's own
// Windows prefix are only the stand-in's.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/process.h"
#include "platform/processes.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const fs::path kBuilt = platform::ProgramFile().parent_path();

std::string Utf8(const fs::path& path) {
    const auto text = path.u8string();
    return {text.begin(), text.end()};
}

struct Start {
    std::int64_t Id = 0;
    fs::path Program;
};

std::vector<Start> Starts(const fs::path& folder) {
    std::vector<Start> starts;
    std::ifstream file(folder / "started.txt");
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        Start start;
        std::string program;
        words >> start.Id;
        std::getline(words >> std::ws, program);
        start.Program = fs::path(std::u8string(program.begin(), program.end()));
        starts.push_back(start);
    }
    return starts;
}

// Whether another process holds the file open without sharing its deletion.
bool Held(const fs::path& file) {
    const HANDLE handle = ::CreateFileW(file.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION;
    ::CloseHandle(handle);
    return false;
}

} // namespace

TEST(RestarterProgram, EndsTheProgramRemovesTheLeftoverAndStartsItAgain) {
    test::TempDir dir;
    const fs::path folder = dir / fs::path(u8"Programme Prüfung");
    fs::create_directories(folder);
    fs::copy_file(kBuilt / FENWIX_RESTARTER, folder / "FenwixRestart.exe");
    // Letter case does not matter in a Windows program's name, neither to start it nor to end it.
    fs::copy_file(kBuilt / FENWIX_RESTART_STANDIN, folder / "FENWIX.EXE");
    std::ofstream(folder / "Fenwix.old") << "replaced by the update";

    platform::ChildProcess running({.Arguments = {Utf8(folder / "FENWIX.EXE")}, .WorkDir = folder});
    ASSERT_TRUE(test::WaitUntil([&] { return Starts(folder).size() == 1; }));
    const auto first = Starts(folder).front();
    ASSERT_TRUE(Held(folder / "Fenwix.old"));

    platform::ChildProcess restarter({.Arguments = {Utf8(folder / "FenwixRestart.exe")}, .WorkDir = dir.path()});
    ASSERT_TRUE(restarter.WaitFor(milliseconds(60000)));
    EXPECT_EQ(restarter.ExitCode(), 0U);
    EXPECT_TRUE(running.WaitFor(milliseconds(0)));
    EXPECT_TRUE(test::WaitUntil([&] { return !fs::exists(folder / "Fenwix.old"); }));

    ASSERT_TRUE(test::WaitUntil([&] { return Starts(folder).size() == 2; }));
    const auto second = Starts(folder).back();
    EXPECT_NE(second.Id, first.Id);
    EXPECT_TRUE(fs::equivalent(second.Program, folder / "Fenwix.exe")) << second.Program;
    bool runs = false;
    for (const auto& process : platform::ListProcesses())
        runs = runs || (process.Id == second.Id && platform::SameProgramName(process.ProgramName, "Fenwix.exe"));
    EXPECT_TRUE(runs);
    EXPECT_TRUE(platform::EndProcess(second.Id, milliseconds(10000)));
}
