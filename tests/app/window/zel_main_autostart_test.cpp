// The settings window's autostart box against the user's real autostart entry (on Windows the Run value of the
// user's registry), on every system the program is built for.

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include <QCheckBox>

#include "app/settings/settings_file.h"
#include "app/window/zel_data.h"
#include "app/window/zel_main.h"
#include "jobbase/zel_folders.h"
#include "jobbase/zel_lang.h"
#include "platform/autostart.h"
#include "rpc/zel_rpcclientmanager.h"
#include "tests/support/test_support.h"
#include "tests/support/window_fixture.h"
#include "ui/zel_baritem.h"
#include "ui/zel_simplethread.h"
#include "ui/zel_status.h"

namespace {

namespace fs = std::filesystem;

constexpr auto kEntry = "KRVFenwix";

// The entry lies where desktops that follow the XDG rules look, in the fixture's private home; the Windows registry
// ignores that.
class MainWindowAutostart : public test::MainWindowFixture {
protected:
    void SetUp() override {
        WriteDeployment("SystemPassword=AutostartTestKey-1\n");
        // A folder with a blank and an umlaut, as installations have them.
        place_.ProgramFile = dir_ / fs::path(u8"Programme für Fenwix") / "Fenwix.exe";
        MakeData();
        TSettings stored;
        stored.InitialSetup = false;
        stored.AutoActivate = false;
        Store(stored);
        platform::RemoveAutostart(kEntry);
    }

    void TearDown() override {
        MainWindowFixture::TearDown();
        platform::RemoveAutostart(kEntry);
    }

    // The window as the program opens it; true when its autostart box is ticked.
    bool Reopen() {
        Close();
        Open();
        return Box()->isChecked();
    }

    QCheckBox* Box() {
        auto* box = main_->findChild<QCheckBox*>(QStringLiteral("cxCheckBoxAutoStart"));
        EXPECT_NE(box, nullptr);
        return box;
    }

    void TickAndSave(bool ticked) {
        Box()->setChecked(ticked);
        main_->findChild<TdxBarButtonEx*>(QStringLiteral("dxBBSaveAndClose"))->trigger();
    }
};

TEST_F(MainWindowAutostart, TheEntryFollowsTheBoxAndTheBoxShowsOnlyAnEntryOfThisProgram) {
    EXPECT_FALSE(Reopen());

    TickAndSave(true);
    EXPECT_EQ(platform::AutostartProgram(kEntry), std::optional<fs::path>(place_.ProgramFile));
    EXPECT_TRUE(Reopen());

    // An entry that starts another program file is not this program's.
    platform::SetAutostartProgram(kEntry, "KRV-Fenwix", dir_ / "Fenwix.exe");
    EXPECT_FALSE(Reopen());
    platform::SetAutostartProgram(kEntry, "KRV-Fenwix", place_.ProgramFile);
    EXPECT_TRUE(Reopen());

    TickAndSave(false);
    EXPECT_EQ(platform::AutostartProgram(kEntry), std::nullopt);
    EXPECT_FALSE(Reopen());
}

} // namespace
