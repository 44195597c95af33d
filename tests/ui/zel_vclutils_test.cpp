#include "ui/zel_vclutils.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "tests/support/test_support.h"
#include "tests/ui/lang_fixtures.h"
#include "ui/zel_lang.h"
#include "ui/zel_shortcuttext.h"

namespace {

TEST(VclUtilsTest, ShadingDarkensLightColoursAndLightensDarkOnes) {
    struct Case {
        QColor color;
        int amount;
        QColor expected;
    };
    const Case cases[] = {
        {Qt::white, 20, QColor(235, 235, 235)},
        {Qt::black, 20, QColor(20, 20, 20)},
        {QColor(10, 250, 250), 20, QColor(0, 230, 230)},   // light: the dark channel stops at 0
        {QColor(250, 10, 10), 20, QColor(255, 30, 30)},    // dark: the bright channel stops at 255
        {QColor(128, 128, 128), 3, QColor(125, 125, 125)}, // a mean of 128 counts as light
    };
    for (const auto& c : cases) EXPECT_EQ(ShadeColor(c.color, c.amount), c.expected) << c.color.name().toStdString();
}

TEST(VclUtilsTest, TheFolderBesideTheProgramOrTheNearestAboveIsFound) {
    test::TempDir dir;
    const auto program = dir / "a" / "b" / "c";
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(dir / "a" / "Skins");
    EXPECT_EQ(FindFolderUpwards(program, "Skins"), dir / "a" / "Skins" / "");
    std::filesystem::create_directories(program / "Skins");
    EXPECT_EQ(FindFolderUpwards(program, "Skins"), program / "Skins" / "");

    // None anywhere: the result lies in the first folder whose path is shorter than 10 characters.
    const auto found = FindFolderUpwards(program, "NoSuchFolderHere");
    EXPECT_LT((found.parent_path().parent_path() / "").native().size(), 10U) << found;
    EXPECT_TRUE(dir.path().native().starts_with(found.parent_path().parent_path().native())) << found;
}

TEST(VclUtilsTest, RedrawIsPausedOnlyForVisibleWidgets) {
    QWidget hidden;
    SuspendRedraw(&hidden);
    EXPECT_TRUE(hidden.updatesEnabled());
    hidden.setUpdatesEnabled(false);
    ResumeRedraw(&hidden, true);
    EXPECT_FALSE(hidden.updatesEnabled()); // untouched

    QWidget shown;
    shown.show();
    SuspendRedraw(&shown);
    EXPECT_FALSE(shown.updatesEnabled());
    ResumeRedraw(&shown, true);
    EXPECT_TRUE(shown.updatesEnabled());
}

TEST(VclUtilsTest, PicturesComeFromResourcesAndAMissingOneChangesNothing) {
    QImage image;
    ASSERT_TRUE(LoadPngFromResource("TESTPICTURE", image));
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(16, 16));
    QImage kept(3, 3, QImage::Format_ARGB32);
    EXPECT_FALSE(LoadPngFromResource("NOSUCHPICTURE", kept));
    EXPECT_EQ(kept.size(), QSize(3, 3));
    QPixmap pixmap;
    EXPECT_TRUE(LoadPngFromResource("TESTPICTURE", pixmap));
    EXPECT_FALSE(pixmap.isNull());
}

TEST(VclUtilsTest, FontsAreSetForTheWholeProgram) {
    InitializeUIFonts();
    EXPECT_EQ(QApplication::startDragDistance(), 15);
    EXPECT_EQ(QApplication::font("QMenu"), QApplication::font());
}

TEST(VclUtilsTest, EmptyingAMenuDeletesItsActionsAndSubmenus) {
    QMenu menu;
    QPointer<QAction> plain = menu.addAction("a");
    menu.addSeparator();
    QPointer<QMenu> submenu = menu.addMenu("sub");
    QPointer<QAction> inner = submenu->addAction("b");
    FreeBarItemLinks(&menu, true);
    EXPECT_TRUE(menu.actions().isEmpty());
    EXPECT_TRUE(plain.isNull());
    EXPECT_TRUE(submenu.isNull());
    EXPECT_TRUE(inner.isNull());
}

// ---------------------------------------------------------------------------------------------------------------
// Shortcut texts

TEST(ShortCutTextTest, GermanNamesWithoutALanguage) {
    struct Case {
        TShortCut shortCut;
        const char* expected;
    };
    const Case cases[] = {
        {scCtrl | 'S', "Strg+S"},
        {scShift | 45, "Umsch+Einfg"},
        {scCtrl | 101, "Strg+5"}, // the numeric keypad's 5
        {scCtrl | 123, "Strg+F12"},
        {scCtrl | scShift | 'S', "Umsch+Strg+S"},
        {scAlt | 115, "Alt+F4"},
        {8,
         "R\xFC"
         "ck"},
        {scShift | scCtrl | scAlt | 36, "Umsch+Strg+Alt+Pos 1"},
        {scCtrl | 0x6A, "Strg+Num *"},
        {scCtrl | scAlt | 0xFF, ""}, // no name: nothing, modifiers or not
    };
    for (const auto& c : cases) EXPECT_EQ(LocalizedShortCutToText(c.shortCut), c.expected) << c.shortCut;
    EXPECT_EQ(GetMenuKeyCap(18), "");
    EXPECT_EQ(GetMenuKeyCap(-1), "");
}

TEST(ShortCutTextTest, KeyNamesFollowTheLanguageOnEveryCall) {
    test::TempDir dir;
    fixtures::WriteFile(dir / "Fenwix_E.vxLang", fixtures::LangFile("E", "en_GB",
                                                                    "[Strings]\r\nTZelData.SmkcCtrl=Ctrl\r\n"
                                                                    "TZelData.SmkcShift=Shift+\r\n"));
    TZelLang lang;
    ZelLang = &lang;
    lang.LoadFromFile(dir / "Fenwix_E.vxLang");
    EXPECT_EQ(LocalizedShortCutToText(scCtrl | 'S'), "Ctrl+S");
    EXPECT_EQ(LocalizedShortCutToText(scShift | 'S'), "Shift++S"); // the "+" is added after the lookup

    QAction action("Speichern");
    SetActionShortCut(&action, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    EXPECT_EQ(action.text(), "Speichern\tShift++Ctrl+S");
    EXPECT_EQ(ActionCaption(&action), "Speichern");
    ZelLang = nullptr;
    SetActionCaption(&action, "Speichern");
    EXPECT_EQ(action.text(), "Speichern\tUmsch+Strg+S");
}

TEST(ShortCutTextTest, QtKeySequencesMapToShortCutValuesAndBack) {
    const QKeySequence sequences[] = {
        QKeySequence(Qt::CTRL | Qt::Key_S),
        QKeySequence(Qt::SHIFT | Qt::Key_Insert),
        QKeySequence(Qt::ALT | Qt::Key_F4),
        QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_5)),
        QKeySequence(Qt::CTRL | Qt::Key_Backspace),
        QKeySequence(Qt::Key_Delete),
    };
    for (const auto& sequence : sequences) {
        const TShortCut value = ShortCutFromKeySequence(sequence);
        EXPECT_NE(value, 0) << sequence.toString().toStdString();
        EXPECT_EQ(KeySequenceFromShortCut(value), sequence) << sequence.toString().toStdString();
    }
    EXPECT_EQ(ShortCutFromKeySequence(QKeySequence(Qt::CTRL | Qt::Key_S)), scCtrl | 'S');
    EXPECT_EQ(LocalizedKeySequenceText(QKeySequence(Qt::CTRL | Qt::Key_Delete)), "Strg+Entf");
    EXPECT_EQ(ShortCutFromKeySequence(QKeySequence()), 0);
}

} // namespace
