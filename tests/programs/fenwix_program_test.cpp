// The built program against the stand-in database and groupware server, each over TLS: contacts created, updated in
// place and created again after their deletion; nothing lost when a server drops the line or the program is ended
// in the middle of a pass; no connection to a server whose certificate is not trusted; one instance per user.

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/settings/settings_file.h"
#include "foundation/zel_systempassword.h"
#include "tests/programs/program_process.h"
#include "tests/programs/program_state.h"
#include "tests/support/peer_process.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kPassTime = std::chrono::minutes(3);

using Contact = test::StoredContact;
using test::CountOf;
using test::ReadWholeFile;

enum class Protocol { Rpcp, XmlRpc, JsonRpc };

class FenwixProgram : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "certs");
        certificates_ = test::MakeTestCertificates(dir_ / "certs");
        fs::create_directories(dir_ / "home");
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all);
        place_.DataDir = dir_ / "data" / "VOLANDRIX";
        place_.ProgramFile = FENWIX_PROGRAM;
        fs::create_directories(place_.DataDir);
        SetSystemPassword(kSystemPassword);
        std::ofstream(dir_ / "lsan.supp") << "leak:libdbus-1.so\n";
    }

    // The database with its German sample data and extra generated customers.
    void StartDatabase(int customers = 0, const std::vector<std::string>& faults = {},
                       const test::TestCertificates* certificates = nullptr) {
        const test::TestCertificates& certs = certificates != nullptr ? *certificates : certificates_;
        std::vector<std::string> arguments{"--data",      (dir_ / "db").string(),
                                           "--login",     "sa:" + kDatabasePassword,
                                           "--port",      "0",
                                           "--cert",      certs.CertFile.string(),
                                           "--key",       certs.KeyFile.string(),
                                           "--customers", std::to_string(customers)};
        arguments.insert(arguments.end(), faults.begin(), faults.end());
        database_ = std::make_unique<test::PeerProcess>("tds_peer.py", arguments);
    }

    void StartGroupware(Protocol protocol, const std::vector<std::string>& faults = {}) {
        protocol_ = protocol;
        std::vector<std::string> arguments{protocol == Protocol::Rpcp ? "--rpcps" : "--https",
                                           "0",
                                           "--cert",
                                           certificates_.CertFile.string(),
                                           "--key",
                                           certificates_.KeyFile.string(),
                                           "--user",
                                           "sync:" + kGroupwarePassword,
                                           "--state",
                                           StateFile().string()};
        arguments.insert(arguments.end(), faults.begin(), faults.end());
        groupware_ = std::make_unique<test::PeerProcess>("groupware_peer.py", arguments);
    }

    // Settings past the initial set-up, with both logins, activated at start; the deployment trusts the test's
    // certificate authority unless told otherwise.
    void WriteSettings(bool trustCertificates = true) {
        std::ofstream deployment(dir_ / "Deployment.ini");
        deployment << "[Deployment]\nSystemPassword=" << kSystemPassword << "\n";
        if (trustCertificates) deployment << "CaFile=" << certificates_.CaFile.string() << "\n";
        deployment.close();

        TSettings settings = test::ReadyToSynchronise(LoadSettings(place_).Settings, database_->Port("tds"),
                                                      kDatabasePassword, kGroupwarePassword);
        switch (protocol_) {
            case Protocol::Rpcp:
                settings.Connection.ProtocolKind = TProtocolKind::Rpcp;
                settings.Connection.Port = groupware_->Port("rpcps");
                break;
            case Protocol::XmlRpc:
                settings.Connection.ProtocolKind = TProtocolKind::XmlRpc;
                settings.Connection.Port = groupware_->Port("https");
                break;
            case Protocol::JsonRpc:
                settings.Connection.ProtocolKind = TProtocolKind::JsonRpc;
                settings.Connection.Port = groupware_->Port("https");
                break;
        }
        SaveSettings(settings, place_);
    }

    std::unique_ptr<test::ProgramProcess> StartFenwix() {
        ++starts_;
        auto environment = test::PrivateProgramEnvironment(dir_.path());
        environment["QT_QPA_PLATFORM"] = "offscreen";
        return std::make_unique<test::ProgramProcess>(FENWIX_PROGRAM, std::vector<std::string>{}, environment,
                                                      dir_ / "fenwix.out");
    }

    // Ends the program as the system asks it to, and expects an orderly end.
    static void EndFenwix(test::ProgramProcess& fenwix) {
        fenwix.Signal(SIGTERM);
        ASSERT_TRUE(fenwix.WaitForExit(60s));
        EXPECT_EQ(fenwix.ExitCode(), 0);
    }

    [[nodiscard]] std::string Log() const { return test::ProgramLog(place_.DataDir); }

    // How many passes have ended, either way, in every run so far.
    [[nodiscard]] std::size_t PassesEnded() const { return CountOf(Log(), "Next synchronization in"); }

    // A failed pass is reported after its end.
    bool WaitForFailure() {
        return test::WaitUntil([&] { return Log().find("Synchronization failed") != std::string::npos; }, kPassTime);
    }

    bool WaitForPasses(std::size_t count) {
        return test::WaitUntil([&] { return PassesEnded() >= count; }, kPassTime);
    }

    [[nodiscard]] fs::path StateFile() const { return dir_ / "groupware.json"; }

    [[nodiscard]] std::vector<Contact> ContactsNow() const { return test::StoredContactsNow(StateFile()); }

    bool WaitForContacts(std::size_t count) {
        return test::WaitUntil([&] { return ContactsNow().size() >= count; }, kPassTime);
    }

    // How often each contact (kind and ERP key) is on the server.
    [[nodiscard]] std::map<std::string, int> Copies() const {
        std::map<std::string, int> copies;
        for (const Contact& contact : ContactsNow()) ++copies[(contact.Customer ? "K" : "L") + contact.Key];
        return copies;
    }

    void RunSql(const std::string& sql) const { ASSERT_NO_THROW(static_cast<void>(test::RunSql(dir_ / "db", sql))); }

    // Two suppliers and six customers in the sample data.
    static constexpr std::size_t kSampleContacts = 8;
    inline static const std::string kSystemPassword = "TestSystemKey-1";
    inline static const std::string kDatabasePassword = "Erp-Secret-7";
    inline static const std::string kGroupwarePassword = "Gw-Secret-9";

    test::TempDir dir_;
    test::TestCertificates certificates_;
    TSettingsPlace place_;
    Protocol protocol_ = Protocol::Rpcp;
    std::unique_ptr<test::PeerProcess> database_;
    std::unique_ptr<test::PeerProcess> groupware_;
    int starts_ = 0;
};

class FenwixOverEachProtocol : public FenwixProgram, public ::testing::WithParamInterface<Protocol> {};

TEST_P(FenwixOverEachProtocol, CreatesUpdatesInPlaceAndCreatesAgainAfterADeletion) {
    StartDatabase();
    StartGroupware(GetParam());
    WriteSettings();
    auto fenwix = StartFenwix();
    ASSERT_TRUE(WaitForPasses(1)) << Log();
    ASSERT_EQ(ContactsNow().size(), kSampleContacts) << Log();
    for (const auto& [contact, copies] : Copies()) EXPECT_EQ(copies, 1) << contact;
    EndFenwix(*fenwix);

    std::int64_t changedId = 0;
    for (const Contact& contact : ContactsNow()) {
        if (contact.Customer && contact.Key == "2") changedId = contact.Id;
    }
    ASSERT_NE(changedId, 0);
    RunSql(R"(UPDATE "dbo"."tAdresse" SET "cName" = N'Neumann' WHERE "kKunde" = 2; )"
           R"(UPDATE "dbo"."tKunde" SET "cHRNr" = N'HRB 1' WHERE "kKunde" = 2)");
    fenwix = StartFenwix();
    ASSERT_TRUE(WaitForPasses(2)) << Log();
    EndFenwix(*fenwix);
    const std::vector<Contact> updated = ContactsNow();
    EXPECT_EQ(updated.size(), kSampleContacts);
    bool found = false;
    for (const Contact& contact : updated) {
        if (contact.Customer && contact.Key == "2") {
            found = true;
            EXPECT_EQ(contact.Id, changedId);
            EXPECT_EQ(contact.Lastname, "Neumann");
        }
    }
    EXPECT_TRUE(found);

    // The contact of customer 3 is deleted on the server; the next change of the customer brings it back.
    groupware_.reset();
    nlohmann::json state = nlohmann::json::parse(ReadWholeFile(StateFile()));
    std::int64_t deletedId = 0;
    auto& items = state["items"];
    for (auto it = items.begin(); it != items.end(); ++it) {
        bool customer3 = false;
        bool customer = false;
        for (const auto& field : it->value("UserFields", nlohmann::json::array())) {
            if (field.value("Name", "") == "KRVContactGroup") customer = true;
            if (field.value("Name", "") == "KRVContactKey" && field.value("Value", "") == "3") customer3 = true;
        }
        if (customer && customer3) {
            deletedId = it->value("ID", 0);
            items.erase(it);
            break;
        }
    }
    ASSERT_NE(deletedId, 0);
    std::ofstream(StateFile()) << state.dump();
    StartGroupware(GetParam());
    WriteSettings();
    RunSql(R"(UPDATE "dbo"."tKunde" SET "cHRNr" = N'HRB 3' WHERE "kKunde" = 3)");
    fenwix = StartFenwix();
    ASSERT_TRUE(WaitForPasses(3)) << Log();
    EndFenwix(*fenwix);
    const std::vector<Contact> recreated = ContactsNow();
    EXPECT_EQ(recreated.size(), kSampleContacts) << Log();
    for (const Contact& contact : recreated) {
        if (contact.Customer && contact.Key == "3") {
            EXPECT_NE(contact.Id, deletedId);
        }
    }
    for (const auto& [contact, copies] : Copies()) EXPECT_EQ(copies, 1) << contact;
    EXPECT_EQ(Log().find(kGroupwarePassword), std::string::npos);
    EXPECT_EQ(Log().find(kDatabasePassword), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Protocols, FenwixOverEachProtocol,
                         ::testing::Values(Protocol::Rpcp, Protocol::XmlRpc, Protocol::JsonRpc),
                         [](const ::testing::TestParamInfo<Protocol>& param) {
                             switch (param.param) {
                                 case Protocol::Rpcp: return std::string("Rpcp");
                                 case Protocol::XmlRpc: return std::string("XmlRpc");
                                 case Protocol::JsonRpc: return std::string("JsonRpc");
                             }
                             return std::string();
                         });

// Many contacts, so that the program can be interrupted while a pass runs.
constexpr int kGeneratedCustomers = 150;
constexpr std::size_t kAllContacts = 8 + kGeneratedCustomers;

struct Interruption {
    const char* Name;
    int Signal; // 0: a server drops the line instead
    std::vector<std::string> DatabaseFaults;
    std::vector<std::string> GroupwareFaults;
    int MostDoubled; // contacts that may be on the server twice
};

class FenwixInterrupted : public FenwixProgram, public ::testing::WithParamInterface<Interruption> {};

TEST_P(FenwixInterrupted, LosesNoContactAndResumesWithTheUnfinishedOne) {
    const Interruption& interruption = GetParam();
    StartDatabase(kGeneratedCustomers, interruption.DatabaseFaults);
    StartGroupware(Protocol::Rpcp, interruption.GroupwareFaults);
    WriteSettings();
    auto fenwix = StartFenwix();
    if (interruption.Signal != 0) {
        ASSERT_TRUE(WaitForContacts(20)) << Log();
        fenwix->Signal(interruption.Signal);
        ASSERT_TRUE(fenwix->WaitForExit(60s));
        if (interruption.Signal == SIGTERM) {
            EXPECT_EQ(fenwix->ExitCode(), 0);
            // The pass ends after its contact, then the synchronisation goes off, then the program ends.
            const std::string log = Log();
            const auto ends = log.find("The session ends");
            const auto off = log.find("Synchronization deactivated", ends);
            const auto finished = log.find("Synchronization finished", ends);
            ASSERT_NE(ends, std::string::npos) << log;
            EXPECT_LT(finished, off) << log;
            EXPECT_LT(off, log.find("KRV-Fenwix stopped", off)) << log;
            EXPECT_NE(log.find("KRV-Fenwix stopped", off), std::string::npos) << log;
        }
    } else {
        ASSERT_TRUE(WaitForFailure()) << Log();
        EndFenwix(*fenwix);
    }
    ASSERT_LT(ContactsNow().size(), kAllContacts) << "the interruption came too late";

    // The stand-ins answer every call from now on.
    database_.reset();
    groupware_.reset();
    StartDatabase(kGeneratedCustomers);
    StartGroupware(Protocol::Rpcp);
    WriteSettings();
    const std::size_t before = PassesEnded();
    fenwix = StartFenwix();
    ASSERT_TRUE(WaitForPasses(before + 1)) << Log();
    EndFenwix(*fenwix);

    const std::map<std::string, int> copies = Copies();
    EXPECT_EQ(copies.size(), kAllContacts) << Log();
    int doubled = 0;
    for (const auto& [contact, count] : copies) doubled += count - 1;
    EXPECT_LE(doubled, interruption.MostDoubled);
}

INSTANTIATE_TEST_SUITE_P(Interruptions, FenwixInterrupted,
                         ::testing::Values(Interruption{"Sigterm", SIGTERM, {}, {}, 0},
                                           Interruption{"Sigkill", SIGKILL, {}, {}, 0},
                                           Interruption{"GroupwareDrops", 0, {}, {"--drop", "*@40"}, 0},
                                           Interruption{"DatabaseDrops", 0, {"--drop", "*@30"}, {}, 0}),
                         [](const ::testing::TestParamInfo<Interruption>& param) {
                             return std::string(param.param.Name);
                         });

// A New whose answer never came, and the program ends before the next pass: the next start finds the item that the
// server made instead of making a second one.
struct UnansweredNew {
    const char* Name;
    std::vector<std::string> GroupwareFaults;
    int Signal; // 0: the program is ended once its pass has ended
};

class FenwixRestartedAfterAnUnansweredNew : public FenwixProgram,
                                            public ::testing::WithParamInterface<std::tuple<UnansweredNew, Protocol>> {
};

TEST_P(FenwixRestartedAfterAnUnansweredNew, FindsTheItemThatTheServerMadeAndDoublesNoContact) {
    const auto& [unanswered, protocol] = GetParam();
    StartDatabase();
    StartGroupware(protocol, unanswered.GroupwareFaults);
    WriteSettings();
    auto fenwix = StartFenwix();
    if (unanswered.Signal == 0) {
        ASSERT_TRUE(WaitForPasses(1)) << Log();
        EndFenwix(*fenwix);
    } else {
        // The server has made the third contact and holds its answer back.
        ASSERT_TRUE(WaitForContacts(3)) << Log();
        fenwix->Signal(unanswered.Signal);
        ASSERT_TRUE(fenwix->WaitForExit(60s));
        if (unanswered.Signal == SIGTERM) {
            EXPECT_EQ(fenwix->ExitCode(), 0);
        }
    }
    ASSERT_GE(Copies().size(), 3U) << Log();

    // Every customer changes, so that each one is exported again, the unanswered one too.
    groupware_.reset();
    StartGroupware(protocol);
    WriteSettings();
    RunSql(R"(UPDATE "dbo"."tKunde" SET "cHRNr" = N'HRB 9')");
    const std::size_t before = PassesEnded();
    fenwix = StartFenwix();
    ASSERT_TRUE(WaitForPasses(before + 1)) << Log();
    EndFenwix(*fenwix);

    const std::map<std::string, int> copies = Copies();
    EXPECT_EQ(copies.size(), kSampleContacts) << Log();
    for (const auto& [contact, count] : copies) EXPECT_EQ(count, 1) << contact;
    EXPECT_EQ(ReadWholeFile(place_.DataDir / "SyncState.log"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FenwixRestartedAfterAnUnansweredNew,
    ::testing::Combine(::testing::Values(
                           // A proxy's page over HTTP, a line broken after the server made the item over RPCP.
                           UnansweredNew{"ProxyPageOrDroppedLine", {"--proxy", "RpcItems.New@3"}, 0},
                           // The session ends while the server takes longer than the pass is given to finish.
                           UnansweredNew{"LogOffWhileTheServerTakesLong", {"--late", "RpcItems.New@3"}, SIGTERM},
                           UnansweredNew{"KilledRightAfterTheServerMadeIt", {"--late", "RpcItems.New@3"}, SIGKILL}),
                       ::testing::Values(Protocol::Rpcp, Protocol::XmlRpc, Protocol::JsonRpc)),
    [](const ::testing::TestParamInfo<std::tuple<UnansweredNew, Protocol>>& param) {
        const Protocol protocol = std::get<1>(param.param);
        return std::string(std::get<0>(param.param).Name) + (protocol == Protocol::Rpcp     ? "Rpcp"
                                                             : protocol == Protocol::XmlRpc ? "XmlRpc"
                                                                                            : "JsonRpc");
    });

TEST_F(FenwixProgram, AContactThatBreaksEveryPassIsPassedOverAlsoWhenEachPassHasAStartOfItsOwn) {
    StartDatabase();
    // The second customer's New loses its line every time: that ends the pass, as an outage would.
    StartGroupware(Protocol::Rpcp, {"--drop", "RpcItems.New~info@baeckerei-gross.de"});
    WriteSettings();
    for (std::size_t start = 1; start <= 4; ++start) {
        auto fenwix = StartFenwix();
        ASSERT_TRUE(WaitForPasses(start)) << Log();
        EndFenwix(*fenwix);
    }
    // Three passes end at it; the fourth begins behind it.
    const std::map<std::string, int> copies = Copies();
    EXPECT_EQ(copies.size(), kSampleContacts - 1) << Log();
    for (const auto& [contact, count] : copies) EXPECT_EQ(count, 1) << contact;
    EXPECT_EQ(CountOf(Log(), "passes in a row with this error and is passed over"), 1U) << Log();
}

// Pairs of customers that the ERP does not have, so that the customers' key map is larger than the file size that a
// test allows; it can then be read but neither appended to nor replaced, as on a full disk.
std::uintmax_t FillKeyMap(const fs::path& file, int pairs) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    for (int i = 0; i < pairs; ++i) {
        char line[40];
        std::snprintf(line, sizeof line, "%08X:%08X:%016X\r\n", 0x100000 + i, 0x200000 + i, 0);
        out << line;
    }
    out.close();
    return fs::file_size(file);
}

TEST_F(FenwixProgram, AFullDiskMakesNoContactTwiceAcrossStarts) {
    StartDatabase();
    StartGroupware(Protocol::Rpcp);
    WriteSettings();
    const std::uintmax_t mapSize = FillKeyMap(place_.DataDir / "CustomerSync.log", 30000);
    {
        const test::FileSizeLimit full(mapSize - 1);
        for (std::size_t start = 1; start <= 4; ++start) {
            auto fenwix = StartFenwix();
            ASSERT_TRUE(WaitForPasses(start)) << Log();
            EndFenwix(*fenwix);
        }
    }
    EXPECT_NE(Log().find("Cannot write the key map"), std::string::npos) << Log();
    for (const auto& [contact, count] : Copies()) EXPECT_EQ(count, 1) << contact;

    // With room again, the pairs are written and the records go.
    auto fenwix = StartFenwix();
    ASSERT_TRUE(WaitForPasses(5)) << Log();
    EndFenwix(*fenwix);
    std::map<std::string, int> copies = Copies();
    EXPECT_EQ(copies.size(), kSampleContacts) << Log();
    for (const auto& [contact, count] : copies) EXPECT_EQ(count, 1) << contact;
    EXPECT_EQ(ReadWholeFile(place_.DataDir / "SyncState.log"), "");
}

TEST_F(FenwixProgram, APassWithNothingToDoSucceedsOnAFullDisk) {
    StartDatabase();
    StartGroupware(Protocol::Rpcp);
    WriteSettings();
    const std::uintmax_t mapSize = FillKeyMap(place_.DataDir / "CustomerSync.log", 30000);
    auto fenwix = StartFenwix();
    ASSERT_TRUE(WaitForPasses(1)) << Log();
    EndFenwix(*fenwix);
    ASSERT_EQ(Copies().size(), kSampleContacts) << Log();

    // Nothing changed since: the pass writes neither map, and the full disk does not fail it.
    {
        const test::FileSizeLimit full(mapSize);
        fenwix = StartFenwix();
        ASSERT_TRUE(WaitForPasses(2)) << Log();
        EndFenwix(*fenwix);
    }
    EXPECT_EQ(CountOf(Log(), "Synchronization failed"), 0U) << Log();
    EXPECT_EQ(Copies().size(), kSampleContacts);
}

TEST_F(FenwixProgram, ANextPassRemovesWhatAReplaceCutShortByAKillLeftInTheDataFolder) {
    StartDatabase();
    StartGroupware(Protocol::Rpcp);
    WriteSettings();
    // What a kill between writing the new map and renaming it leaves; a file of the administrator's stays.
    const fs::path leftovers[] = {place_.DataDir / ".SupplierSync.log.123456789.tmp",
                                  place_.DataDir / ".CustomerSync.log.42.tmp", place_.DataDir / ".SyncState.log.7.tmp"};
    for (const fs::path& leftover : leftovers) std::ofstream(leftover) << "00000001:00000002:0000000000000000\r\n";
    std::ofstream(place_.DataDir / ".SupplierSync.log.old.tmp") << "kept";
    auto fenwix = StartFenwix();
    ASSERT_TRUE(WaitForPasses(1)) << Log();
    EndFenwix(*fenwix);
    for (const fs::path& leftover : leftovers) EXPECT_FALSE(fs::exists(leftover)) << leftover;
    EXPECT_TRUE(fs::exists(place_.DataDir / ".SupplierSync.log.old.tmp"));
}

TEST_F(FenwixProgram, RefusesAGroupwareServerWhoseCertificateIsNotTrusted) {
    StartDatabase();
    StartGroupware(Protocol::Rpcp);
    WriteSettings(false);
    auto fenwix = StartFenwix();
    ASSERT_TRUE(WaitForFailure()) << Log();
    EndFenwix(*fenwix);
    EXPECT_TRUE(ContactsNow().empty());
}

TEST_F(FenwixProgram, RefusesADatabaseWhoseCertificateIsNotTrusted) {
    fs::create_directories(dir_ / "other");
    const test::TestCertificates other = test::MakeTestCertificates(dir_ / "other");
    StartDatabase(0, {}, &other);
    StartGroupware(Protocol::Rpcp);
    WriteSettings();
    auto fenwix = StartFenwix();
    ASSERT_TRUE(WaitForFailure()) << Log();
    EndFenwix(*fenwix);
    EXPECT_TRUE(ContactsNow().empty());
}

TEST_F(FenwixProgram, ASecondStartEndsSilently) {
    StartDatabase();
    StartGroupware(Protocol::Rpcp);
    WriteSettings();
    auto first = StartFenwix();
    ASSERT_TRUE(WaitForPasses(1)) << Log();

    const fs::path secondOutput = dir_ / "second.out";
    test::ProgramProcess second(FENWIX_PROGRAM, {},
                                {{"XDG_DATA_HOME", (dir_ / "data").string()},
                                 {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                                 {"XDG_CACHE_HOME", (dir_ / "cache").string()},
                                 {"XDG_STATE_HOME", (dir_ / "state").string()},
                                 {"HOME", (dir_ / "home").string()},
                                 {"XDG_RUNTIME_DIR", (dir_ / "run").string()},
                                 {"FENWIX_DEPLOYMENT", (dir_ / "Deployment.ini").string()},
                                 {"QT_QPA_PLATFORM", "offscreen"}},
                                secondOutput);
    ASSERT_TRUE(second.WaitForExit(30s));
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_EQ(ReadWholeFile(secondOutput), "");
    EXPECT_EQ(CountOf(Log(), "KRV-Fenwix started"), 1U);
    EXPECT_TRUE(first->Running());
    EndFenwix(*first);
}

} // namespace
