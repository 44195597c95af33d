#include "jobbase/zel_lang.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/ansi.h"
#include "jobbase/zel_langinifile.h"
#include "tests/jobbase/lang_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using fixtures::LangFile;
using fixtures::WriteFile;

// Sets the process's language object for one test and clears it again.
class LangTest : public ::testing::Test {
protected:
    void SetUp() override { ZelLang = &lang; }
    void TearDown() override { ZelLang = nullptr; }

    std::filesystem::path Write(const std::string& name, const std::string& content) {
        auto path = dir / name;
        WriteFile(path, content);
        return path;
    }

    test::TempDir dir;
    TZelLang lang;
};

const std::string kEnglish = LangFile("English", "en_GB",
                                      "[Strings]\r\nTZelMain.Hello=Hello\r\nTZelMain.Empty=\r\n"
                                      "[ClassProperties]\r\nTZelMain.Caption=Settings\r\n"
                                      "[Locales]\r\nDecimalSeparator=.\r\n");

TEST_F(LangTest, LookupAnswersTheDefaultWithoutObjectKeyOrValue) {
    ZelLang = nullptr;
    EXPECT_EQ(ZelLangText("TZelMain.Hello", "Hallo"), "Hallo");
    ZelLang = &lang;
    EXPECT_EQ(ZelLangText("TZelMain.Hello", "Hallo"), "Hallo"); // cleared state

    lang.LoadFromFile(Write("Fenwix_English.vxLang", kEnglish));
    EXPECT_EQ(ZelLangText("TZelMain.Hello", "Hallo"), "Hello");
    EXPECT_EQ(ZelLangText("tzelmain.HELLO", "Hallo"), "Hello");
    EXPECT_EQ(ZelLangText("TZelMain.Empty", "Leer"), "Leer");
    EXPECT_EQ(ZelLangText("TZelMain.Missing", "Fehlt"), "Fehlt");
    EXPECT_EQ(lang.GetClassProperty("TZELMAIN.caption"), "Settings");
    EXPECT_TRUE(lang.HasClassProperties("tzelmain."));
    EXPECT_FALSE(lang.HasClassProperties("TZelStatus."));
}

TEST_F(LangTest, TheLoadedPathIsNotReadAgainButAnotherSpellingIs) {
    const auto path = Write("Fenwix_English.vxLang", kEnglish);
    lang.LoadFromFile(path);
    WriteFile(path, LangFile("English", "en_GB", "[Strings]\r\nTZelMain.Hello=Changed\r\n"));
    lang.LoadFromFile(path);
    EXPECT_EQ(lang.GetString("TZelMain.Hello", ""), "Hello");

    lang.LoadFromFile(dir.path() / "." / "Fenwix_English.vxLang");
    EXPECT_EQ(lang.GetString("TZelMain.Hello", ""), "Changed");
}

// A refused file, whatever the reason, leaves the language in force whole: its texts, its formats, its name.
TEST_F(LangTest, ARefusedFileLeavesTheLanguageInForceComplete) {
    const auto good = Write("Fenwix_English.vxLang", kEnglish);
    lang.LoadFromFile(good);

    struct Case {
        const char* name;
        std::string content;
        const char* message;
    };
    const std::string badBase64 = "[Icon]\r\nPng=not*a*picture\r\n[Strings]\r\nTZelMain.Hello=Bad\r\n";
    const std::string notPng = "[Icon]\r\nPng=SGVsbG8gV29ybGQ=\r\n[Strings]\r\nTZelMain.Hello=Bad\r\n";
    std::string cutPng(fixtures::kTinyPngBase64.substr(0, 40));
    const Case cases[] = {
        {"version 1.00", LangFile("X", "de_DE", "", "1.00"), "Unknown file version."},
        {"version with a blank", LangFile("X", "de_DE", "", " 1.0"), "Unknown file version."},
        {"no version", "[Global]\r\nLanguage=X\r\n[Strings]\r\nTZelMain.Hello=Bad\r\n", "Unknown file version."},
        {"picture not Base64", LangFile("X", "de_DE", badBase64), nullptr},
        {"picture not a PNG", LangFile("X", "de_DE", notPng), nullptr},
        {"picture cut short", LangFile("X", "de_DE", "[Icon]\r\nPng=" + cutPng + "\r\n"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = Write(std::string("Fenwix_") + c.name + ".vxLang", c.content);
        try {
            lang.LoadFromFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const EZelLangException& e) {
            ASSERT_NE(c.message, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.message);
        } catch (const EZelPngError&) {
            EXPECT_EQ(c.message, nullptr);
        }
        EXPECT_EQ(lang.FileName(), good);
        EXPECT_EQ(lang.Global().Language, "English");
        EXPECT_EQ(lang.GetString("TZelMain.Hello", ""), "Hello");
        EXPECT_EQ(lang.GetClassProperty("TZelMain.Caption"), "Settings");
        EXPECT_EQ(lang.FormatSettings().DecimalSeparator, '.');
    }
    EXPECT_THROW(lang.LoadFromFile(dir / "missing.vxLang"), EZelLangException);
    EXPECT_EQ(lang.FileName(), good);
}

TEST_F(LangTest, APictureIsTakenWhenItIsAPng) {
    lang.LoadFromFile(Write("Fenwix_Icon.vxLang",
                            LangFile("Icon", "de_DE", "[Icon]\r\nPng=" + std::string(fixtures::kTinyPngBase64))));
    EXPECT_FALSE(lang.Icon().Empty());
    EXPECT_EQ(lang.Icon().Width(), 1U);
    EXPECT_EQ(lang.Icon().Height(), 1U);
}

TEST_F(LangTest, LocalesFollowTheirRules) {
    lang.LoadFromFile(Write("Fenwix_L.vxLang", LangFile("L", "de_DE",
                                                        "[Locales]\r\nDateSeparator=-/\r\nDecimalSeparator=\r\n"
                                                        "ShortDayNames=a,b,c,d,e,f,g,h\r\n"
                                                        "LongDayNames= Mo , Di\r\nShortMonthNames=,,Mrz\r\n"
                                                        "CurrencyString=\x80\r\nShortDateFormat=yyyy-mm-dd\r\n")));
    const auto formats = lang.FormatSettings();
    EXPECT_EQ(formats.DateSeparator, '-');
    EXPECT_EQ(formats.DecimalSeparator, ',');
    EXPECT_EQ(formats.ThousandSeparator, '.');
    EXPECT_EQ(formats.TimeSeparator, ':');
    EXPECT_EQ(formats.ShortDayNames[6], "g");
    EXPECT_EQ(formats.LongDayNames[0], "Mo");
    EXPECT_EQ(formats.LongDayNames[1], "Di");
    EXPECT_EQ(formats.LongDayNames[2], "");
    EXPECT_EQ(formats.ShortMonthNames[0], "");
    EXPECT_EQ(formats.ShortMonthNames[1], "");
    EXPECT_EQ(formats.ShortMonthNames[2], "Mrz");
    for (const auto& name : formats.LongMonthNames) EXPECT_EQ(name, "");
    EXPECT_EQ(formats.CurrencyString, "\x80");
    EXPECT_EQ(formats.ShortDateFormat, "yyyy-mm-dd");
    EXPECT_EQ(formats.LongDateFormat, ""); // missing patterns are empty, not the locale's
    // Not in the file: as the cleared state had them.
    EXPECT_EQ(formats.ListSeparator, TLocaleFormats{}.ListSeparator);
    EXPECT_EQ(formats.CurrencyDecimals, TLocaleFormats{}.CurrencyDecimals);
}

TEST_F(LangTest, ALanguageWrittenOutReadsBackTheSame) {
    lang.LoadFromFile(Write("Fenwix_A.vxLang",
                            LangFile("A", "de_AT",
                                     "[Icon]\r\nPng=" + std::string(fixtures::kTinyPngBase64) +
                                         "\r\n[Locales]\r\nLongDayNames=So,Mo,Di,Mi,Do,Fr,Sa\r\nTimeSeparator=.\r\n"
                                         "[Strings]\r\nB.b=2\r\nA.a=1\r\n[ClassProperties]\r\nX.Caption=x\r\n")));
    const auto copy = dir / "Fenwix_Copy.vxLang";
    {
        TZelLangIniFile ini(copy);
        lang.SaveToIni(ini);
        ASSERT_TRUE(ini.Save());
    }
    TZelLang reread;
    reread.LoadFromFile(copy);
    EXPECT_EQ(reread.Global(), lang.Global());
    EXPECT_EQ(reread.Icon(), lang.Icon());
    EXPECT_EQ(reread.FormatSettings().LongDayNames, lang.FormatSettings().LongDayNames);
    EXPECT_EQ(reread.FormatSettings().TimeSeparator, '.');
    EXPECT_EQ(reread.GetString("A.a", ""), "1");
    EXPECT_EQ(reread.GetClassProperty("X.Caption"), "x");

    TZelLang assigned;
    assigned.Assign(&lang);
    EXPECT_TRUE(assigned.FileName().empty());
    EXPECT_TRUE(assigned.Icon().Empty());
    EXPECT_EQ(assigned.Global().Locale, "de_AT");
    EXPECT_EQ(assigned.GetString("B.b", ""), "2");
    assigned.Assign(nullptr);
    EXPECT_EQ(assigned.GetString("B.b", "none"), "none");
    EXPECT_EQ(assigned.Global().Version, "1.0");
}

TEST_F(LangTest, SelectLocaleTakesTheExactLocaleThenGerman) {
    Write("Fenwix_Deutsch.vxLang", LangFile("Deutsch", "de_DE"));
    Write("Fenwix_English.vxLang", kEnglish);
    Write("Other_English.vxLang", LangFile("Other", "fr_FR"));

    EXPECT_TRUE(ZelLangSelectLocale(dir.path(), "Fenwix_*.vxLang", "en_GB", lang));
    EXPECT_EQ(lang.Global().Language, "English");
    EXPECT_FALSE(ZelLangSelectLocale(dir.path(), "Fenwix_*.vxLang", "en_GB", lang)); // held already

    TZelLang other;
    EXPECT_TRUE(ZelLangSelectLocale(dir.path(), "Fenwix_*.vxLang", "en_gb", other)); // exact: falls back
    EXPECT_EQ(other.Global().Language, "Deutsch");
    TZelLang none;
    EXPECT_FALSE(ZelLangSelectLocale(dir.path(), "Other_*.vxLang", "en_GB", none));
    EXPECT_TRUE(none.FileName().empty());
}

TEST_F(LangTest, SelectLocaleTakesTheFirstOfTwoFilesInListingOrder) {
    Write("Fenwix_One.vxLang", LangFile("One", "en_GB"));
    Write("Fenwix_Two.vxLang", LangFile("Two", "en_GB"));
    TZelLangEnumerator languages;
    languages.Enumerate(dir.path(), "Fenwix_*.vxLang");
    ASSERT_EQ(languages.Count(), 2);
    ASSERT_TRUE(ZelLangSelectLocale(dir.path(), "Fenwix_*.vxLang", "en_GB", lang));
    EXPECT_EQ(lang.FileName(), languages.GetItem(0).FileName());
}

TEST_F(LangTest, TheEnumeratorListsEveryFileAndEmptyEntriesForRefusedOnes) {
    Write("Fenwix_Good.vxLang", LangFile("Gut", "de_DE", "[Icon]\r\nPng=" + std::string(fixtures::kTinyPngBase64)));
    Write("Fenwix_Old.vxLang",
          LangFile("Alt", "de_DE", "[Icon]\r\nPng=" + std::string(fixtures::kTinyPngBase64), "0.9"));
    Write("Readme.txt", "x");
    TZelLangEnumerator languages;
    languages.Enumerate(dir.path(), "Fenwix_*.vxLang");
    ASSERT_EQ(languages.Count(), 2);
    int good = 0, refused = 0;
    for (int i = 0; i < languages.Count(); ++i) {
        const auto& header = languages.GetItem(i);
        if (header.Global().Language == "Gut") {
            ++good;
            EXPECT_FALSE(header.Icon().Empty());
            EXPECT_EQ(header.FileName(), dir / "Fenwix_Good.vxLang");
        } else {
            ++refused;
            EXPECT_EQ(header.Global().Language, "");
            EXPECT_TRUE(header.FileName().empty());
            EXPECT_TRUE(header.Icon().Empty());
        }
    }
    EXPECT_EQ(good, 1);
    EXPECT_EQ(refused, 1);
}

// Workers look texts up while the main thread switches languages: a lookup sees one language or the other, never
// a mixture, and never a half-loaded one.
TEST_F(LangTest, WorkersSeeOneLanguageOrTheOtherWhileItIsSwitched) {
    auto file = [&](const char* value) {
        std::string strings = "[Strings]\r\n";
        for (int i = 0; i < 100; ++i) strings += "K.Key" + std::to_string(i) + "=" + value + "\r\n";
        return LangFile(value, "xx_XX", strings);
    };
    const auto one = Write("Fenwix_One.vxLang", file("one"));
    const auto two = Write("Fenwix_Two.vxLang", file("two"));
    lang.LoadFromFile(one);

    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0}, lookups{0};
    std::vector<std::thread> workers;
    workers.reserve(3);
    for (int w = 0; w < 3; ++w) {
        workers.emplace_back([&] {
            while (!stop) {
                lang.Lock();
                const auto first = ZelLangText("K.Key0", "?");
                const auto last = ZelLangText("K.Key99", "?");
                lang.Unlock();
                if (first != last || (first != "one" && first != "two")) ++mixed;
                ++lookups;
                std::this_thread::yield();
            }
        });
    }
    for (int i = 0; i < 20; ++i) lang.LoadFromFile(i % 2 == 0 ? two : one);
    ASSERT_TRUE(test::WaitUntil([&] { return lookups > 100; }));
    stop = true;
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(mixed, 0);
}

TEST(LangListTest, FindGivesTheInsertPositionAndPrefixesAreFound) {
    TZelLangList list;
    list.SetValue("b.x", "2");
    list.SetValue("A.x", "1");
    list.SetValue("c.x", "3");
    list.SetValue("B.X", "two");
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetItem(0).Name, "A.x");
    EXPECT_EQ(list.GetItem(1).Value, "two");
    EXPECT_EQ(list.GetItem(1).Name, "b.x"); // spelled as first written
    EXPECT_EQ(list.Find("bb").Position, 2);
    EXPECT_EQ(list.Find("bb").Item, nullptr);
    EXPECT_EQ(list.Find("").Position, 0);
    EXPECT_TRUE(list.HasPrefix("C."));
    EXPECT_TRUE(list.HasPrefix("a.x"));
    EXPECT_FALSE(list.HasPrefix("d"));
    EXPECT_FALSE(list.HasPrefix("b.xy"));
}

} // namespace
