// The updater against the maker's stand-in (and, for the server's version, the groupware stand-in): which release is
// offered, and that nothing downloaded runs unless it came whole over verified HTTPS, from a private folder, and with
// a valid signature when the deployment names a key.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/update/zel_update.h"
#include "foundation/zel_logfile.h"
#include "rpc/zel_rpcpclient.h"
#include "tests/app/update/update_fixture.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using test::Message;
using updatetest::ReadText;
using updatetest::WriteText;

constexpr const char* kSetupPath = "/files/volandrix/fenwix/FenwixSetup_1_0_5_0.exe";

TEST(CompareVersions, ComparesPartsAsNumbersAndFewerPartsAsLower) {
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"1.2", "1.2.0", -1},
        {"1.2.0", "1.2", 1},
        {"1.10", "1.9", 1},
        {"1.0.5.0", "1.0.5.0", 0},
        {"2", "10", -1},
        {"1.x", "1.0", 0},
        {"", "0", 0},
        {"", "0.0", -1},
        {"1..2", "1.0.2", 0},
        {"8.0.100", "5.0", 1},
        {"1.-1", "1.0", -1},
        {"99999999999999999999", "0", 0},
        {"1.0.4.0", "1.0.5.0", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, CompareVersions(c.a, c.b)) << c.a << " vs " << c.b;

    EXPECT_EQ("5.3.1.1234", ServerVersionForCompare("5.3.1 build 1234"));
    EXPECT_EQ("5.3.1.1234", ServerVersionForCompare("5.3.1 BUILD 1234"));
    EXPECT_EQ("8.0", ServerVersionForCompare("8.0"));
}

TEST(SelectRelease, TakesTheLastFittingReleaseWithAPlainVersion) {
    const std::string list =
        R"({"releases": [{"version": "1.0.5.0", "minServerVersion": "5.0"},
                         {"version": "1.0.6.0", "minServerVersion": "6.0"}]})";
    EXPECT_EQ("1.0.5.0", SelectRelease(list, "1.0.4.0", "5.3.1.100"));
    EXPECT_EQ("1.0.6.0", SelectRelease(list, "1.0.4.0", "6.1"));
    EXPECT_EQ(std::nullopt, SelectRelease(list, "1.0.7.0", "6.1"));
    EXPECT_EQ(std::nullopt, SelectRelease(list, "1.0.4.0", "4.9"));

    const std::string reversed =
        R"({"releases": [{"version": "1.0.6.0", "minServerVersion": "6.0"},
                         {"version": "1.0.5.0", "minServerVersion": "5.0"}]})";
    EXPECT_EQ("1.0.5.0", SelectRelease(reversed, "1.0.4.0", "6.1"));

    // A version goes into the setup program's address: anything but digits and dots is passed over.
    for (const char* version : {"1.0.9/../../evil", "1.0.9?x=1", "1.0.9 ", "1..9", ".9", "9.", "1.0.9#", ""}) {
        const std::string hostile = std::string(R"({"releases": [{"version": "1.0.5.0"}, {"version": ")") + version +
                                    R"(", "minServerVersion": "1.0"}]})";
        EXPECT_EQ("1.0.5.0", SelectRelease(hostile, "1.0.4.0", "8.0")) << version;
    }
    // No minimum fits every server; a member that is no object is passed over.
    EXPECT_EQ("2.0", SelectRelease(R"({"releases": [{"version": "2.0"}, 7]})", "1.0", "0"));

    for (const char* broken : {R"({"releases": {"version": "2.0"}})", R"({"other": []})", R"([1, 2])", "{", ""})
        EXPECT_THROW(SelectRelease(broken, "1.0", "8.0"), std::exception) << broken;
}

class Updater : public testing::Test, public updatetest::MakerHost {
protected:
    // A setup program that notes its arguments and its folder, prints text and ends with code.
    void ServeSetup(const std::string& body = "exit 0\n") {
        WriteText(Files / "FenwixSetup_1_0_5_0.exe",
                  "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > '" + SetupRun().string() + "'\n" + body);
    }
    // A restarter that only notes that it ran.
    void PlaceRestarter() {
        WriteText(ProgramDir / "FenwixRestart", "#!/bin/sh\ntouch '" + Restarted().string() + "'\n", true);
    }
    [[nodiscard]] fs::path SetupRun() const { return dir_ / "setup-ran"; }
    [[nodiscard]] std::string Logged() const {
        return fs::exists(log_.Directory()) ? ReadText(log_.Directory() / fs::path(log_.FileName()).filename()) : "";
    }
    // Waits until the stand-in has been asked for path.
    [[nodiscard]] bool Asked(const std::string& path) const {
        return test::WaitUntil([&] { return Requests().find("GET " + path + "\n") != std::string::npos; });
    }

    TZelLogFile log_;
    void SetUp() override {
        log_.SetDirectory(dir_ / "updater-logs");
        log_.SetMinLevel(llMessage);
        log_.SetActive(true);
    }
    [[nodiscard]] fs::path Restarted() const { return dir_ / "restarted"; }

    // Installs and expects the failure, after which neither the setup program nor the restarter may be left behind
    // or have started.
    std::string FailingInstall(const TZelUpdateOptions& options, bool setupRuns = false) {
        TZelUpdater updater(options, nullptr);
        std::string error = Message([&] { updater.InstallUpdate("1.0.5.0"); });
        EXPECT_FALSE(fs::exists(updater.SetupFile())) << error;
        EXPECT_EQ(setupRuns, fs::exists(SetupRun())) << error;
        EXPECT_FALSE(fs::exists(Restarted())) << error;
        return error;
    }
};

TEST_F(Updater, OffersTheReleaseThatFitsTheGroupwareServer) {
    // The stand-in's server says "8.0 build 100".
    test::PeerProcess groupware("groupware_peer.py", {"--rpcp", "0"});
    TZelRpcpClient client;
    client.Host = "127.0.0.1";
    client.Port = static_cast<std::uint16_t>(groupware.Port("rpcp"));
    client.UseCredentials = true;
    client.UserName = "0123456789ABCDEF0123456789ABCDEF-admin";
    client.Password = "admin";

    WriteText(Files / "versions.json", R"({"releases": [{"version": "1.0.5.0", "minServerVersion": "8.0.100"},
                                                         {"version": "1.0.6.0", "minServerVersion": "8.0.101"}]})");
    Start();
    EXPECT_EQ("1.0.5.0", TZelUpdater(Options(), nullptr).CheckForUpdate(client));

    // Without a maker's host the server is still asked, so that a connection test tests the connection.
    TZelUpdateOptions none = Options();
    none.MakerHost.clear();
    EXPECT_EQ(std::nullopt, TZelUpdater(none, nullptr).CheckForUpdate(client));
    client.Password = "wrong";
    EXPECT_NE(std::string::npos, Message([&] {
                                     TZelUpdater(none, nullptr).CheckForUpdate(client);
                                 }).find("Cannot get and validate application update information: "));
    const std::string requests = Requests();
    EXPECT_EQ(1, std::count(requests.begin(), requests.end(), '\n')) << requests;
}

TEST_F(Updater, ABrokenOrUnreachableReleaseListFailsWithItsCause) {
    WriteText(Files / "versions.json", R"({"releases": "soon"})");
    Start({"--fail", "/files/volandrix/fenwix/versions.json=503", "--redirect",
           "/files/volandrix/fenwix/moved.json=/files/volandrix/fenwix/versions.json"});
    const std::string prefix = "Cannot get and validate application update information: ";
    TZelUpdater updater(Options(), nullptr);
    EXPECT_EQ(prefix + "HTTP/1.1 503 Service Unavailable", Message([&] { updater.CheckForUpdate("8.0"); }));

    // A certificate that the CA file does not vouch for.
    TZelUpdateOptions untrusted = Options();
    untrusted.CaFile.clear();
    const std::string tls = Message([&] { TZelUpdater(untrusted, nullptr).CheckForUpdate("8.0"); });
    EXPECT_EQ(0U, tls.find(prefix + "The TLS connection")) << tls;

    TZelUpdateOptions closed = Options();
    closed.MakerHost = "127.0.0.1:" + std::to_string(test::FreePort());
    EXPECT_EQ(0U, Message([&] { TZelUpdater(closed, nullptr).CheckForUpdate("8.0"); }).find(prefix));
}

TEST_F(Updater, ReadsTheListThroughAnHttpsRedirectAndLogsAFailure) {
    WriteText(Files / "moved.json", R"({"releases": [{"version": "1.0.5.0"}]})");
    WriteText(Files / "broken.json", R"({"releases": [)");
    Start({"--redirect", "/files/volandrix/fenwix/versions.json=/files/volandrix/fenwix/moved.json"});
    EXPECT_EQ("1.0.5.0", TZelUpdater(Options(), nullptr).CheckForUpdate("8.0"));

    fs::rename(Files / "broken.json", Files / "moved.json");
    TZelLogFile log;
    log.SetDirectory(dir_ / "Logs");
    log.SetMinLevel(llMessage);
    log.SetActive(true);
    const std::string error = Message([&] { TZelUpdater(Options(), &log).CheckForUpdate("8.0"); });
    EXPECT_EQ(0U, error.find("Cannot get and validate application update information: ")) << error;
    const std::string logged = ReadText(log.Directory() / fs::path(log.FileName()).filename());
    EXPECT_NE(std::string::npos, logged.find("Checking for application update..."));
    EXPECT_NE(std::string::npos, logged.find("Error getting and validating application update information: "));
}

TEST_F(Updater, InstallsFromThePrivateFolderAndStartsTheRestarter) {
    ServeSetup("echo installed\nexit 0\n");
    PlaceRestarter();
    Start();
    TZelUpdater updater(Options(), nullptr);
    EXPECT_EQ("https://" + Host() + kSetupPath, updater.SetupUrl("1.0.5.0"));
    updater.InstallUpdate("1.0.5.0");

    // Run directly in the temporary folder, with the installation's arguments.
    EXPECT_EQ(TempDir.string() + "\n-nostartstop\n-installdir\n" + (ProgramDir / "").string() + "\n",
              ReadText(SetupRun()));
    ASSERT_TRUE(test::WaitUntil([&] { return fs::exists(Restarted()); }));
    // The setup program stays after a successful run; no signature was asked for without a key.
    EXPECT_TRUE(fs::exists(TempDir / "FenwixSetup.exe"));
    EXPECT_EQ(std::string("GET ") + kSetupPath + "\n", Requests());
}

TEST_F(Updater, ASetupThatFailsIsReportedWithItsExitCodeOrItsTimeLimit) {
    PlaceRestarter();
    Start();
    ServeSetup("exit 1\n");
    EXPECT_EQ("Error during application update process, exit code: 1", FailingInstall(Options(), true));

    fs::remove(SetupRun());
    ServeSetup("printf '  \\r\\n Kein Platz\\n mehr \\n\\n'\nexit 3\n");
    EXPECT_EQ("Error during application update process, exit code: 3\r\nKein Platz\n mehr",
              FailingInstall(Options(), true));

    fs::remove(SetupRun());
    ServeSetup("echo waiting\nexec sleep 60\n");
    TZelUpdateOptions quick = Options();
    quick.SetupTimeoutSeconds = 1;
    EXPECT_EQ(
        "Error during application update process: the setup program was still running after 1 seconds and "
        "has been ended\r\nwaiting",
        FailingInstall(quick, true));

    // Without a restarter the update cannot finish.
    fs::remove(SetupRun());
    fs::remove(ProgramDir / "FenwixRestart");
    ServeSetup();
    EXPECT_EQ(0U, FailingInstall(Options(), true).find("Restarting the application failed: "));
}

TEST_F(Updater, RunsNothingThatDidNotArriveWholeOverVerifiedHttps) {
    ServeSetup();
    PlaceRestarter();
    WriteText(Files / "Other.exe", ReadText(Files / "FenwixSetup_1_0_5_0.exe"));
    const std::string other = "/files/volandrix/fenwix/Other.exe";
    Start({"--short", kSetupPath});
    const auto prefix = [&] { return "Error downloading file from \"https://" + Host() + kSetupPath + "\"! "; };
    EXPECT_EQ(0U, FailingInstall(Options()).find(prefix()));

    Start({"--redirect-http", std::string(kSetupPath) + "=" + other});
    EXPECT_EQ(0U, FailingInstall(Options()).find(prefix()));

    Start({"--fail", std::string(kSetupPath) + "=404"});
    EXPECT_EQ(prefix() + "Error: HTTP/1.1 404 Not Found", FailingInstall(Options()));

    Start({"--hang", kSetupPath});
    TZelUpdateOptions silent = Options();
    silent.ReadTimeout = std::chrono::milliseconds(300);
    EXPECT_EQ(0U, FailingInstall(silent).find(prefix()));

    // An HTTPS redirect is followed.
    Start({"--redirect", std::string(kSetupPath) + "=" + other});
    TZelUpdater(Options(), nullptr).InstallUpdate("1.0.5.0");
    EXPECT_TRUE(fs::exists(SetupRun()));
}

TEST_F(Updater, RefusesAFolderThatOthersCanWriteAndAVersionThatIsNoVersion) {
    ServeSetup();
    PlaceRestarter();
    Start();
    fs::permissions(TempDir, fs::perms::all, fs::perm_options::replace);
    EXPECT_EQ(0U, FailingInstall(Options()).find("The setup program is not downloaded: other users can write"));
    fs::permissions(TempDir, fs::perms::owner_all, fs::perm_options::replace);

    EXPECT_EQ("\"1.0/../../x\" is no version of the program.",
              Message([&] { TZelUpdater(Options(), nullptr).InstallUpdate("1.0/../../x"); }));
    TZelUpdateOptions none = Options();
    none.MakerHost.clear();
    EXPECT_EQ("No host to download the update from is configured.",
              Message([&] { TZelUpdater(none, nullptr).InstallUpdate("1.0.5.0"); }));
    EXPECT_EQ("", Requests());
}

TEST_F(Updater, WithAKeyRunsOnlyASetupProgramWithAValidSignature) {
    ServeSetup();
    PlaceRestarter();
    Start();
    TZelUpdateOptions options = Options();
    options.UpdatePublicKey = MakeKey();
    const fs::path setup = Files / "FenwixSetup_1_0_5_0.exe";

    TZelLogFile log;
    log.SetDirectory(dir_ / "Logs");
    log.SetMinLevel(llMessage);
    log.SetActive(true);
    const auto failing = [&] {
        TZelUpdater updater(options, &log);
        std::string error = Message([&] { updater.InstallUpdate("1.0.5.0"); });
        EXPECT_FALSE(fs::exists(updater.SetupFile())) << error;
        EXPECT_FALSE(fs::exists(SetupRun())) << error;
        return error;
    };

    // No signature at all.
    EXPECT_EQ(0U, failing().find("Cannot get the signature"));
    // The signature of other content.
    WriteText(dir_ / "other", "something else");
    Sign(dir_ / "other");
    fs::copy_file(dir_ / "other.sig", Files / "FenwixSetup_1_0_5_0.exe.sig");
    const std::string wrong = failing();
    EXPECT_NE(std::string::npos, wrong.find("does not carry a valid signature")) << wrong;
    // A signature cut short.
    WriteText(Files / "FenwixSetup_1_0_5_0.exe.sig", ReadText(dir_ / "other.sig").substr(0, 63));
    EXPECT_NE(std::string::npos, failing().find("does not carry a valid signature"));
    EXPECT_NE(std::string::npos, ReadText(log.Directory() / fs::path(log.FileName()).filename()).find("deleted unrun"));

    fs::remove(Files / "FenwixSetup_1_0_5_0.exe.sig");
    Sign(setup);
    TZelUpdater(options, &log).InstallUpdate("1.0.5.0");
    EXPECT_TRUE(fs::exists(SetupRun()));
    EXPECT_NE(std::string::npos, Requests().find(std::string("GET ") + kSetupPath + ".sig\n"));
}

// A program folder or a temporary folder (the profile's) that Windows-1252 cannot name reaches the setup program
// and the restarter whole.
TEST_F(Updater, InstallsIntoFoldersThatWindows1252CannotName) {
    const fs::path programDir = dir_ / "program folder \xC5\x82";
    const fs::path tempDir = dir_ / "Micha\xC5\x82" / "tmp";
    fs::create_directories(programDir);
    fs::create_directories(tempDir);
    fs::permissions(tempDir, fs::perms::owner_all, fs::perm_options::replace);
    ServeSetup();
    WriteText(programDir / "FenwixRestart", "#!/bin/sh\ntouch '" + Restarted().string() + "'\n", true);
    Start();
    TZelUpdateOptions options = Options();
    options.ProgramDir = programDir;
    options.TempDir = tempDir;
    TZelUpdater(options, &log_).InstallUpdate("1.0.5.0");

    EXPECT_EQ(tempDir.string() + "\n-nostartstop\n-installdir\n" + (programDir / "").string() + "\n",
              ReadText(SetupRun()));
    ASSERT_TRUE(test::WaitUntil([&] { return fs::exists(Restarted()); })) << Logged();
    EXPECT_NE(std::string::npos, Logged().find("Successfully restarted application."));
}

TEST_F(Updater, LogsACheckOnlyWhereThereIsAHostToAsk) {
    Start();
    TZelUpdateOptions none = Options();
    none.MakerHost.clear();
    EXPECT_EQ(std::nullopt, TZelUpdater(none, &log_).CheckForUpdate("8.0"));
    EXPECT_EQ(std::string::npos, Logged().find("Checking for application update...")) << Logged();
}

// The pass's updater is aborted from another thread when synchronisation is switched off or the session ends: a
// check or a download that waits on a silent host ends at once, not at its time-out.
TEST_F(Updater, AnAbortEndsACheckOrADownloadThatWaitsOnTheHost) {
    ServeSetup();
    PlaceRestarter();
    WriteText(Files / "versions.json", R"({"releases": [{"version": "1.0.5.0"}]})");
    for (const std::string& path : {std::string("/files/volandrix/fenwix/versions.json"), std::string(kSetupPath)}) {
        SCOPED_TRACE(path);
        Start({"--hang", path});
        TZelUpdateOptions options = Options();
        options.ReadTimeout = std::chrono::minutes(4); // only the abort can end a request in this test's time
        TZelUpdater updater(options, &log_);
        auto error = std::async(std::launch::async, [&] {
            return Message([&] {
                if (updater.CheckForUpdate("8.0")) updater.InstallUpdate("1.0.5.0");
            });
        });
        ASSERT_TRUE(Asked(path));
        updater.Abort();
        EXPECT_NE(std::string::npos, error.get().find("The connection was aborted.")) << Logged();
        EXPECT_FALSE(fs::exists(updater.SetupFile()));
        EXPECT_FALSE(fs::exists(SetupRun()));
        EXPECT_FALSE(fs::exists(Restarted()));
    }
    // What the user broke off is noted as such, not as a failure of the maker's host.
    EXPECT_NE(std::string::npos, Logged().find("The update check was cancelled."));
    EXPECT_EQ(std::string::npos, Logged().find("Error getting and validating")) << Logged();
}

// A setup program that has started is not broken off half way: the updater stops waiting for it and starts no
// restarter, and the setup program runs to its end, output and all.
TEST_F(Updater, AnAbortLeavesARunningSetupProgramToFinish) {
    const fs::path release = dir_ / "release";
    const fs::path finished = dir_ / "finished";
    ServeSetup("while [ ! -e '" + release.string() +
               "' ]; do sleep 0.05; done\nhead -c 300000 /dev/zero | tr '\\0' x\n" + "touch '" + finished.string() +
               "'\nexit 0\n");
    PlaceRestarter();
    Start();
    TZelUpdater updater(Options(), &log_);
    auto error = std::async(std::launch::async, [&] { return Message([&] { updater.InstallUpdate("1.0.5.0"); }); });
    ASSERT_TRUE(test::WaitUntil([&] { return fs::exists(SetupRun()); }));
    updater.Abort();
    EXPECT_EQ(0U, error.get().find("The update was cancelled while the setup program ran")) << Logged();
    EXPECT_NE(std::string::npos, Logged().find("The update was cancelled while the setup program ran"));

    std::ofstream(release).close();
    EXPECT_TRUE(test::WaitUntil([&] { return fs::exists(finished); }));
    EXPECT_FALSE(fs::exists(Restarted()));
    EXPECT_EQ(std::string::npos, Logged().find("Successfully updated application."));
}

TEST_F(Updater, ACancelledJobEndsWhileTheHostIsSilent) {
    ServeSetup();
    PlaceRestarter();
    Start({"--hang", kSetupPath});
    TZelJobState progress;
    TZelUpdateOptions options = Options();
    options.ReadTimeout = std::chrono::minutes(10); // only the cancel can end the download
    TZelUpdater updater(options, nullptr, &progress);
    // Cancelled from another thread while the host is silent, as the cancel button does.
    const std::jthread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        progress.Cancel();
    });
    EXPECT_NE(std::string::npos,
              Message([&] { updater.UpdateApplicationExecute("1.0.5.0"); }).find("The connection was aborted."));
    EXPECT_EQ(50, progress.GetPosition());
    EXPECT_FALSE(fs::exists(updater.SetupFile()));
    EXPECT_FALSE(fs::exists(SetupRun()));
}

} // namespace
