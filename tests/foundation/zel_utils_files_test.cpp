#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "foundation/ansi.h"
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

std::vector<std::string> Names(const std::vector<fs::path>& paths) {
    std::vector<std::string> names;
    names.reserve(paths.size());
    for (const auto& path : paths) names.push_back(path.filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The version record as the build writes it: marker, four 16-bit little-endian numbers, check word.
std::string VersionRecord(int major, int minor, int release, int build) {
    std::string record =
        test::Bytes({0x7F, 'F', 'E', 'N', 'W', 'I', 'X', '-', 'V', 'E', 'R', 'S', 'I', 'O', 'N', 0x7F});
    const int check = 0xA5A5 ^ major ^ minor ^ release ^ build;
    for (const int number : {major, minor, release, build, check}) record += test::Bytes({number & 255, number >> 8});
    return record;
}

} // namespace

TEST(LoadFileToString, GivesEveryByteOrThrows) {
    test::TempDir dir;
    const auto content = test::Bytes({'a', 0, '\r', '\n', 0xFF}) + std::string(200000, 'z');
    Write(dir / "f.bin", content);
    EXPECT_EQ(LoadFileToString(dir / "f.bin"), content);
    EXPECT_EQ(LoadFileToString((Write(dir / "empty", ""), dir / "empty")), "");
    EXPECT_THROW(LoadFileToString(dir / "missing"), std::system_error);
    // Opens but cannot be read: an empty answer would pass for an empty settings file.
    EXPECT_THROW(LoadFileToString(dir.path()), std::system_error);
}

TEST(CopyFileByStream, CopiesEveryByte) {
    test::TempDir dir;
    EXPECT_FALSE(CopyFileByStream(dir / "missing", dir / "dest"));
    EXPECT_FALSE(fs::exists(dir / "dest"));
    std::string content;
    for (int i = 0; i < 300000; ++i) content += static_cast<char>(i * 7);
    Write(dir / "source", content);
    Write(dir / "dest", std::string(500000, 'x')); // longer: truncated
    EXPECT_TRUE(CopyFileByStream(dir / "source", dir / "dest"));
    EXPECT_EQ(Read(dir / "dest"), content);
    EXPECT_THROW(CopyFileByStream(dir / "source", dir / "missing" / "dest"), std::system_error);
}

TEST(DeleteFileSafe, DeletesFilesOnlyAndNeverThrows) {
    test::TempDir dir;
    Write(dir / "f", "x");
    fs::create_directory(dir / "sub");
    EXPECT_TRUE(DeleteFileSafe(dir / "f"));
    EXPECT_FALSE(fs::exists(dir / "f"));
    EXPECT_FALSE(DeleteFileSafe(dir / "f"));
    EXPECT_FALSE(DeleteFileSafe(dir / "sub"));
    EXPECT_TRUE(fs::exists(dir / "sub"));
}

TEST(MatchesAnyMask, FileNameMaskRule) {
    const struct {
        const char* name;
        const char* mask;
        bool matches;
    } cases[] = {
        {"Fenwix.log", "*.log", true},
        {"FENWIX.LOG", "*.log", true},
        {"Fenwix.log.old", "*.log", false},
        {"Fenwix.old", "Fenwix.???", true},
        {"Fenwix.ol", "Fenwix.???", false},
        {"abc", "*.*", true},
        {"a1.txt", "a[0-9].txt", true},
        {"ab.txt", "a[0-9].txt", false},
        {"ab.txt", "a[!0-9].txt", true},
        {"B", "[abc]", true},
        {"aXbXc", "a*b*c", true},
        {"aXbX", "a*b*c", false},
        {"", "*", true},
        {"x", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchesAnyMask(c.name, {c.mask}), c.matches) << c.name << " " << c.mask;
    EXPECT_FALSE(MatchesAnyMask("a", {}));
    EXPECT_TRUE(MatchesAnyMask("Äpfel.TXT"_ansi, {"*.doc", "äpfel.*"_ansi}));
}

TEST(ListFiles, ListsMatchingFilesWithoutDescending) {
    test::TempDir dir;
    Write(dir / "a.txt", "");
    Write(dir / "B.TXT", "");
    Write(dir / "c.log", "");
    Write(dir / ".hidden.txt", "");
    fs::create_directory(dir / "sub.txt");
    Write(dir / "sub.txt" / "inner.txt", "");
    std::vector<fs::path> list{"kept"};
    ListFiles(dir.path(), "*.txt", list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{".hidden.txt", "B.TXT", "a.txt", "kept"}));
    EXPECT_EQ(list.back().parent_path(), dir.path());
    list.clear();
    ListFiles(dir.path(), "*.*", list);
    EXPECT_EQ(list.size(), 4U);
    ListFiles(dir / "missing", "*.*", list);
    EXPECT_EQ(list.size(), 4U);
}

TEST(DeleteDirectory, OutcomeWithoutRecursionAndWithExclusions) {
    test::TempDir dir;
    EXPECT_TRUE(DeleteDirectory(dir / "missing", true));

    const auto tree = dir / "tree";
    fs::create_directories(tree / "full");
    fs::create_directories(tree / "empty");
    Write(tree / "full" / "f", "");
    Write(tree / "g", "");
    EXPECT_FALSE(DeleteDirectory(tree, false));
    EXPECT_TRUE(fs::exists(tree / "full" / "f"));
    EXPECT_FALSE(fs::exists(tree / "empty"));
    EXPECT_FALSE(fs::exists(tree / "g"));

    Write(tree / "full" / "keep.LOG", "");
    Write(tree / "other.txt", "");
    EXPECT_TRUE(DeleteDirectoryContents(tree, true, {"*.log"}));
    EXPECT_TRUE(fs::exists(tree / "full" / "keep.LOG"));
    EXPECT_FALSE(fs::exists(tree / "full" / "f"));
    EXPECT_FALSE(fs::exists(tree / "other.txt"));
}

TEST(GetFileVersion, FindsTheVersionRecord) {
    test::TempDir dir;
    // A bare marker (as the reader itself holds one) comes first and is passed over.
    const auto decoy = VersionRecord(9, 9, 9, 9).substr(0, 16) + std::string(10, '\x01');
    Write(dir / "program",
          "\x7F"
          "ELF" +
              std::string(5000, '\0') + decoy + VersionRecord(5, 2, 1, 40) + "tail");
    EXPECT_EQ(GetFileVersionStr(dir / "program", true), "5.2.1.40");
    EXPECT_EQ(GetFileVersionStr(dir / "program", false), "5.2.1 build 40");
    TFileVersion version;
    ASSERT_TRUE(GetFileVersionParts(dir / "program", version));
    EXPECT_EQ(version.Major, 5);
    EXPECT_EQ(version.Build, 40);

    // A record across the boundary between two reads, with numbers that need both bytes.
    Write(dir / "large", std::string((1 << 20) - 12, 'x') + VersionRecord(1000, 65535, 256, 7));
    EXPECT_EQ(GetFileVersionStr(dir / "large", true), "1000.65535.256.7");

    Write(dir / "plain", "no version here");
    EXPECT_FALSE(GetFileVersionParts(dir / "plain", version));
    EXPECT_EQ(GetFileVersionStr(dir / "plain", true), "");
    EXPECT_EQ(GetFileVersionStr(dir / "missing", false), "");
}

TEST(GetFileVersion, TheBuildWritesTheProjectVersionIntoTheProgram) {
    EXPECT_EQ(GetFileVersionStr(GetProgramFile(), true), FENWIX_TEST_PROGRAM_VERSION);
}
