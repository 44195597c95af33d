#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "platform/folders.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

bool IsPrivateFolderOfMine(const fs::path& dir) {
    struct stat info {};
    return lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & 0777) == 0700;
}

std::string OwnName() {
    return "fenwix-" + std::to_string(geteuid());
}

} // namespace

TEST(PrivateTempDir, IsMadePrivateAndReused) {
    test::TempDir base;
    test::ScopedEnv tmp("TMPDIR", base.path().string());
    const auto dir = platform::PrivateTempDir();
    EXPECT_EQ(dir, base / OwnName());
    EXPECT_TRUE(IsPrivateFolderOfMine(dir));
    EXPECT_EQ(platform::PrivateTempDir(), dir);

    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(platform::PrivateTempDir(), dir);
    EXPECT_TRUE(IsPrivateFolderOfMine(dir)); // tightened again
}

TEST(PrivateTempDir, NeverTakesALinkOrSomebodyElsesFolder) {
    test::TempDir base;
    test::TempDir elsewhere;
    test::ScopedEnv tmp("TMPDIR", base.path().string());
    fs::create_directory_symlink(elsewhere.path(), base / OwnName());
    if (geteuid() == 0) {
        fs::create_directory(base / (OwnName() + "-1"));
        ASSERT_EQ(chown((base / (OwnName() + "-1")).c_str(), 65534, 65534), 0);
    }
    const auto dir = platform::PrivateTempDir();
    EXPECT_TRUE(IsPrivateFolderOfMine(dir));
    EXPECT_EQ(dir.parent_path(), base.path());
    EXPECT_NE(dir, base / OwnName());
    EXPECT_NE(dir, base / (OwnName() + "-1"));
}

TEST(PrivateTempDir, ABaseThatOthersCanWriteIsNotUsed) {
    test::TempDir base;
    fs::permissions(base.path(), fs::perms::all); // 0777 without the sticky bit
    test::ScopedEnv tmp("TMPDIR", base.path().string());
    EXPECT_NE(platform::PrivateTempDir().parent_path(), base.path());
}

// Another user who takes every name that could be ours in the shared folder cannot keep the program from
// starting: the user's own cache folder serves. Without root the names are taken by files.
TEST(PrivateTempDir, NamesTakenInTheSharedFolderLeaveTheUsersCacheFolder) {
    test::TempDir base;
    test::TempDir cache;
    test::ScopedEnv tmp("TMPDIR", base.path().string());
    test::ScopedEnv xdg("XDG_CACHE_HOME", cache.path().string());
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto taken = base / (attempt == 0 ? OwnName() : OwnName() + "-" + std::to_string(attempt));
        if (geteuid() == 0) {
            fs::create_directory(taken);
            ASSERT_EQ(chown(taken.c_str(), 65534, 65534), 0);
        } else {
            std::ofstream(taken).put('x');
        }
    }
    const auto dir = platform::PrivateTempDir();
    EXPECT_EQ(dir, cache / "fenwix" / "tmp");
    EXPECT_TRUE(IsPrivateFolderOfMine(dir));
    EXPECT_TRUE(IsPrivateFolderOfMine(dir.parent_path()));
}

TEST(RuntimeDir, IsTheSessionFolderOnlyWhenItIsPrivateElseTheUsersCacheFolder) {
    test::TempDir runtime;
    test::TempDir base;
    test::TempDir cache;
    test::ScopedEnv tmp("TMPDIR", base.path().string());
    test::ScopedEnv xdgCache("XDG_CACHE_HOME", (cache / "nested").string());
    test::ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().string());
    fs::permissions(runtime.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(platform::RuntimeDir(), cache / "nested" / "fenwix");
    EXPECT_TRUE(IsPrivateFolderOfMine(cache / "nested" / "fenwix"));
    fs::permissions(runtime.path(), fs::perms::owner_all);
    EXPECT_EQ(platform::RuntimeDir(), runtime.path());

    // A cache folder that others may write to is not ours to lock in; that is said, never left to a crash.
    test::ScopedEnv none("XDG_RUNTIME_DIR", "");
    fs::permissions(cache.path(), fs::perms::all);
    fs::remove_all(cache / "nested");
    try {
        (void)platform::RuntimeDir();
        ADD_FAILURE() << "a lock folder in a folder open to everyone";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find((cache / "nested").string()), std::string::npos) << e.what();
    }
}
