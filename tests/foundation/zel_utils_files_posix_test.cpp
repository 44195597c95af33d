// What the files and folders do where permissions, links and the XDG folders exist.
#include <gtest/gtest.h>

#include <fstream>
#include <system_error>

#include "foundation/zel_utils.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& file, std::string_view content) {
    std::ofstream(file, std::ios::binary) << content;
}

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

fs::perms Permissions(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::all;
}

} // namespace

TEST(SaveStringToFile, ReplacesTheFileWhole) {
    test::TempDir dir;
    const auto file = dir / "Fenwix.ini";
    EXPECT_TRUE(SaveStringToFile(file, "first version, rather long"));
    EXPECT_EQ(Permissions(file), fs::perms::owner_read | fs::perms::owner_write); // new files are private
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(SaveStringToFile(file, test::Bytes({'2', 0, 0xE4})));
    EXPECT_EQ(Read(file), test::Bytes({'2', 0, 0xE4}));
    EXPECT_EQ(Permissions(file), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    EXPECT_THROW(SaveStringToFile(dir / "missing" / "x.ini", "x"), std::system_error);
    fs::create_directory(dir / "folder");
    EXPECT_THROW(SaveStringToFile(dir / "folder", "x"), std::system_error);
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST(SaveStringToFile, WritesThroughALink) {
    test::TempDir dir;
    Write(dir / "real.ini", "old");
    fs::create_symlink(dir / "real.ini", dir / "link.ini");
    EXPECT_TRUE(SaveStringToFile(dir / "link.ini", "new"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
    EXPECT_EQ(Read(dir / "real.ini"), "new");
}

TEST(ForceDirs, CreatesEveryLevelPrivately) {
    test::TempDir dir;
    EXPECT_TRUE(ForceDirs(dir / "a" / "b" / "c" / ""));
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
    EXPECT_EQ(Permissions(dir / "a"), fs::perms::owner_all);
    EXPECT_TRUE(ForceDirs(dir / "a" / "b")); // already there
    Write(dir / "file", "x");
    EXPECT_FALSE(ForceDirs(dir / "file" / "sub"));
}

TEST(DeleteDirectory, RemovesLinksNeverWhatTheyPointAt) {
    test::TempDir dir;
    test::TempDir outside;
    Write(outside / "precious", "keep me");
    fs::create_directory(outside / "folder");
    Write(outside / "folder" / "precious", "keep me too");

    const auto tree = dir / "tree";
    fs::create_directories(tree / "sub" / "deeper");
    Write(tree / "sub" / "deeper" / "f", "");
    Write(tree / "top", "");
    fs::create_directory_symlink(outside / "folder", tree / "sub" / "folder-link");
    fs::create_symlink(outside / "precious", tree / "file-link");
    fs::create_symlink(dir / "nowhere", tree / "dangling");

    EXPECT_TRUE(DeleteDirectory(tree, true));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_EQ(Read(outside / "precious"), "keep me");
    EXPECT_EQ(Read(outside / "folder" / "precious"), "keep me too");

    // Given a link itself, only the link goes.
    fs::create_directory_symlink(outside / "folder", dir / "top-link");
    EXPECT_TRUE(DeleteDirectory(dir / "top-link", true));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "top-link")));
    EXPECT_EQ(Read(outside / "folder" / "precious"), "keep me too");
}

TEST(Folders, FollowTheUsersBaseFolders) {
    test::TempDir home;
    test::TempDir tmp;
    test::ScopedEnv homeVar("HOME", home.path().string());
    test::ScopedEnv tmpVar("TMPDIR", tmp.path().string());
    test::ScopedEnv dataVar("XDG_DATA_HOME", "relative/is/ignored");
    test::ScopedEnv configVar("XDG_CONFIG_HOME", (home / "cfg").string());
    EXPECT_EQ(GetShellFolderDir(TShellFolder::AppData), home / ".local" / "share" / "");
    EXPECT_EQ(GetShellFolderDir(TShellFolder::Startup), home / "cfg" / "autostart" / "");
    EXPECT_EQ(GetShellFolderDir(TShellFolder::Desktop), home / "Desktop" / "");
    fs::create_directory(home / "cfg");
    Write(home / "cfg" / "user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    EXPECT_EQ(GetShellFolderDir(TShellFolder::Desktop), home / "Schreibtisch" / "");
    EXPECT_FALSE(fs::exists(home / ".local")); // named, not created

    test::ScopedEnv absolute("XDG_DATA_HOME", (home / "data").string());
    EXPECT_EQ(GetVendorAppDataDir(), home / "data" / "VOLANDRIX" / "");
    const auto temp = GetTempDir();
    EXPECT_EQ(temp.filename(), ""); // ends with the separator
    EXPECT_EQ(temp.parent_path().parent_path(), tmp.path());
    EXPECT_EQ(fs::status(temp).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(GetProgramDir() / GetProgramFile().filename(), GetProgramFile());
}

TEST(GetDataDir, IsNamedAfterTheGroupwareInstallation) {
    test::TempDir data;
    test::TempDir programs;
    test::ScopedEnv dataVar("XDG_DATA_HOME", data.path().string());
    const auto vendor = data / "VOLANDRIX" / "";

    fs::create_directories(programs / "plain");
    EXPECT_EQ(GetDataDir(programs / "plain" / ""), vendor);
    EXPECT_EQ(Permissions(vendor), fs::perms::owner_all);

    // Beside the client, and in the root folder of its installation, both name the installation's folder.
    const auto installation = programs / "Volandrix.v2";
    fs::create_directories(installation / "Client");
    Write(installation / "Client" / "Volandrix", "");
    auto expectedName = installation.string(); // "/tmp/x/Volandrix.v2" gives "-tmp-x-Volandrix.v2"
    std::replace(expectedName.begin(), expectedName.end(), '/', '-');
    const auto expected = vendor / expectedName / "";
    EXPECT_EQ(GetDataDir(installation / "Client" / ""), expected);
    EXPECT_EQ(GetDataDir(installation), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_EQ(GetDataDir(installation), expected); // already there: unchanged
    EXPECT_EQ(GetIniFileName("Fenwix", installation), expected / "Fenwix.ini");
    EXPECT_EQ(GetIniFileName("old/Trovanta.cfg", installation), expected / "Trovanta.ini");

    Write(data / "blocker", "");
    test::ScopedEnv blocked("XDG_DATA_HOME", (data / "blocker").string());
    try {
        GetDataDir(programs / "plain");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create directory: " + (data / "blocker" / "VOLANDRIX" / "").string() + ".");
    }
}
