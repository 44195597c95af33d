#include "foundation/zel_inifile.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <stdexcept>

#include "foundation/ansi.h"
#include "foundation/zel_utils.h"
#include "tests/support/test_support.h"

namespace {

std::string Load(const std::filesystem::path& file) {
    return LoadFileToString(file);
}

void Save(const std::filesystem::path& file, std::string_view text) {
    ASSERT_TRUE(SaveStringToFile(file, text));
}

} // namespace

TEST(IniFile, ReadsTheDialectAndWritesItBackSorted) {
    test::TempDir dir;
    const auto file = dir / "Fenwix.ini";
    // Mixed line breaks; "\n\r" is two of them.
    Save(file,
         "ignored=before any header\n"
         "[Main]\r"
         "Zeta=1\r\n"
         "b=2\n\r"
         "A = b \n"
         "=x\n"
         "k=\n"
         "#note\n"
         "#x=1\n"
         "; note\n"
         "   \n"
         "[]\n"
         "lost=1\n"
         "[Empty]\n"
         "[main]\n"
         "B=3\n"
         "zeta=4\n"
         "[Other]\n"
         "\xe4=5\n"
         "a=6");
    {
        TZelIniFile ini(file);
        EXPECT_FALSE(ini.Modified());
        EXPECT_EQ(ini.ReadString("MAIN", "ZETA", "-"), "4");
        EXPECT_EQ(ini.ReadString("Main", "A ", "-"), " b ");
        EXPECT_EQ(ini.ReadString("Main", "", "-"), "x");
        EXPECT_EQ(ini.ReadString("Main", "k", "-"), "");
        EXPECT_EQ(ini.ReadString("Main", "; note", "-"), "") << "a key without value reads empty";
        EXPECT_EQ(ini.ReadInteger("Main", "; note", 7), 7);
        EXPECT_EQ(ini.ReadString("Main", "#note", "-"), "-");
        EXPECT_EQ(ini.ReadString("Main", "lost", "-"), "-");
        EXPECT_EQ(ini.ReadString("Empty", "x", "-"), "-");
        EXPECT_EQ(ini.GetSection("Empty"), nullptr);
        EXPECT_EQ(ini.GetSection(""), nullptr);
        EXPECT_EQ(ini.ReadString("", "lost", "-"), "-");

        const auto* other = ini.GetSection("other");
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(other->Count(), 2);
        EXPECT_EQ(other->GetItem(0).Key, "a");
        std::int32_t index = -1;
        EXPECT_EQ(other->Find("\xc4", index), &other->GetItem(1));
        EXPECT_EQ(index, 1);
        EXPECT_EQ(other->Find("b", index), nullptr);
        EXPECT_EQ(index, 2);

        // The same value again still counts as a change.
        ini.WriteString("Other", "A", "6");
        EXPECT_TRUE(ini.Modified());
    }
    // Keys in collation order, first spellings kept, a blank line after every section, CR LF throughout.
    EXPECT_EQ(Load(file),
              "[Main]\r\n"
              "=x\r\n"
              "   \r\n"
              "#x=1\r\n"
              "; note\r\n"
              "A = b \r\n"
              "b=3\r\n"
              "k=\r\n"
              "Zeta=4\r\n"
              "\r\n"
              "[Other]\r\n"
              "a=6\r\n"
              "\xe4=5\r\n"
              "\r\n");
}

// Files far larger than the program writes, in shapes that cost the square of their lines when every line is
// looked up and inserted in turn: such a file must still read in one pass, and read right.
TEST(IniFile, ReadsHugeFilesOfManyKeysOrSections) {
    constexpr int kLines = 30000;
    struct Case {
        const char* name;
        std::string (*line)(int);
        const char* section;
        const char* key;
        int sections;
    };
    const Case cases[] = {
        {"keys in one section",
         [](int i) {
             return (i == 0 ? "[S]\n" : "") + ("k" + std::to_string(i % (kLines / 2)) + "=" + std::to_string(i)) + "\n";
         },
         "s", "K0", 1},
        {"sections of one key",
         [](int i) { return "[s" + std::to_string(i % (kLines / 2)) + "]\nk=" + std::to_string(i) + "\n"; }, "S0", "k",
         kLines / 2},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        std::string text;
        for (int i = 0; i < kLines; ++i) text += c.line(i);
        Save(dir / "Big.ini", text);
        TZelIniFile ini(dir / "Big.ini");
        // Every name came twice: the second value wins.
        EXPECT_EQ(ini.ReadInteger(c.section, c.key, -1), kLines / 2) << c.name;
        const auto* section = ini.GetSection(c.section);
        ASSERT_NE(section, nullptr) << c.name;
        EXPECT_EQ(section->Count(), c.sections == 1 ? kLines / 2 : 1) << c.name;
    }
}

TEST(IniFile, WritesAndLifecycle) {
    test::TempDir dir;
    const auto file = dir / "new.ini";
    { TZelIniFile untouched(file); }
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing written, no file";

    {
        TZelIniFile ini(file);
        ini.AddKey("S", "bare");
        ini.WriteInteger("S", "int", -42);
        ini.WriteInt64("S", "big", 1LL << 40);
        ini.WriteBool("S", "on", true);
        ini.WriteBool("S", "off", false);
        ini.AddKey("S", "int"); // an existing key keeps its value
        ini.WriteString("New", "k", "v");
        EXPECT_TRUE(ini.Save());
        EXPECT_FALSE(ini.Modified());
        EXPECT_FALSE(ini.Save()) << "nothing left to write";
        EXPECT_EQ(Load(file),
                  "[S]\r\nbare\r\nbig=1099511627776\r\nint=-42\r\noff=0\r\non=1\r\n\r\n[New]\r\nk=v\r\n\r\n");

        ini.WriteString("S", "bare", "now"); // a bare key gets its "="
        ini.Load();                          // forgets the unsaved change
        EXPECT_EQ(ini.ReadString("S", "bare", "-"), "");
        ini.WriteString("S", "bare", "now");
    }
    EXPECT_EQ(TZelIniFile(file).ReadString("S", "bare", "-"), "now");

    {
        TZelIniFile ini(file);
        ini.Clear();
    }
    EXPECT_EQ(Load(file), "") << "a cleared object writes an empty file";
}

TEST(IniFile, IntegersAndBooleans) {
    test::TempDir dir;
    TZelIniFile ini(dir / "values.ini");
    struct Case {
        const char* value;
        std::int32_t asInteger; // with the default 99
    };
    const Case cases[] = {
        {"0x1f", 31},
        {"0X1F", 31},
        {"$1F", 31},
        {"x10", 16},
        {"0x", 99},
        {" 12", 12},
        {"12 ", 99},
        {"+5", 5},
        {"-$10", -16},
        {"0xFFFFFFFF", -1},
        {"0x1FFFFFFFF", 99},
        {"2147483647", INT_MAX},
        {"2147483648", 99},
        {"-2147483648", INT_MIN},
        {"", 99},
        {"abc", 99},
        {"0x1g", 99},
        {"1e3", 99},
    };
    for (const auto& c : cases) {
        ini.WriteString("N", "v", c.value);
        EXPECT_EQ(ini.ReadInteger("N", "v", 99), c.asInteger) << '"' << c.value << '"';
    }
    EXPECT_EQ(ini.ReadInteger("N", "missing", 99), 99);

    ini.WriteString("N", "v", "0xFFFFFFFFFFFFFFFF");
    EXPECT_EQ(ini.ReadInt64("N", "v", 0), -1);
    ini.WriteString("N", "v", "2147483648");
    EXPECT_EQ(ini.ReadInt64("N", "v", 0), 2147483648LL);
    ini.WriteString("N", "v", "9223372036854775808");
    EXPECT_EQ(ini.ReadInt64("N", "v", 7), 7);

    for (const char* value : {"1", "-1", "2", "0x1"}) {
        ini.WriteString("B", "v", value);
        EXPECT_TRUE(ini.ReadBool("B", "v", false)) << value;
    }
    ini.WriteString("B", "v", "0");
    EXPECT_FALSE(ini.ReadBool("B", "v", true));
    for (const char* value : {"true", "yes", ""}) {
        ini.WriteString("B", "v", value);
        EXPECT_TRUE(ini.ReadBool("B", "v", true)) << value;
        EXPECT_FALSE(ini.ReadBool("B", "v", false)) << value;
    }
}

TEST(IniFile, RefusesWhatWouldReadBackAsOtherKeys) {
    test::TempDir dir;
    const auto file = dir / "guarded.ini";
    Save(file, "[S]\r\nk=v\r\n\r\n");
    {
        TZelIniFile ini(file);
        const std::function<void()> refused[] = {
            [&] { ini.WriteString("S", "a=b", "v"); },
            [&] { ini.WriteString("S", "a\nb", "v"); },
            [&] { ini.WriteString("S", "a\rb", "v"); },
            [&] { ini.WriteString("S", "k", "v\r\nother=1"); },
            [&] { ini.WriteString("S", "k", "v\n"); },
            [&] { ini.WriteString("S", "[x", "y]"); },
            [&] { ini.WriteString("", "k", "v"); },
            [&] { ini.WriteString("S]\r\n[T", "k", "v"); },
            [&] { ini.WriteInteger("S", "n=1", 1); },
            [&] { ini.AddKey("S", "a=b"); },
            [&] { ini.AddKey("S", "#c"); },
            [&] { ini.AddKey("S", ""); },
            [&] { ini.AddKey("S", "[h]"); },
            [&] { ini.AddKey("S", "x\ny"); },
        };
        for (std::size_t i = 0; i < std::size(refused); ++i)
            EXPECT_THROW(refused[i](), std::invalid_argument) << "case " << i;
        EXPECT_FALSE(ini.Modified());

        // What reads back the same is taken.
        ini.WriteString("S", "#x", "=1");
        ini.WriteString("S", "[x", "y");
        ini.WriteString("S", "", "]");
        ini.AddKey("S", "; note");
    }
    const TZelIniFile back(file);
    EXPECT_EQ(back.ReadString("S", "#x", "-"), "=1");
    EXPECT_EQ(back.ReadString("S", "[x", "-"), "y");
    EXPECT_EQ(back.ReadString("S", "", "-"), "]");
    EXPECT_EQ(back.ReadString("S", "; note", "-"), "");
    EXPECT_EQ(back.ReadString("S", "k", "-"), "v");
    EXPECT_EQ(back.GetSection("S")->Count(), 5);
}

TEST(IniFile, ASaveThatFailsIsReportedToTheCallerAndNeverFromTheDestructor) {
    test::TempDir dir;
    const auto file = dir / "missing" / "folder.ini";
    {
        TZelIniFile ini(file);
        ini.WriteString("S", "k", "v");
        EXPECT_ANY_THROW(ini.Save());
        EXPECT_TRUE(ini.Modified());
    } // the destructor's save fails too, silently
    EXPECT_FALSE(std::filesystem::exists(file));

    // A file that exists but cannot be read makes no object.
    std::filesystem::create_directory(dir / "folder.ini");
    EXPECT_ANY_THROW(TZelIniFile(dir / "folder.ini"));
}

// The forms in which an editor saves a file that an administrator changed by hand: each reads as the same settings,
// in the code page, and what is written back is the program's own form.
TEST(IniFile, ReadsAFileThatAnEditorSavedWithAByteOrderMark) {
    // Ω and the emoji have no Windows-1252 form.
    const std::u16string text = u"[Gäste]\r\nGröße=Ω ä\r\nFace=😀\r\n";
    const auto utf16 = [&](bool bigEndian) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char16_t unit : text) {
            const char high = static_cast<char>(unit >> 8);
            const char low = static_cast<char>(unit & 0xFF);
            bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        return bytes;
    };
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    const Case cases[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBF[Gäste]\r\nGröße=Ω ä\r\nFace=😀\r\n"},
        {"UTF-16 LE with mark", utf16(false)},
        {"UTF-16 BE with mark", utf16(true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TempDir dir;
        const auto file = dir / "Fenwix.ini";
        Save(file, c.Bytes);
        {
            TZelIniFile ini(file);
            EXPECT_EQ(ini.ReadString("Gäste"_ansi, "Größe"_ansi, "-"), "? ä"_ansi);
            EXPECT_EQ(ini.ReadString("Gäste"_ansi, "Face", "-"), "?");
            EXPECT_EQ(ini.GetSection("Gäste"_ansi)->Count(), 2);
            ini.WriteString("Gäste"_ansi, "New", "1");
        }
        EXPECT_EQ(Load(file), "[Gäste]\r\nFace=?\r\nGröße=? ä\r\nNew=1\r\n\r\n"_ansi);
    }
    // Half a code unit at the end and a lone surrogate are characters that cannot be held either.
    test::TempDir dir;
    constexpr char kOdd[] = "\xFF\xFE[\0S\0]\0\n\0k\0=\0\x00\xD8x\0y";
    Save(dir / "odd.ini", std::string(kOdd, sizeof kOdd - 1));
    EXPECT_EQ(TZelIniFile(dir / "odd.ini").ReadString("S", "k", "-"), "?x?");
}
