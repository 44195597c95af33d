// What only the Windows side does: wide paths, known folders, the session's mutex, the version resource.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/file_version.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/instance_lock.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

TEST(WindowsFiles, ReplaceAndReadAFileWhoseNameLiesOutsideTheCodePage) {
    test::TempDir dir;
    // UTF-8 in the program; a name that no single code page holds whole.
    const auto folder = dir / fs::path(u8"Größe \u0416\u4e2d");
    ASSERT_TRUE(platform::CreateDirectories(folder / "a" / "b"));
    const auto file = folder / "a" / "b" / fs::path(u8"Einstellungen \u20ac.ini");
    ASSERT_TRUE(platform::ReplaceFileContents(file, "first"));
    ASSERT_TRUE(platform::ReplaceFileContents(file, std::string("second\0\r\n", 9)));
    EXPECT_EQ(platform::ReadWholeFile(file), std::string("second\0\r\n", 9));
    // Nothing else is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);

    try {
        platform::ReadWholeFile(folder / "missing.ini");
        FAIL() << "read a missing file";
    } catch (const std::system_error& error) {
        EXPECT_NE(std::string(error.what()).find("missing.ini"), std::string::npos) << error.what();
    }
    // A folder in the way of the new name keeps the new content from taking its place.
    fs::create_directory(folder / "taken");
    EXPECT_THROW(platform::ReplaceFileContents(folder / "taken", "x"), std::system_error);
    EXPECT_TRUE(fs::is_directory(folder / "taken"));
}

TEST(WindowsFolders, NameTheUsersFoldersAndTheProgram) {
    for (const auto folder :
         {platform::UserFolder::AppData, platform::UserFolder::LocalAppData, platform::UserFolder::Desktop,
          platform::UserFolder::Programs, platform::UserFolder::Startup}) {
        const auto path = platform::UserFolderPath(folder);
        EXPECT_TRUE(path.is_absolute()) << path;
    }
    EXPECT_NE(platform::UserFolderPath(platform::UserFolder::AppData),
              platform::UserFolderPath(platform::UserFolder::LocalAppData));
    EXPECT_TRUE(fs::is_directory(platform::PrivateTempDir()));
    EXPECT_EQ(platform::RuntimeDir(), platform::PrivateTempDir());
    EXPECT_EQ(platform::ProgramFile().filename(), "platform_tests.exe");
    EXPECT_TRUE(fs::is_regular_file(platform::ProgramFile()));
    EXPECT_EQ(platform::ExecutableFileName("Fenwix"), "Fenwix.exe");
}

TEST(WindowsInstanceLock, IsHeldOncePerName) {
    const std::string name = "FenwixTest-" + std::to_string(test::FreePort()) + "\\part";
    EXPECT_TRUE(platform::TryLockInstance(name));
    EXPECT_FALSE(platform::TryLockInstance(name));
    EXPECT_TRUE(platform::TryLockInstance(name + "-other"));
}

TEST(WindowsFileVersion, IsReadFromTheVersionResource) {
    const auto version = platform::ResourceFileVersion(platform::ProgramFile());
    ASSERT_TRUE(version.has_value());
    const auto text = std::to_string((*version)[0]) + "." + std::to_string((*version)[1]) + "." +
                      std::to_string((*version)[2]) + "." + std::to_string((*version)[3]);
    EXPECT_EQ(text, FENWIX_TEST_PROGRAM_VERSION);

    test::TempDir dir;
    std::ofstream(dir / "plain.exe") << "MZ no resources";
    EXPECT_FALSE(platform::ResourceFileVersion(dir / "plain.exe").has_value());
    EXPECT_FALSE(platform::ResourceFileVersion(dir / "missing.exe").has_value());
}
