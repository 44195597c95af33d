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
#include "ui/zel_baritem.h"
#include "ui/zel_simplethread.h"
#include "ui/zel_status.h"

namespace {

namespace fs = std::filesystem;

constexpr auto kEntry = "KRVFenwix";

class MainWindowAutostart : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir_ / "Deployment.ini") << "[Deployment]\nSystemPassword=AutostartTestKey-1\n";
        place_.DataDir = dir_ / "VOLANDRIX";
        // A folder with a blank and an umlaut, as installations have them.
        place_.ProgramFile = dir_ / fs::path(u8"Programme für Fenwix") / "Fenwix.exe";
        place_.SkinsDir = GetSkinsFolder();
        fs::create_directories(place_.DataDir);
        SimpleThreadManager = &threads_;
        ZelLang = &lang_;
        data_ = std::make_unique<TZelData>();
        TSettings stored;
        stored.InitialSetup = false;
        stored.AutoActivate = false;
        ::SaveSettings(stored, place_);
        platform::RemoveAutostart(kEntry);
    }

    void TearDown() override {
        Close();
        data_.reset();
        ZelLang = nullptr;
        SimpleThreadManager = nullptr;
        platform::RemoveAutostart(kEntry);
    }

    // The window as the program opens it; true when its autostart box is ticked.
    bool Open() {
        Close();
        main_ = std::make_unique<TZelMain>(pool_, place_);
        status_ = std::make_unique<TZelStatus>();
        ZelStatus = status_.get();
        return Box()->isChecked();
    }

    void Close() {
        ZelStatus = nullptr;
        status_.reset();
        main_.reset();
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

    test::TempDir dir_;
    test::ScopedEnv deployment_{"FENWIX_DEPLOYMENT", (dir_ / "Deployment.ini").string()};
    // Where the entry lies on desktops that follow the XDG rules, with every other folder of the user's; the Windows
    // registry ignores them.
    test::PrivateHome home_{dir_.path()};
    TSettingsPlace place_;
    TZelRpcClientManager pool_;
    TZelSimpleThreadManager threads_;
    TZelLang lang_;
    std::unique_ptr<TZelData> data_;
    std::unique_ptr<TZelMain> main_;
    std::unique_ptr<TZelStatus> status_;
};

TEST_F(MainWindowAutostart, TheEntryFollowsTheBoxAndTheBoxShowsOnlyAnEntryOfThisProgram) {
    EXPECT_FALSE(Open());

    TickAndSave(true);
    EXPECT_EQ(platform::AutostartProgram(kEntry), std::optional<fs::path>(place_.ProgramFile));
    EXPECT_TRUE(Open());

    // An entry that starts another program file is not this program's.
    platform::SetAutostartProgram(kEntry, "KRV-Fenwix", dir_ / "Fenwix.exe");
    EXPECT_FALSE(Open());
    platform::SetAutostartProgram(kEntry, "KRV-Fenwix", place_.ProgramFile);
    EXPECT_TRUE(Open());

    TickAndSave(false);
    EXPECT_EQ(platform::AutostartProgram(kEntry), std::nullopt);
    EXPECT_FALSE(Open());
}

} // namespace
