#include "jobbase/zel_setresstrings.h"

#include <gtest/gtest.h>

#include <set>

#include "foundation/ansi.h"
#include "jobbase/zel_lang.h"
#include "tests/jobbase/lang_fixtures.h"
#include "tests/support/test_support.h"

namespace {

TEST(ResStringsTest, TheTableHasItsRowsAndKeys) {
    const auto& rows = ResStringRows();
    ASSERT_EQ(rows.size(), 225U);
    std::set<std::string_view> keys, texts;
    for (const auto& row : rows) {
        EXPECT_TRUE(row.Key.starts_with("TZelData.")) << row.Key;
        EXPECT_FALSE(row.Default.empty()) << row.Key;
        keys.insert(row.Key);
        texts.insert(row.Text);
    }
    EXPECT_EQ(keys.size(), 224U);
    EXPECT_EQ(texts.size(), 225U);
    EXPECT_EQ(rows.front().Key, "TZelData.strSZelFontDlgSampleText");
    EXPECT_EQ(rows[216].Key, "TZelData.strSZelMessageDlgInformation");
    EXPECT_EQ(rows.back().Key, "TZelData.SimpleThreadCancelCaption");
}

TEST(ResStringsTest, LanguagesOverrideLibraryTextsAndTheDefaultsComeBack) {
    // As compiled, before any language.
    EXPECT_EQ(GetResString("cxSDatePopupOK"), "OK");
    EXPECT_EQ(GetResString("cxSBlobButtonOK"), "&OK");
    EXPECT_EQ(GetResString("cxSBlobButtonCancel"), "&Cancel");
    EXPECT_EQ(GetResString("strSZelMessageDlgYes"), "&Ja");
    EXPECT_EQ(GetResString("strSZelPrintDlgPrintToFile"), "A&usgabe in eine Datei umleiten");
    EXPECT_EQ(GetResString("noSuchText"), "");

    test::TempDir dir;
    fixtures::WriteFile(dir / "Fenwix_A.vxLang", fixtures::LangFile("A", "en_GB",
                                                                    "[Strings]\r\nTZelData.cxSDatePopupOK=Fine\r\n"
                                                                    "TZelData.strSZelMessageDlgYes=&Yes\r\n"));
    fixtures::WriteFile(dir / "Fenwix_B.vxLang", fixtures::LangFile("B", "fr_FR"));
    TZelLang lang;
    ZelLang = &lang;
    lang.LoadFromFile(dir / "Fenwix_A.vxLang");
    SetResStrings();
    EXPECT_EQ(GetResString("cxSDatePopupOK"), "Fine");
    EXPECT_EQ(GetResString("cxSBlobButtonOK"), "Fine"); // one key serves both buttons
    EXPECT_EQ(GetResString("strSZelMessageDlgYes"), "&Yes");
    EXPECT_EQ(GetResString("cxSBlobButtonClose"),
              "Schlie\xDF"
              "en");
    EXPECT_EQ(GetResString("strSZelPrintDlgPrintToFile"), "A&usgabe in Datei umleiten");
    EXPECT_EQ(GetResString("strSZelPrintDlgCollateHint"),
              "Bei mehr als einer Kopie werden die Seiten sortiert ausgegeben.");

    lang.LoadFromFile(dir / "Fenwix_B.vxLang");
    SetResStrings();
    EXPECT_EQ(GetResString("strSZelMessageDlgYes"), "&Ja");
    EXPECT_EQ(GetResString("cxSBlobButtonOK"), "OK");
    ZelLang = nullptr;
}

} // namespace
