#include <sys/resource.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <system_error>

#include "platform/files.h"
#include "platform/run_folder.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> Entries(const fs::path& dir) {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(dir)) entries.push_back(entry.path().filename());
    return entries;
}

// Lets no file grow beyond limit bytes while it lives, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lowered = old_;
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

} // namespace

TEST(ReplaceFileContents, AFailedWriteKeepsTheOldContent) {
    test::TempDir dir;
    const auto file = dir / "settings.ini";
    ASSERT_TRUE(platform::ReplaceFileContents(file, "old content"));
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(platform::ReplaceFileContents(file, std::string(100000, 'x')));
    }
    EXPECT_EQ(platform::ReadWholeFile(file), "old content");
    EXPECT_EQ(Entries(dir.path()), std::vector<fs::path>{"settings.ini"}); // nothing left beside it
}

TEST(ReadWholeFile, AFileThatCannotBeReadToItsEndThrows) {
    test::TempDir dir;
    // A folder opens for reading here, but gives no content.
    EXPECT_THROW(platform::ReadWholeFile(dir.path()), std::system_error);
}

// A link in a folder that was left behind goes, and what it leads to stays.
TEST(RunFolder, ALinkInAnAbandonedFolderIsRemovedAndNotFollowed) {
    const test::TempDir root;
    const test::TempDir elsewhere;
    std::ofstream(elsewhere / "document") << "the user's";
    std::make_unique<platform::RunFolder>(root / "5").reset();
    fs::create_directory_symlink(elsewhere.path(), root / "5" / "link");

    platform::RemoveAbandonedRunFolders(root.path());

    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "5")));
    EXPECT_TRUE(fs::exists(elsewhere / "document"));
}
