#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/ansi.h"
#include "foundation/zel_utils.h"
#include "jobbase/zel_lang.h"
#include "tests/jobbase/lang_fixtures.h"
#include "tests/support/test_support.h"
#include "tests/ui/test_forms.h"
#include "ui/zel_langregistry.h"
#include "ui/zel_shortcuttext.h"

namespace {

class LangFormsTest : public ::testing::Test {
protected:
    void SetUp() override { ZelLang = &lang; }
    void TearDown() override {
        ZelLang = nullptr;
        SetLocaleFormats(TLocaleFormats{});
    }

    void Load(const std::string& name, const std::string& extra) {
        const auto path = dir / name;
        fixtures::WriteFile(path, fixtures::LangFile(name, "en_GB", extra));
        lang.LoadFromFile(path);
    }

    test::TempDir dir;
    TZelLang lang;
};

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

TEST_F(LangFormsTest, KeysReachTheTextsOfAWindow) {
    Load("Fenwix_E.vxLang",
         "[ClassProperties]\r\n"
         "TZelTestForm.Caption=Settings\r\n"
         "TZelTestForm.cxTSSettings.Caption=General\r\n"
         "TZelTestForm.cxButtonTestConnection.Caption=Test connection\r\n"
         "TZelTestForm.cxButtonTestConnection.Hint=Connects once\r\n"
         "TZelTestForm.cxComboBoxProtocolKind.Properties.Items[0]=Binary\r\n"
         "TZelTestForm.cxComboBoxProtocolKind.Properties.Items[2]=JSON\r\n"
         "TZelTestForm.cxTLContactGroups.Bands[0].Caption.Text=Group\r\n"
         "TZelTestForm.cxTLContactGroups.Columns[1].Caption.Text=Count\r\n"
         "TZelTestForm.cxLabelDeep.Caption=Deep\r\n"
         "TZelTestForm.cxPanelHint.Caption=Note\r\n"
         "TZelTestForm.cxLabelFilter.Caption=wrong path\r\n"
         "TZelTestForm.dxBBSave.Caption=Save\r\n"
         "TZelTestForm.cxButtonTestConnection.Caption.Text=ends at no text\r\n"
         "TZelTestForm.cxNoSuchControl.Caption=ignored\r\n"
         "TZelTestFrame.cxLabelFilter.Caption=Filter name\r\n"
         "[Strings]\r\nTZelData.SmkcCtrl=Ctrl\r\n");
    TZelTestForm form;
    lang.TranslateForm(&form);

    EXPECT_EQ(form.windowTitle(), "Settings");
    EXPECT_EQ(form.Find<QTabWidget>("cxPageControl")->tabText(0), "General");
    EXPECT_EQ(form.Find<QPushButton>("cxButtonTestConnection")->text(), "Test connection");
    EXPECT_EQ(form.Find<QPushButton>("cxButtonTestConnection")->toolTip(), "Connects once");
    auto* combo = form.Find<QComboBox>("cxComboBoxProtocolKind");
    // Lines are taken up to the first one without a text.
    EXPECT_EQ(combo->itemText(0), "Binary");
    EXPECT_EQ(combo->itemText(1), "XML-RPC");
    EXPECT_EQ(combo->itemText(2), "JSON-RPC");
    auto* tree = form.Find<QTreeWidget>("cxTLContactGroups");
    EXPECT_EQ(tree->headerItem()->text(0), "Group");
    EXPECT_EQ(tree->headerItem()->text(1), "Anzahl"); // items are walked up to the first without keys, Columns[0]
    EXPECT_EQ(form.Find<QLabel>("cxLabelDeep")->text(), "Deep");
    EXPECT_EQ(form.Find<TZelPanel>("cxPanelHint")->Caption(), "Note");
    EXPECT_EQ(form.Find<QLabel>("cxLabelFilter")->text(), "Filter name");
    auto* save = form.Find<QAction>("dxBBSave");
    EXPECT_EQ(save->text(), Text("Save\tCtrl+S")); // the caption keeps the shortcut's text
}

TEST_F(LangFormsTest, AnAncestorsKeyServesWhereTheClassHasNone) {
    Load("Fenwix_E.vxLang",
         "[ClassProperties]\r\n"
         "TZelTestForm.Caption=Base caption\r\n"
         "TZelTestForm.cxLabelDeep.Caption=Base deep\r\n"
         "TZelTestDerivedForm.cxLabelDeep.Caption=Derived deep\r\n"
         "TZelTestDerivedForm.Caption=\r\n");
    TZelTestDerivedForm derived;
    lang.TranslateForm(&derived);
    EXPECT_EQ(derived.windowTitle(), "Base caption"); // an empty value is no text
    EXPECT_EQ(derived.Find<QLabel>("cxLabelDeep")->text(), "Derived deep");
}

TEST_F(LangFormsTest, ApplyTranslatesEachOpenWindowOnceAndSetsTheFormats) {
    Load("Fenwix_E.vxLang",
         "[ClassProperties]\r\nTZelTestForm.Caption=Settings\r\n"
         "TZelTestForm.cxLabelDeep.Caption=Deep\r\n"
         "[Locales]\r\nLongMonthNames=January,February,March,April,May,June,July,August,"
         "September,October,November,December\r\n"
         "LongDayNames=Sunday,Monday,Tuesday,Wednesday,Thursday,Friday,Saturday\r\n"
         "DecimalSeparator=.\r\n");
    static int deepVisits = 0;
    static const bool registered = [] {
        RegisterLangProperties(QLabel::staticMetaObject, [](QObject& object, const TZelLangWalk&) {
            if (object.objectName() == "cxLabelDeep") ++deepVisits;
        });
        return true;
    }();
    ASSERT_TRUE(registered);
    deepVisits = 0;
    int changed = 0;
    const auto id = lang.AddChangedEvent([&](TZelLang& applied) {
        EXPECT_EQ(&applied, &lang);
        ++changed;
    });
    TZelTestForm form;
    auto* child = new TZelTestForm(&form); // a window owned by a window: reached once, not twice
    form.show();
    child->show();

    lang.Apply();
    EXPECT_EQ(form.windowTitle(), "Settings");
    EXPECT_EQ(child->windowTitle(), "Settings");
    EXPECT_EQ(deepVisits, 2);
    lang.Apply();
    EXPECT_EQ(deepVisits, 4);
    EXPECT_EQ(changed, 2);
    lang.RemoveChangedEvent(id);

    const auto formats = GetLocaleFormats();
    EXPECT_EQ(formats.DecimalSeparator, '.');
    EXPECT_EQ(formats.ListSeparator, TLocaleFormats{}.ListSeparator);
    const TDateTime december = EncodeDateTime({.Year = 2026, .Month = 12, .Day = 26});
    EXPECT_EQ(FormatDateTime("dddd d mmmm", december, formats), "Saturday 26 December");
}

TEST_F(LangFormsTest, ALanguageWithoutClassPropertiesTranslatesNothingButSetsFormats) {
    Load("Fenwix_E.vxLang", "[Locales]\r\nDecimalSeparator=.\r\n");
    TZelTestForm form;
    form.show();
    lang.Apply();
    EXPECT_EQ(form.windowTitle(), "Einstellungen");
    EXPECT_EQ(GetLocaleFormats().DecimalSeparator, '.');
}

TEST_F(LangFormsTest, ASwitchKeepsTextsTheNewLanguageLacks) {
    Load("Fenwix_One.vxLang",
         "[ClassProperties]\r\nTZelTestForm.Caption=One\r\nTZelTestForm.cxLabelDeep.Caption=Deep\r\n");
    TZelTestForm form;
    form.show();
    lang.Apply();
    Load("Fenwix_Two.vxLang", "[ClassProperties]\r\nTZelTestForm.Caption=Two\r\n");
    lang.Apply();
    EXPECT_EQ(form.windowTitle(), "Two");
    EXPECT_EQ(form.Find<QLabel>("cxLabelDeep")->text(), "Deep");
}

} // namespace
