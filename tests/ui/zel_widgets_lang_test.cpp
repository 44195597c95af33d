// The widgets in the language in force: what a language file changes of them, and when.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "jobbase/zel_lang.h"
#include "jobbase/zel_setresstrings.h"
#include "tests/jobbase/lang_fixtures.h"
#include "tests/support/test_support.h"
#include "tests/ui/save_form.h"
#include "ui/zel_messagedlg.h"
#include "ui/zel_status.h"

namespace {

class WidgetsLang : public ::testing::Test {
protected:
    void SetUp() override { ZelLang = &lang; }
    void TearDown() override {
        ZelLang = nullptr;
        SetResStrings(); // the library texts back to German
    }
    void Load(const std::string& extra) {
        fixtures::WriteFile(dir / "Fenwix_English.vxLang", fixtures::LangFile("English", "en_GB", extra));
        lang.LoadFromFile(dir / "Fenwix_English.vxLang");
        SetResStrings();
    }

    test::TempDir dir;
    TZelLang lang;
};

} // namespace

TEST_F(WidgetsLang, AMessageDialogIsTranslatedWhenItFirstShows) {
    Load(
        "[Strings]\r\nTZelData.strSZelMessageDlgYes=&Yes\r\n"
        "[ClassProperties]\r\nTZelForm.Caption=Fenwix message\r\n");
    TZelMessageDlg dialog;
    QPushButton* yes = dialog.AddButton(mrYes, true);
    QPushButton* no = dialog.AddButton(mrNo, false);
    EXPECT_EQ(yes->text(), "&Yes");
    EXPECT_EQ(no->text(), "&Nein"); // the language has no text of its own for it
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Fenwix message"); // the base class's key serves every dialog
}

TEST_F(WidgetsLang, TheStatusWindowIsTranslatedWhenItIsCreated) {
    Load(
        "[ClassProperties]\r\nTZelStatus.Caption=KRV Fenwix state\r\n"
        "TZelStatus.cxLabelStatus.Caption=Fenwix is idle.\r\n");
    TZelStatus status;
    EXPECT_EQ(status.windowTitle(), "KRV Fenwix state");
    EXPECT_EQ(status.findChild<QLabel*>("CaptionLabel")->text(), "KRV Fenwix state");
    EXPECT_EQ(status.findChild<QLabel*>("cxLabelStatus")->text(), "Fenwix is idle.");
}

TEST_F(WidgetsLang, ATranslatedButtonKeepsItsShortcutText) {
    Load("[ClassProperties]\r\nTZelSaveForm.dxBBSaveAndClose.Caption=Save and close\r\n");
    TZelSaveForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.button->Caption(), "Save and close");
    EXPECT_TRUE(form.button->text().startsWith("Save and close\t"));
    EXPECT_TRUE(form.button->text().endsWith("+S"));
}

TEST_F(WidgetsLang, ASwitchedLanguageRenamesTheButtonsShortcutKeys) {
    TZelSaveForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.button->text(), QString::fromUtf8("Speichern und schließen\tStrg+S"));
    // The language names the keys but has no caption for the button: the caption stays, its shortcut text changes.
    Load("[Strings]\r\nTZelData.SmkcCtrl=Ctrl\r\n");
    lang.Apply();
    EXPECT_EQ(form.button->text(), QString::fromUtf8("Speichern und schließen\tCtrl+S"));
}
