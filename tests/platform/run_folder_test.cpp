// The folders of the program's runs: a live run's is never touched, one that its run left behind goes with all it
// holds, and nothing else in the root does.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/processes.h"
#include "platform/run_folder.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

void Fill(const fs::path& folder) {
    fs::create_directories(folder / "transfer");
    std::ofstream(folder / "FenwixSetup.exe") << "setup";
    std::ofstream(folder / "transfer" / "part") << "part";
}

} // namespace

TEST(RunFolder, ALaterRunRemovesOnlyTheFoldersThatRunsLeftBehind) {
    const test::TempDir root;
    // Held by a run that still runs, in this process as in another.
    const platform::RunFolder live(root / "101");
    Fill(live.Path());
    // Left by a run that was ended: its lock is no longer held.
    std::make_unique<platform::RunFolder>(root / "102").reset();
    Fill(root / "102");
    // Without a lock, as an older version made them: of a process id that no process has, of a running process,
    // and of no run at all; and a file.
    const std::string running = std::to_string(platform::CurrentProcessId());
    for (const char* name : {"999999999", "Notes"}) Fill(root / name);
    Fill(root / running);
    std::ofstream(root / "123") << "a file";

    platform::RemoveAbandonedRunFolders(root.path());

    EXPECT_TRUE(fs::exists(live.Path() / "transfer" / "part"));
    EXPECT_FALSE(fs::exists(root / "102"));
    EXPECT_FALSE(fs::exists(root / "999999999"));
    EXPECT_TRUE(fs::exists(root / running / "FenwixSetup.exe"));
    EXPECT_TRUE(fs::exists(root / "Notes" / "FenwixSetup.exe"));
    EXPECT_TRUE(fs::exists(root / "123"));
}

TEST(RunFolder, RemoveTakesTheRunsOwnFolderWithEverythingInIt) {
    const test::TempDir root;
    platform::RunFolder own(root / "VOLANDRIX" / "7");
    Fill(own.Path());
    EXPECT_TRUE(own.Remove());
    EXPECT_FALSE(fs::exists(root / "VOLANDRIX" / "7"));
    EXPECT_TRUE(fs::exists(root / "VOLANDRIX"));
}
