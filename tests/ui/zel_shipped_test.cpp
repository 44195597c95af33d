// The skin and the languages that ship with the program load, and hold what the windows ask of them.

#include <gtest/gtest.h>

#include <QImage>

#include "foundation/zel_utils.h"
#include "jobbase/zel_lang.h"
#include "ui/zel_skin.h"

namespace {

const std::filesystem::path kResources = FENWIX_RESOURCES_DIR;

TEST(ShippedTest, TheSkinHasItsColoursAndSharpElements) {
    const auto file = kResources / "Skins" / "VOLANDRIX.skinres";
    EXPECT_EQ(TZelSkin::ListSkinNames(file), std::vector<std::string>{"VOLANDRIX"});
    const auto skin = TZelSkin::LoadFromFile(file, "VOLANDRIX");
    for (const char* name : {"PanelColor", "ContainerBorderColor", "BevelButtonColor", "PanelButtonColor",
                             "ContentOddColor", "ContentEvenColor"}) {
        EXPECT_NE(skin.Color(name), nullptr) << name;
    }
    ASSERT_NE(skin.Element("Form", "FormContent"), nullptr);
    EXPECT_TRUE(skin.Element("Form", "FormContent")->Color.has_value());
    struct Element {
        const char* group;
        const char* name;
        QSize size;
        int states;
    };
    for (const Element& e :
         {Element{"Common", "ExpandButtonUp", {19, 19}, 3}, Element{"Common", "ExpandButtonDown", {19, 19}, 3},
          Element{"Bars", "VolandrixLogo", {200, 24}, 1}}) {
        SCOPED_TRACE(e.name);
        const auto* element = skin.Element(e.group, e.name);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->States, e.states);
        EXPECT_EQ(element->Size(), e.size);
        EXPECT_EQ(element->Image2x.size(), element->Image.size() * 2);
    }
    // The window colour is light and its text dark, so texts read on it.
    const QPalette palette = skin.Palette(QPalette());
    EXPECT_GT(palette.color(QPalette::Window).lightness(), 200);
    EXPECT_LT(palette.color(QPalette::WindowText).lightness(), 80);
}

TEST(ShippedTest, BothLanguagesLoadAndCoverTheSameKeys) {
    TZelLang german, english;
    german.LoadFromFile(kResources / "Languages" / "Fenwix_Deutsch.vxLang");
    english.LoadFromFile(kResources / "Languages" / "Fenwix_English.vxLang");
    EXPECT_EQ(german.Global().Locale, "de_DE");
    EXPECT_EQ(english.Global().Locale, "en_GB");
    for (const TZelLang* lang : {&german, &english}) {
        EXPECT_EQ(lang->Icon().Width(), 32U); // a 16-pixel glyph, drawn for 200 %
        EXPECT_FALSE(lang->FormatSettings().LongMonthNames[11].empty());
    }
    ASSERT_EQ(german.Strings().Count(), english.Strings().Count());
    for (std::int32_t i = 0; i < german.Strings().Count(); ++i) {
        EXPECT_EQ(german.Strings().GetItem(i).Name, english.Strings().GetItem(i).Name);
        EXPECT_FALSE(english.Strings().GetItem(i).Value.empty());
    }
    EXPECT_EQ(german.GetString("TZelData.SmkcCtrl", ""), "Strg");
    EXPECT_EQ(german.FormatSettings().LongMonthNames[2], "M\xE4rz");
    EXPECT_EQ(english.FormatSettings().CurrencyString, "\xA3");
    EXPECT_EQ(english.GetClassProperty("TZelStatus.Caption"), "KRV Fenwix status");
}

} // namespace
