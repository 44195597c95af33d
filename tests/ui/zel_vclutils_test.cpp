#include "ui/zel_vclutils.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStandardItemModel>
#include <QWidget>

#include "jobbase/zel_lang.h"
#include "tests/jobbase/lang_fixtures.h"
#include "tests/support/test_support.h"
#include "ui/zel_imagelist.h"
#include "ui/zel_qttexts.h"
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

QPixmap Filled(int size, const QColor& color) {
    QPixmap pixmap(size, size);
    pixmap.fill(color);
    return pixmap;
}

// A list of 16-pixel pictures draws its 32-pixel version on a screen scaled to 200 %, so it stays sharp.
TEST(ImageListTest, PicturesAreDrawnAtTheScreensScale) {
    TZelImageList images(QSize(16, 16));
    QIcon icon;
    icon.addPixmap(Filled(16, Qt::red));
    icon.addPixmap(Filled(32, Qt::blue));
    EXPECT_EQ(images.Add(icon), 0);
    for (const auto& [ratio, expected] : {std::pair{1.0, QColor(Qt::red)}, std::pair{2.0, QColor(Qt::blue)}}) {
        QImage target(QSize(20, 20) * ratio, QImage::Format_ARGB32);
        target.setDevicePixelRatio(ratio);
        target.fill(Qt::white);
        QPainter painter(&target);
        images.Draw(painter, QPoint(2, 2), 0);
        images.Draw(painter, QPoint(2, 2), 5); // out of range: nothing
        painter.end();
        EXPECT_EQ(target.pixelColor(QPoint(10, 10) * ratio), expected) << ratio;
        EXPECT_EQ(target.pixelColor(0, 0), QColor(Qt::white));
    }
}

TEST(VclUtilsTest, AHeaderImageIsDrawnCentredInItsColumnOnly) {
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({"A", "B"});
    QHeaderView header(Qt::Horizontal);
    header.setModel(&model);
    TZelImageList images(QSize(8, 8));
    QIcon icon;
    icon.addPixmap(Filled(8, Qt::green));
    images.Add(icon);

    QImage target(60, 30, QImage::Format_ARGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    bool done = false;
    DrawHeaderImage(painter, header, QRect(0, 0, 60, 30), 0, done, 0, images, 1);
    EXPECT_FALSE(done);
    EXPECT_EQ(target.pixelColor(30, 15), QColor(Qt::white));
    DrawHeaderImage(painter, header, QRect(0, 0, 60, 30), 1, done, 0, images, 1);
    painter.end();
    EXPECT_TRUE(done);
    EXPECT_EQ(target.pixelColor(26, 11), QColor(Qt::green)); // (60 - 8) / 2, (30 - 8) / 2
    EXPECT_EQ(target.pixelColor(33, 18), QColor(Qt::green));
    EXPECT_NE(target.pixelColor(25, 10), QColor(Qt::green));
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

// Qt's own texts: the context menu of a text box and the shortcuts Qt writes there follow the language.
TEST(QtTextsTest, ATextBoxMenuSpeaksTheLanguage) {
    InstallQtTexts();
    InstallQtTexts(); // once is enough
    auto menuTexts = [] {
        QLineEdit edit("text");
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (const QAction* action : menu->actions()) {
            if (!action->isSeparator()) texts << action->text();
        }
        return texts;
    };
    const QStringList german = menuTexts();
    EXPECT_TRUE(german.contains(QString::fromUtf8("&Rückgängig\tStrg+Z"))) << german.join('|').toStdString();
    EXPECT_TRUE(german.contains(QString::fromUtf8("Alles markieren\tStrg+A"))) << german.join('|').toStdString();

    test::TempDir dir;
    fixtures::WriteFile(dir / "Fenwix_E.vxLang", fixtures::LangFile("E", "en_GB",
                                                                    "[Strings]\r\nTZelData.QtUndo=&Undo\r\n"
                                                                    "TZelData.SmkcCtrl=Ctrl\r\n"));
    TZelLang lang;
    ZelLang = &lang;
    lang.LoadFromFile(dir / "Fenwix_E.vxLang");
    EXPECT_TRUE(menuTexts().contains("&Undo\tCtrl+Z")) << menuTexts().join('|').toStdString();
    ZelLang = nullptr;
}

} // namespace
