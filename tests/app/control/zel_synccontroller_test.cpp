// The synchronisation's switch and countdown without a display: real passes against the database and groupware
// stand-ins, and what the controller signals to the tray and the status window, in order.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "app/control/zel_countdown.h"
#include "app/control/zel_synccontroller.h"
#include "app/settings/settings_file.h"
#include "foundation/zel_logfile.h"
#include "foundation/zel_systempassword.h"
#include "foundation/zel_utils.h"
#include "rpc/zel_rpcclientmanager.h"
#include "tests/support/groupware_contacts.h"
#include "tests/support/peer_process.h"
#include "tests/support/tds_peer.h"
#include "tests/support/test_support.h"
#include "ui/zel_simplethread.h"

namespace {

// Runs the events until ready holds; false when it did not within the time.
bool WaitFor(const std::function<bool()>& ready, int milliseconds = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > milliseconds) return false;
        if (SimpleThreadManager != nullptr) SimpleThreadManager->WaitStep(10);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class SyncControl : public ::testing::Test {
protected:
    static constexpr const char* kInstanceId = "0123456789abcdef0123456789abcdef";

    SyncControl() {
        // The passes save the row versions into the settings file, whose passwords are enciphered.
        SetSystemPassword("0123456789ABCDEF0123456789ABCDEF");
        SimpleThreadManager = &threads_;
        std::filesystem::create_directories(dataDir_);
        std::filesystem::create_directories(tempDir_);
        log_.SetDirectory(dir_ / "Logs");
        log_.SetMinLevel(llMessage);
        log_.SetActive(true);

        settings_.InitialSetup = false;
        settings_.Interval = 1;
        settings_.Database.Host = "localhost";
        settings_.Database.Port = erp_.Port();
        settings_.Database.Username = test::TdsPeer::kUser;
        settings_.Database.Password = test::TdsPeer::kPassword;
        settings_.Connection.Host = "127.0.0.1";
        settings_.Connection.Port = test::FreePort();
        settings_.Connection.UseEncryption = false;
        settings_.Connection.Username = "admin";
        settings_.Connection.Password = "admin";
        ::SaveSettings(settings_, place_);

        TDeployment deployment;
        deployment.CaFile = erp_.Ca();
        sync_ = std::make_unique<TZelSyncController>(pool_,
                                                     TZelSyncEnvironment{
                                                         .DataDir = dataDir_,
                                                         .TempDir = tempDir_,
                                                         .ProgramDir = dir_.path(),
                                                         .Deployment = deployment,
                                                         .InstanceId = kInstanceId,
                                                         .Log = &log_,
                                                     },
                                                     [this] {
                                                         if (std::exchange(settingsFail_, false))
                                                             throw std::runtime_error("The settings cannot be read.");
                                                         return settings_;
                                                     });
        Record();
    }

    ~SyncControl() override {
        sync_.reset();
        SimpleThreadManager = nullptr;
    }

    SyncControl(const SyncControl&) = delete;
    SyncControl& operator=(const SyncControl&) = delete;

    // The groupware stand-in, fresh, with the rules given on its command line ("--drop", "RpcItems.New@2", ...).
    void StartGroupware(const std::vector<std::string>& rules = {}) {
        std::ofstream(state_) << test::FreshGroupwareState().dump();
        std::vector<std::string> arguments{"--rpcp", "0", "--state", state_.string()};
        arguments.insert(arguments.end(), rules.begin(), rules.end());
        groupware_ = std::make_unique<test::PeerProcess>("groupware_peer.py", arguments);
        settings_.Connection.Port = groupware_->Port("rpcp");
    }

    // What the controller signals, one line each.
    void Record() {
        QObject::connect(sync_.get(), &TZelSyncController::Switched, sync_.get(),
                         [this](bool active) { seen_.push_back(active ? "on" : "off"); });
        QObject::connect(sync_.get(), &TZelSyncController::Initializing, sync_.get(),
                         [this] { seen_.emplace_back("initializing"); });
        QObject::connect(sync_.get(), &TZelSyncController::CountdownStarted, sync_.get(),
                         [this](const TDateTime& /*next*/, int seconds, TCountdownMoment moment) {
                             seen_.push_back("countdown " + std::to_string(seconds) +
                                             (moment == TCountdownMoment::Resume ? " on waking" : ""));
                         });
        QObject::connect(sync_.get(), &TZelSyncController::CountdownTick, sync_.get(),
                         [this](int seconds) { ticks_.push_back(seconds); });
        QObject::connect(sync_.get(), &TZelSyncController::Failed, sync_.get(),
                         [this](const std::string& message) { failures_.push_back(message); });
    }

    // One pass with the switch on, which then goes off again.
    void RunPass() {
        sync_->SetActive(true);
        ASSERT_TRUE(WaitFor([this] { return !sync_->Running(); }));
        sync_->SetActive(false);
    }

    [[nodiscard]] std::string LogText() const { return LoadFileToString(dir_ / "Logs" / log_.FileName()); }
    [[nodiscard]] static std::size_t Count(const std::string& text, const std::string& part) {
        std::size_t count = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
        return count;
    }

    [[nodiscard]] std::set<int> Keys(const std::string& table, const std::string& key) const {
        std::set<int> keys;
        for (const auto& row : erp_.Rows("SELECT \"" + key + "\" FROM \"dbo\".\"" + table + "\";"))
            keys.insert(row[0].get<int>());
        return keys;
    }
    [[nodiscard]] std::set<int> ExportedCustomerKeys() const {
        std::set<int> keys;
        for (const auto& [key, group] : test::ExportedCustomers(state_)) keys.insert(key);
        return keys;
    }

    test::TempDir dir_;
    test::PrivateHome home_{dir_.path()};
    std::filesystem::path dataDir_ = dir_ / "VOLANDRIX";
    std::filesystem::path tempDir_ = dir_ / "temp";
    TSettingsPlace place_{.DataDir = dataDir_};
    std::filesystem::path state_ = dir_ / "groupware.json";
    test::TdsPeer erp_;
    std::unique_ptr<test::PeerProcess> groupware_;
    TZelLogFile log_;
    TSettings settings_;
    // The next reading of the settings throws, once.
    bool settingsFail_ = false;
    // Destroyed after the worker manager has waited for every worker.
    TZelRpcClientManager pool_;
    TZelSimpleThreadManager threads_;
    std::unique_ptr<TZelSyncController> sync_;
    std::vector<std::string> seen_;
    std::vector<int> ticks_;
    std::vector<std::string> failures_;
};

TEST_F(SyncControl, SwitchingOnRunsAPassAtOnceAndTheCountdownAtZeroRunsTheNext) {
    StartGroupware();
    sync_->SetActive(true);
    EXPECT_TRUE(sync_->Active());
    EXPECT_TRUE(sync_->Running());
    // Every client of the pool logs in as this run's instance.
    EXPECT_EQ(pool_.Settings().UserName, std::string(kInstanceId) + "-admin");
    EXPECT_EQ(pool_.Settings().Port, settings_.Connection.Port);
    EXPECT_EQ(pool_.Settings().DataDirectory, tempDir_);
    ASSERT_TRUE(WaitFor([this] { return !sync_->Running(); }));
    EXPECT_EQ(seen_, (std::vector<std::string>{"initializing", "on", "countdown 60"}));
    EXPECT_TRUE(failures_.empty()) << failures_.front();
    EXPECT_EQ(ExportedCustomerKeys(), Keys("tKunde", "kKunde"));
    ASSERT_TRUE(sync_->NextRun());
    EXPECT_GT(sync_->NextRun()->Days, Now().Days);

    // The seconds count down to 0; the tick after that starts the pass.
    while (!sync_->Running() && ticks_.size() < 100) sync_->SynchronizeContactsTimer();
    EXPECT_TRUE(sync_->Running());
    ASSERT_EQ(ticks_.size(), 60U);
    EXPECT_EQ(ticks_.front(), 59);
    EXPECT_EQ(ticks_.back(), 0);
    ASSERT_TRUE(WaitFor([this] { return !sync_->Running(); }));
    EXPECT_EQ(seen_.back(), "countdown 60");
    EXPECT_EQ(sync_->SecondsLeft(), 60);

    sync_->SetActive(false);
    EXPECT_EQ(seen_.back(), "off");
    const std::string log = LogText();
    EXPECT_LT(log.find("Synchronization activated"), log.find("Next synchronization in 1 minutes"));
    EXPECT_EQ(Count(log, "Synchronization finished"), 2U);
    EXPECT_NE(log.find("Synchronization deactivated"), std::string::npos);
}

TEST_F(SyncControl, SwitchingOffDuringAPassAbortsItAndShowsNoFailureAfterwards) {
    // The second supplier's New never gets its answer, so the pass stands at that contact.
    StartGroupware({"--hang", "RpcItems.New@2"});
    int position = -1;
    QObject::connect(sync_.get(), &TZelSyncController::PassProgress, sync_.get(),
                     [&position](const TZelSimpleThreadProgress& progress) { position = progress.Position; });
    sync_->SetActive(true);
    ASSERT_TRUE(WaitFor([&position] { return position == 1; }, 30000)) << position;

    sync_->SetActive(false);
    EXPECT_FALSE(sync_->Running());
    EXPECT_FALSE(threads_.HasThreads());
    EXPECT_EQ(seen_.back(), "off");
    // A contact's failure that the worker reports after the switch-off is not shown.
    Q_EMIT sync_->ContactFailed();
    QCoreApplication::processEvents();
    EXPECT_TRUE(failures_.empty()) << failures_.front();

    // Stopped for good, the switch stays off.
    sync_->Stop();
    sync_->SetActive(true);
    EXPECT_FALSE(sync_->Active());
    EXPECT_FALSE(sync_->Running());
}

TEST_F(SyncControl, AFailedPassShowsItsMessageAndStartsTheCountdownAgain) {
    // Nobody answers at the groupware's port.
    sync_->SetActive(true);
    ASSERT_TRUE(WaitFor([this] { return !sync_->Running() && !failures_.empty(); }, 30000));
    ASSERT_EQ(failures_.size(), 1U);
    EXPECT_FALSE(failures_[0].empty());
    EXPECT_EQ(sync_->LastSyncError(), failures_[0]);
    EXPECT_EQ(seen_.back(), "countdown 60");
    EXPECT_EQ(sync_->SecondsLeft(), 60);
    EXPECT_NE(LogText().find("Synchronization failed: " + failures_[0]), std::string::npos);
    // The countdown runs: its ticks go on to the next pass.
    sync_->SynchronizeContactsTimer();
    EXPECT_EQ(ticks_, std::vector<int>{59});
    sync_->SetActive(false);
}

// Starting the pass fails before its worker runs: that is a failed pass, and the countdown brings the next one.
TEST_F(SyncControl, APassThatCannotStartFailsAndTheCountdownRunsAgain) {
    StartGroupware();
    sync_->SetActive(true);
    ASSERT_TRUE(WaitFor([this] { return !sync_->Running(); }));
    while (sync_->SecondsLeft() > 0) sync_->SynchronizeContactsTimer();
    seen_.clear();
    settingsFail_ = true;
    sync_->SynchronizeContactsTimer();
    EXPECT_FALSE(sync_->Running());
    ASSERT_EQ(failures_, std::vector<std::string>{"The settings cannot be read."});
    EXPECT_EQ(seen_, std::vector<std::string>{"countdown 60"});
    EXPECT_NE(LogText().find("Synchronization failed: The settings cannot be read."), std::string::npos);

    while (!sync_->Running() && ticks_.size() < 200) sync_->SynchronizeContactsTimer();
    EXPECT_TRUE(sync_->Running());
    ASSERT_TRUE(WaitFor([this] { return !sync_->Running(); }));
    EXPECT_EQ(Count(LogText(), "Synchronization finished"), 2U);
    sync_->SetActive(false);
}

// The pool cannot be configured while a client is lent: the switch stays on with its countdown, and says so.
TEST_F(SyncControl, ASwitchOnThatCannotConfigureThePoolStillShowsTheSwitchOn) {
    StartGroupware();
    {
        const TZelRpcClientLease lent(pool_);
        EXPECT_THROW(sync_->SetActive(true), std::exception);
    }
    EXPECT_TRUE(sync_->Active());
    EXPECT_FALSE(sync_->Running());
    EXPECT_EQ(seen_, (std::vector<std::string>{"initializing", "on"}));
    sync_->SetActive(false);
    EXPECT_EQ(seen_.back(), "off");
}

// Nobody answers at the groupware's port and the database refuses a wrong password: what fails is said before
// either is tried, and the countdown goes on to the next pass, which says it again.
TEST_F(SyncControl, APasswordToBeEnteredAgainIsNotSentAndThePassSaysWhere) {
    for (const bool database : {true, false}) {
        SCOPED_TRACE(database ? "database" : "groupware");
        failures_.clear();
        seen_.clear();
        TSettings stored = settings_;
        auto& password = database ? settings_.Database.Password : settings_.Connection.Password;
        password.clear();
        (database ? settings_.Database.PasswordMustBeEntered : settings_.Connection.PasswordMustBeEntered) = true;
        sync_->SetActive(true);
        ASSERT_TRUE(WaitFor([this] { return !sync_->Running() && !failures_.empty(); }, 30000));
        ASSERT_EQ(failures_.size(), 1U);
        EXPECT_NE(failures_[0].find(database ? "\"KRV MS-SQL Verbindung\"" : "\"VOLANDRIX Verbindung\""),
                  std::string::npos)
            << failures_[0];
        EXPECT_NE(failures_[0].find("enter it again in the settings window"), std::string::npos) << failures_[0];
        EXPECT_EQ(seen_, (std::vector<std::string>{"initializing", "countdown 60", "on"}));
        EXPECT_EQ(sync_->SecondsLeft(), 60);
        sync_->StartSyncPass();
        EXPECT_EQ(failures_.size(), 2U);
        sync_->SetActive(false);
        settings_ = stored;
    }
    EXPECT_EQ(Count(LogText(), "Synchronization failed: The stored password of"), 4U);
}

TEST_F(SyncControl, AContactsFailureIsShownWhileThePassGoesOn) {
    // The server refuses the second contact that the pass creates, and only that one.
    StartGroupware({"--fail", "RpcItems.New@2"});
    sync_->SetActive(true);
    ASSERT_TRUE(WaitFor([this] { return !sync_->Running() && !failures_.empty(); }));
    sync_->SetActive(false);
    EXPECT_EQ(failures_.size(), 1U);
    EXPECT_EQ(sync_->LastSyncError(), failures_.front());
    EXPECT_NE(LogText().find("error: " + failures_.front()), std::string::npos) << failures_.front();
    EXPECT_EQ(ExportedCustomerKeys(), Keys("tKunde", "kKunde"));
}

// What the next pass starts from is what the last one reached: the row versions, until others are stored, and the
// contact that ended the passes before, until a reset forgets it.
TEST_F(SyncControl, TheRowVersionsAndWhatAPassCarriesOverReachTheNextPassUntilAResetForgetsThem) {
    StartGroupware();
    RunPass();
    TSettings reached;
    sync_->TakeRowVersions(reached);
    EXPECT_GT(reached.LastCustomerRowVersion, 0);
    EXPECT_GT(reached.LastSupplierRowVersion, 0);
    const TSettings saved = LoadSettings(place_).Settings;
    EXPECT_EQ(saved.LastCustomerRowVersion, reached.LastCustomerRowVersion);
    EXPECT_EQ(saved.LastSupplierRowVersion, reached.LastSupplierRowVersion);

    const std::string customers = "Synchronizing " + std::to_string(Keys("tKunde", "kKunde").size()) + " customers";
    RunPass();
    EXPECT_EQ(Count(LogText(), "Synchronizing 0 customers"), 1U);
    EXPECT_EQ(Count(LogText(), "Synchronizing 0 suppliers"), 1U);
    sync_->StoreRowVersions(TSettings{});
    RunPass();
    EXPECT_EQ(Count(LogText(), customers), 2U);

    // The line breaks at every request that carries this supplier: three passes end at it, then it is passed over.
    // A reset between, as the settings window makes it, counts the three passes anew.
    StartGroupware({"--drop", "RpcItems.New~bestellung@grosshandel-weissenfels.de"});
    const auto reset = [this] {
        TSettings settings;
        ResetSynchronisation(settings, dataDir_);
        sync_->StoreRowVersions(settings);
        sync_->ForgetCarriedOver();
    };
    reset();
    for (int pass = 1; pass <= 5; ++pass) {
        if (pass == 3) reset();
        RunPass();
        EXPECT_TRUE(ExportedCustomerKeys().empty()) << pass;
    }
    RunPass();
    EXPECT_EQ(ExportedCustomerKeys(), Keys("tKunde", "kKunde"));
}

TEST_F(SyncControl, AfterSleepTheConnectionsAreMadeAnewAndTheNextPassWaitsAFullInterval) {
    StartGroupware();
    // Waking up without having slept, or while off, changes nothing.
    sync_->Resume();
    sync_->Suspend();
    sync_->Resume();
    EXPECT_TRUE(seen_.empty());

    sync_->SetActive(true);
    ASSERT_TRUE(WaitFor([this] { return !sync_->Running(); }));
    seen_.clear();
    sync_->SynchronizeContactsTimer();
    sync_->Suspend();
    sync_->Resume();
    EXPECT_EQ(seen_, (std::vector<std::string>{"off", "countdown 60 on waking", "on"}));
    EXPECT_TRUE(sync_->Active());
    EXPECT_FALSE(sync_->Running());
    EXPECT_EQ(sync_->SecondsLeft(), 60);
    const std::string log = LogText();
    EXPECT_LT(log.rfind("Synchronization deactivated"), log.rfind("Synchronization activated"));

    // Once awake, switching off and on runs a pass at once again.
    sync_->SetActive(false);
    sync_->SetActive(true);
    EXPECT_TRUE(sync_->Running());
    ASSERT_TRUE(WaitFor([this] { return !sync_->Running(); }));
    sync_->SetActive(false);
}

TEST(Countdown, ShowsSecondsUpToTwoMinutesAndRoundedMinutesAbove) {
    struct Case {
        int Seconds;
        TCountdownMoment Moment;
        const char* Text;
    };
    for (const Case c :
         {Case{300, TCountdownMoment::Tick, "Noch 5 Minuten"},
          Case{150, TCountdownMoment::Tick, "Noch 2 Minuten"}, // 2.5 rounds to even
          Case{210, TCountdownMoment::Tick, "Noch 4 Minuten"}, // 3.5 rounds to even
          Case{121, TCountdownMoment::Tick, "Noch 2 Minuten"}, Case{120, TCountdownMoment::Tick, "Noch 120 Sekunden"},
          Case{120, TCountdownMoment::Resume, "Noch 2 Minuten"}, Case{90, TCountdownMoment::Tick, "Noch 90 Sekunden"},
          Case{1, TCountdownMoment::Tick, "Noch 1 Sekunde"}, Case{0, TCountdownMoment::Tick, "Noch 0 Sekunden"}}) {
        EXPECT_EQ(CountdownText(c.Seconds, c.Moment), c.Text) << c.Seconds;
    }
}

} // namespace
