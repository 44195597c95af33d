// The cost of a synchronisation pass beyond the work that it asks of its peers. The pass runs as the program runs it,
// against the database and groupware stand-ins, with the statements and calls that it makes recorded; a bare client
// then replays those statements through db-lib and those encoded requests through the same transport, against fresh
// stand-ins with the same data. Both sides wait on the same Python stand-ins, so the ratio shows the program's own
// overhead on top of them.
//
//     pass_bench compare CUSTOMERS PROTOCOL...   the pass against the bare client; PROTOCOL is rpcp, xmlrpc or jsonrpc
//     pass_bench scale SMALL LARGE               time per contact of a first pass at both sizes, and the peak memory
//     pass_bench passes FEW MANY                 memory, threads and open files after FEW and after MANY passes
//     pass_bench program CUSTOMERS FENWIX        the whole program's peak memory in its first pass
//
// Every line of output is "name value", for scripts/bench to put into its table.

#include <sybdb.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/erp/erp_settings.h"
#include "app/erp/erp_statement.h"
#include "app/settings/settings.h"
#include "app/settings/settings_file.h"
#include "app/sync/zel_sync.h"
#include "app/sync/zel_syncerp.h"
#include "app/sync/zel_synclog.h"
#include "app/sync/zel_syncstatefile.h"
#include "foundation/ansi.h"
#include "foundation/zel_systempassword.h"
#include "foundation/zel_utils.h"
#include "jobbase/zel_jobprogress.h"
#include "platform/process.h"
#include "rpc/zel_jsonclient.h"
#include "rpc/zel_rpcerror.h"
#include "rpc/zel_rpcpclient.h"
#include "rpc/zel_xmlrpcclient.h"
#include "tests/programs/program_process.h"
#include "tests/support/peer_process.h"
#include "tests/support/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kDbUser = "fenwix";
constexpr const char* kDbPassword = "Ge-heim;7#";
constexpr const char* kGroupwareLogin = "0123456789ABCDEF0123456789ABCDEF-admin";
constexpr const char* kGroupwarePassword = "admin";
// The TDS type of Unicode text up to 4,000 characters, which db-lib's header does not name.
constexpr int kNVarChar = 231;

struct Statement {
    std::string Sql;
    TErpParams Params;
};
struct Call {
    std::string Method;
    std::string Request;
};
using Event = std::variant<Statement, Call>;

// Time spent waiting on each stand-in, to tell where a difference between the two sides lies.
struct Waits {
    double Sql = 0;
    double Rpc = 0;
};

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The database stand-in with its own certificates; its data folder is made once per size and kept for every run.
class Database {
public:
    Database(const std::filesystem::path& folder, int customers) : folder_(folder) {
        std::filesystem::create_directories(folder / "certs");
        certs_ = test::MakeTestCertificates(folder / "certs");
        // Generating many customers takes the stand-in longer than it may take to become ready, so the data is
        // made first, by its one-statement form, which waits for nobody.
        platform::ProcessStart make;
        make.Arguments = {"python3",     (test::PeersDir() / "tds_peer.py").string(),
                          "--data",      (folder / "db").string(),
                          "--customers", std::to_string(customers),
                          "--sql",       "SELECT 1"};
        make.CaptureOutput = true;
        platform::ChildProcess maker(make);
        std::string ignored;
        while (!maker.WaitFor(std::chrono::milliseconds(100))) maker.ReadAvailable(ignored);
        peer_ = std::make_unique<test::PeerProcess>(
            "tds_peer.py", std::vector<std::string>{"--data", (folder / "db").string(), "--login",
                                                    std::string(kDbUser) + ":" + kDbPassword, "--cert",
                                                    certs_.CertFile.string(), "--key", certs_.KeyFile.string(),
                                                    "--port", "0", "--customers", std::to_string(customers)});
    }
    [[nodiscard]] int Port() const { return peer_->Port("tds"); }
    [[nodiscard]] const std::filesystem::path& Ca() const { return certs_.CaFile; }
    [[nodiscard]] const test::TestCertificates& Certificates() const { return certs_; }
    [[nodiscard]] TDatabaseSettings Settings() const {
        TDatabaseSettings settings;
        settings.Host = "localhost";
        settings.Port = Port();
        settings.Username = kDbUser;
        settings.Password = kDbPassword;
        return settings;
    }

private:
    std::filesystem::path folder_;
    test::TestCertificates certs_;
    std::unique_ptr<test::PeerProcess> peer_;
};

// A fresh groupware stand-in over TLS: its state lives in memory only, so that it does not write itself out after
// every change, which would make its own time grow with the square of the contacts.
class Groupware {
public:
    Groupware(const test::TestCertificates& certs, TZelRpcProtocolKind kind) {
        const bool http = kind != pkRpcp;
        peer_ = std::make_unique<test::PeerProcess>(
            "groupware_peer.py", std::vector<std::string>{http ? "--https" : "--rpcps", "0", "--cert",
                                                          certs.CertFile.string(), "--key", certs.KeyFile.string()});
        port_ = peer_->Port(http ? "https" : "rpcps");
    }
    template <class Client>
    void Configure(Client& client, const std::filesystem::path& ca, const std::filesystem::path& transfer) const {
        client.Host = "localhost";
        client.Port = static_cast<std::uint16_t>(port_);
        client.UseTls = true;
        client.CaFile = ca;
        client.UseCredentials = true;
        client.UserName = kGroupwareLogin;
        client.Password = kGroupwarePassword;
        client.KeepAlive = true;
        client.ReadTimeout = 120000;
        client.ConnectTimeout = 30000;
        client.DataDirectory = transfer;
    }

private:
    std::unique_ptr<test::PeerProcess> peer_;
    int port_ = 0;
};

// The transport as the program uses it, noting each encoded request on its way.
template <class Base>
class RecordingClient final : public Base {
public:
    RecordingClient(std::vector<Event>* events, Waits* waits) : events_(events), waits_(waits) {}
    void Call(const std::string& methodName, const std::string& request, std::string& response) override {
        if (events_ != nullptr) events_->emplace_back(::Call{methodName, request});
        const auto start = Clock::now();
        try {
            Base::Call(methodName, request, response);
        } catch (...) {
            if (waits_ != nullptr) waits_->Rpc += Since(start);
            throw;
        }
        if (waits_ != nullptr) waits_->Rpc += Since(start);
    }

private:
    std::vector<Event>* events_;
    Waits* waits_;
};

std::unique_ptr<TZelRpcClient> MakeClient(TZelRpcProtocolKind kind, std::vector<Event>* events,
                                          Waits* waits = nullptr) {
    switch (kind) {
        case pkRpcp: return std::make_unique<RecordingClient<TZelRpcpClient>>(events, waits);
        case pkXmlRpc: return std::make_unique<RecordingClient<TZelXmlRpcClient>>(events, waits);
        case pkJsonRpc: return std::make_unique<RecordingClient<TZelJsonClient>>(events, waits);
    }
    throw std::invalid_argument("protocol");
}

class RecordingQuery final : public TZelSyncQuery {
public:
    RecordingQuery(std::unique_ptr<TZelSyncQuery> inner, std::vector<Event>* events, Waits* waits)
        : inner_(std::move(inner)), events_(events), waits_(waits) {}
    void Open(const std::string& sql, const TErpParams& params) override {
        if (events_ != nullptr) events_->emplace_back(Statement{sql, params});
        const auto start = Clock::now();
        inner_->Open(sql, params);
        if (waits_ != nullptr) waits_->Sql += Since(start);
    }
    [[nodiscard]] std::int32_t RowCount() const override { return inner_->RowCount(); }
    [[nodiscard]] bool Eof() const override { return inner_->Eof(); }
    void Next() override { inner_->Next(); }
    [[nodiscard]] std::string AsString(std::string_view column) const override { return inner_->AsString(column); }
    [[nodiscard]] std::int64_t AsInteger(std::string_view column) const override { return inner_->AsInteger(column); }
    [[nodiscard]] std::string AsBytes(std::string_view column) const override { return inner_->AsBytes(column); }

private:
    std::unique_ptr<TZelSyncQuery> inner_;
    std::vector<Event>* events_;
    Waits* waits_;
};

class RecordingDatabase final : public TZelSyncDatabase {
public:
    RecordingDatabase(std::unique_ptr<TZelSyncDatabase> inner, std::vector<Event>* events, Waits* waits)
        : inner_(std::move(inner)), events_(events), waits_(waits) {}
    std::unique_ptr<TZelSyncQuery> NewQuery() override {
        return std::make_unique<RecordingQuery>(inner_->NewQuery(), events_, waits_);
    }
    void Abort() noexcept override { inner_->Abort(); }

private:
    std::unique_ptr<TZelSyncDatabase> inner_;
    std::vector<Event>* events_;
    Waits* waits_;
};

struct PassResult {
    double Seconds = 0;
    int Failed = 0;
};

// One pass as the program runs it; state carries the row versions from pass to pass.
PassResult RunPass(const Database& database, TZelRpcClient& client, const std::filesystem::path& dataDir,
                   TZelSyncState& state, std::vector<Event>* events, Waits* waits = nullptr) {
    TSettings options;
    options.BlockSizeContacts = 0;
    options.SelectedContactGroup = 2;
    options.LastCustomerRowVersion = state.LastCustomerRowVersion;
    options.LastSupplierRowVersion = state.LastSupplierRowVersion;
    PassResult result;
    TZelSyncHooks hooks;
    const auto settings = database.Settings();
    const auto& ca = database.Ca();
    hooks.OpenDatabase = [&]() -> std::unique_ptr<TZelSyncDatabase> {
        return std::make_unique<RecordingDatabase>(OpenErpSyncDatabase(ErpConnectionSettings(settings, ca)), events,
                                                   waits);
    };
    hooks.SaveRowVersions = [&](const TZelSyncState& reached) { state = reached; };
    hooks.ContactFailed = [&](const std::string&) { ++result.Failed; };
    TZelSyncPass pass(options, dataDir, PerfCounter(), hooks, nullptr);
    TZelJobState progress;
    const auto start = Clock::now();
    pass.SyncPassExecute(progress, client);
    result.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state = pass.State();
    return result;
}

// ---------------------------------------------------------------------------------------------------------------
// The bare client

int IgnoreError(DBPROCESS*, int, int, int, char*, char*) {
    return INT_CANCEL;
}
int IgnoreMessage(DBPROCESS*, DBINT, int, int, char*, char*, char*, int) {
    return 0;
}

// A parameter's bytes as they travel: little-endian integers, Unicode text in UTF-8, an empty text as NULL.
struct ParamBytes {
    int Type = kNVarChar;
    std::string Bytes;
    bool Null = false;
};

template <class T>
std::string Raw(T value) {
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

ParamBytes BytesOf(const TErpParamValue& value) {
    if (TravelsAsNull(value)) return {kNVarChar, {}, true};
    if (const auto* number = std::get_if<std::int32_t>(&value)) return {SYBINT4, Raw(*number)};
    if (const auto* number = std::get_if<std::int64_t>(&value)) return {SYBINT8, Raw(*number)};
    if (const auto* text = std::get_if<std::string>(&value)) return {kNVarChar, AnsiToUtf8(*text)};
    throw std::invalid_argument("a pass's statements take integers and texts only");
}

class BareDatabase {
public:
    BareDatabase(const Database& database, const std::filesystem::path& folder) {
        dbinit();
        dberrhandle(IgnoreError);
        dbmsghandle(IgnoreMessage);
        config_ = (folder / "freetds.conf").string();
        std::ofstream(config_) << "[bench]\n\thost = localhost\n\tport = " << database.Port()
                               << "\n\ttds version = 7.4\n\tencryption = require\n\tca file = "
                               << std::filesystem::absolute(database.Ca()).string() << "\n";
        // The library's one configuration file: the bare client runs in a process of its own for that.
        dbsetifile(config_.data());
        dbinit();
        dberrhandle(IgnoreError);
        dbmsghandle(IgnoreMessage);
        LOGINREC* login = dblogin();
        DBSETLUSER(login, kDbUser);
        DBSETLPWD(login, kDbPassword);
        DBSETLAPP(login, "bench");
        DBSETLDBNAME(login, "quorumledger");
        DBSETLCHARSET(login, "UTF-8");
        dbsetlversion(login, DBVERSION_74);
        process_ = dbopen(login, "bench");
        dbloginfree(login);
        if (process_ == nullptr) throw std::runtime_error("the bare client cannot log in to the database");
        // The same session options as the program's connection, without which quoted names are refused.
        Batch(
            "SET QUOTED_IDENTIFIER ON SET ANSI_NULLS ON SET ANSI_WARNINGS ON SET ANSI_PADDING ON "
            "SET CONCAT_NULL_YIELDS_NULL ON SET ARITHABORT ON SET TEXTSIZE 2147483647");
    }
    ~BareDatabase() { dbclose(process_); }
    BareDatabase(const BareDatabase&) = delete;
    BareDatabase& operator=(const BareDatabase&) = delete;

    void Batch(const char* sql) {
        if (dbcmd(process_, sql) == FAIL || dbsqlexec(process_) == FAIL)
            throw std::runtime_error(std::string("the bare client's batch failed: ") + sql);
        while (dbresults(process_) != NO_MORE_RESULTS)
            while (dbnextrow(process_) != NO_MORE_ROWS) {
            }
    }

    // Runs the statement and copies every field of every row, as any reader of its rows must.
    std::size_t Run(const Statement& statement) {
        // The statement as the program's connection sends it: one call of sp_executesql with typed parameters.
        const auto prepared = PrepareStatement(statement.Sql, statement.Params);
        auto text = AnsiToUtf8(prepared.Text);
        auto definitions = AnsiToUtf8(prepared.Definitions);
        std::vector<ParamBytes> values;
        for (const auto& value : prepared.Values) values.push_back(BytesOf(*value.second));
        const auto add = [&](const char* name, int type, std::string& bytes, bool null) {
            return dbrpcparam(process_, name, 0, type, -1, static_cast<DBINT>(bytes.size()),
                              null ? nullptr : reinterpret_cast<BYTE*>(bytes.data())) != FAIL;
        };
        bool sent = dbrpcinit(process_, "sp_executesql", 0) != FAIL &&
                    add(nullptr, prepared.Text.size() <= 4000 ? kNVarChar : SYBNTEXT, text, false);
        if (sent && !values.empty()) {
            sent = add(nullptr, kNVarChar, definitions, false);
            for (std::size_t i = 0; sent && i < values.size(); ++i)
                sent = add(prepared.Values[i].first.c_str(), values[i].Type, values[i].Bytes, values[i].Null);
        }
        if (!sent || dbrpcsend(process_) == FAIL || dbsqlok(process_) == FAIL)
            throw std::runtime_error("the bare client's statement failed: " + statement.Sql);
        std::size_t bytes = 0;
        std::string field;
        while (dbresults(process_) != NO_MORE_RESULTS) {
            const int columns = dbnumcols(process_);
            while (dbnextrow(process_) != NO_MORE_ROWS)
                for (int c = 1; c <= columns; ++c) {
                    const auto* data = dbdata(process_, c);
                    field.assign(reinterpret_cast<const char*>(data), data == nullptr ? 0 : dbdatlen(process_, c));
                    bytes += field.size();
                }
        }
        return bytes;
    }

private:
    std::string config_;
    DBPROCESS* process_ = nullptr;
};

double Replay(const std::vector<Event>& events, const Database& database, TZelRpcClient& client,
              const std::filesystem::path& folder, Waits& waits) {
    const auto start = Clock::now();
    BareDatabase bare(database, folder);
    std::string response;
    for (const Event& event : events) {
        const auto at = Clock::now();
        if (const auto* statement = std::get_if<Statement>(&event)) {
            bare.Run(*statement);
            waits.Sql += Since(at);
        } else {
            const auto& call = std::get<Call>(event);
            try {
                client.Call(call.Method, call.Request, response);
            } catch (const EZelRpcError&) {
                // The server answered with an error, as it did to the pass.
            }
            waits.Rpc += Since(at);
        }
    }
    return Since(start);
}

// The replay in a child process, whose db-lib set-up cannot touch the program's connections in this one.
double ReplayApart(const std::vector<Event>& events, const Database& database, TZelRpcClient& client,
                   const std::filesystem::path& folder, Waits& waits) {
    std::array<int, 2> pipe{};
    if (::pipe(pipe.data()) != 0) throw std::runtime_error("no pipe for the bare client");
    std::cout.flush();
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("the bare client cannot be started");
    if (child == 0) {
        ::close(pipe[0]);
        std::array<double, 3> figures{-1, 0, 0};
        try {
            Waits own;
            figures[0] = Replay(events, database, client, folder, own);
            figures[1] = own.Sql;
            figures[2] = own.Rpc;
        } catch (const std::exception& e) {
            std::cerr << "pass_bench: " << e.what() << '\n';
        }
        [[maybe_unused]] const auto written = ::write(pipe[1], figures.data(), sizeof figures);
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::array<double, 3> figures{-1, 0, 0};
    const auto got = ::read(pipe[0], figures.data(), sizeof figures);
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof figures) || figures[0] < 0)
        throw std::runtime_error("the bare client failed");
    waits.Sql = figures[1];
    waits.Rpc = figures[2];
    return figures[0];
}

// ---------------------------------------------------------------------------------------------------------------

TZelRpcProtocolKind ProtocolNamed(const std::string& name) {
    if (name == "rpcp") return pkRpcp;
    if (name == "xmlrpc") return pkXmlRpc;
    if (name == "jsonrpc") return pkJsonRpc;
    throw std::invalid_argument("unknown protocol " + name);
}

// The processor time of this process so far, in its threads and the kernel alike.
double ProcessCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long ProcStatus(const char* key, const std::string& process = "self") {
    std::ifstream status("/proc/" + process + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(key)) return std::stol(line.substr(std::string(key).size()));
    return -1;
}

long CountEntries(const char* folder) {
    long count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

void Print(const std::string& name, double value) {
    std::cout << name << ' ' << value << '\n' << std::flush;
}

// Each side runs twice, taking turns, and the faster run of each counts: the machine's other work comes and goes
// during a run of minutes, and would otherwise fall on whichever side ran at the worse moment.
int Compare(const std::filesystem::path& root, int customers, const std::vector<std::string>& protocols) {
    const Database database(root / ("db" + std::to_string(customers)), customers);
    const auto certs = test::MakeTestCertificates(root);
    for (const auto& name : protocols) {
        const auto kind = ProtocolNamed(name);
        std::vector<Event> recorded;
        Waits program{1e300, 1e300};
        Waits bare{1e300, 1e300};
        double programTime = 1e300;
        double bareTime = 1e300;
        int failed = 0;
        for (int round = 0; round < 2; ++round) {
            {
                const auto run = root / name / ("program" + std::to_string(round));
                std::filesystem::create_directories(run);
                const Groupware groupware(certs, kind);
                std::vector<Event> events;
                Waits waits;
                auto client = MakeClient(kind, &events, &waits);
                groupware.Configure(*client, certs.CaFile, run);
                TZelSyncState state;
                const auto result = RunPass(database, *client, run, state, &events, &waits);
                if (result.Seconds < programTime) {
                    programTime = result.Seconds;
                    program = waits;
                }
                failed = result.Failed;
                if (round == 0) recorded = std::move(events);
            }
            {
                const auto run = root / name / ("bare" + std::to_string(round));
                std::filesystem::create_directories(run);
                const Groupware groupware(certs, kind);
                auto client = MakeClient(kind, nullptr);
                groupware.Configure(*client, certs.CaFile, run);
                Waits waits;
                const double seconds = ReplayApart(recorded, database, *client, run, waits);
                if (seconds < bareTime) {
                    bareTime = seconds;
                    bare = waits;
                }
            }
        }
        Print(name + ".program", programTime);
        Print(name + ".program.sql", program.Sql);
        Print(name + ".program.rpc", program.Rpc);
        Print(name + ".failed", failed);
        Print(name + ".events", static_cast<double>(recorded.size()));
        Print(name + ".bare", bareTime);
        Print(name + ".bare.sql", bare.Sql);
        Print(name + ".bare.rpc", bare.Rpc);
    }
    return 0;
}

// What the pass spends on its key map, apart from the pass: as many pairs stored as a first pass of that many
// customers makes, each synced to the disk as the pass does it, and the same lines merely appended and flushed, in
// the folder of that pass (the same disk as its data folder).
void KeyMapCost(const std::filesystem::path& run, int customers) {
    const auto timed = [&](const char* name, const auto& store) {
        const auto file = run / name;
        std::filesystem::remove(file);
        const auto start = Clock::now();
        store(file);
        return Since(start);
    };
    const double synced = timed("Synced.log", [&](const std::filesystem::path& file) {
        TZelSyncKeyMap map(file);
        map.Load();
        for (int key = 1; key <= customers; ++key) map.Store(key, 1000000 + key);
    });
    const double plain = timed("Plain.log", [&](const std::filesystem::path& file) {
        std::ofstream out(file, std::ios::binary | std::ios::app);
        for (int key = 1; key <= customers; ++key)
            out << TZelSyncLog::FormatLine({key, 1000000 + key, 0}) << std::flush;
        if (!out) throw std::runtime_error("cannot append to " + file.string());
    });
    // The pass records the keys of its new contacts in one synced write before the first New, settles each once its
    // pair is stored, and rewrites the record once at its end.
    const double recorded = timed("SyncState.log", [&](const std::filesystem::path& file) {
        TZelSyncStateFile state(file);
        state.Load();
        std::vector<std::int32_t> keys;
        for (int key = 1; key <= customers; ++key) keys.push_back(key);
        state.Record("Customer", keys);
        for (const std::int32_t key : keys) state.Settle("Customer", key);
        state.Save();
    });
    Print("keymap." + std::to_string(customers) + ".synced", synced);
    Print("keymap." + std::to_string(customers) + ".plain", plain);
    Print("record." + std::to_string(customers) + ".synced", recorded);
}

int Scale(const std::filesystem::path& root, int small, int large) {
    const auto certs = test::MakeTestCertificates(root);
    for (const int customers : {small, large}) {
        const Database database(root / ("db" + std::to_string(customers)), customers);
        const Groupware groupware(certs, pkRpcp);
        auto client = MakeClient(pkRpcp, nullptr);
        const auto run = root / ("scale" + std::to_string(customers));
        std::filesystem::create_directories(run);
        groupware.Configure(*client, certs.CaFile, run);
        TZelSyncState state;
        const double cpuBefore = ProcessCpuSeconds();
        const auto result = RunPass(database, *client, run, state, nullptr);
        Print("scale." + std::to_string(customers), result.Seconds);
        // What the pass itself costs, apart from the stand-ins' time: the growth of a ratio lies on one side.
        Print("scale." + std::to_string(customers) + ".cpu", ProcessCpuSeconds() - cpuBefore);
        Print("scale." + std::to_string(customers) + ".failed", result.Failed);
        Print("peak." + std::to_string(customers), static_cast<double>(ProcStatus("VmHWM:")));
        if (customers == small) KeyMapCost(run, customers);
    }
    return 0;
}

int Passes(const std::filesystem::path& root, int few, int many) {
    const auto certs = test::MakeTestCertificates(root);
    const Database database(root / "db100", 100);
    const Groupware groupware(certs, pkRpcp);
    const auto run = root / "passes";
    std::filesystem::create_directories(run);
    TZelSyncState state;
    for (int pass = 1; pass <= many; ++pass) {
        // A new client and database connection for each pass, the same key maps and row versions: whatever a pass
        // leaves behind adds up.
        auto client = MakeClient(pkRpcp, nullptr);
        groupware.Configure(*client, certs.CaFile, run);
        RunPass(database, *client, run, state, nullptr);
        if (pass == few || pass == many) {
            const auto at = std::to_string(pass);
            Print("passes." + at + ".rss", static_cast<double>(ProcStatus("VmRSS:")));
            Print("passes." + at + ".threads", static_cast<double>(CountEntries("/proc/self/task")));
            Print("passes." + at + ".files", static_cast<double>(CountEntries("/proc/self/fd")));
        }
    }
    return 0;
}

// The built program as a user runs it, its first pass started at its start, against the same stand-ins; what the
// kernel noted as its peak resident memory once the pass has ended.
int Program(const std::filesystem::path& root, int customers, const std::filesystem::path& fenwix) {
    const Database database(root / "db", customers);
    // The program trusts one authority beside the system's, so both stand-ins show certificates that it signed.
    const auto& certs = database.Certificates();
    const Groupware groupware(certs, pkRpcp);
    TZelRpcpClient probe;
    groupware.Configure(probe, certs.CaFile, root);
    const std::string systemPassword = "BenchSystemKey-1";
    std::ofstream(root / "Deployment.ini")
        << "[Deployment]\nSystemPassword=" << systemPassword << "\nCaFile=" << certs.CaFile.string() << "\n";
    TSettingsPlace place;
    place.DataDir = root / "data" / "VOLANDRIX";
    place.ProgramFile = fenwix;
    std::filesystem::create_directories(place.DataDir);
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    SetSystemPassword(systemPassword);
    TSettings settings = LoadSettings(place).Settings;
    settings.InitialSetup = false;
    settings.BlockSizeContacts = 0;
    settings.SelectedContactGroup = 2;
    settings.Database.Host = "localhost";
    settings.Database.Port = database.Port();
    settings.Database.Username = kDbUser;
    settings.Database.Password = kDbPassword;
    settings.Connection.Host = "localhost";
    settings.Connection.Port = probe.Port;
    settings.Connection.Username = "admin";
    settings.Connection.Password = kGroupwarePassword;
    settings.Connection.UseEncryption = true;
    settings.Connection.ProtocolKind = TProtocolKind::Rpcp;
    settings.Connection.ReadTimeout = 120;
    SaveSettings(settings, place);

    test::ProgramProcess program(fenwix, {},
                                 {{"XDG_DATA_HOME", (root / "data").string()},
                                  {"XDG_CONFIG_HOME", (root / "config").string()},
                                  {"XDG_RUNTIME_DIR", (root / "run").string()},
                                  {"FENWIX_DEPLOYMENT", (root / "Deployment.ini").string()},
                                  {"QT_QPA_PLATFORM", "offscreen"}},
                                 root / "fenwix.out");
    const auto pid = std::to_string(program.Pid());
    const auto log = [&] {
        std::string text;
        if (std::filesystem::exists(place.DataDir / "Logs"))
            for (const auto& entry : std::filesystem::directory_iterator(place.DataDir / "Logs")) {
                std::ifstream in(entry.path());
                text.append(std::istreambuf_iterator<char>(in), {});
            }
        return text;
    };
    const auto start = Clock::now();
    long idle = -1;
    for (;;) {
        // What the program holds before its pass: its windows, its tray and its libraries.
        if (idle < 0 && std::chrono::duration<double>(Clock::now() - start).count() > 1)
            idle = ProcStatus("VmRSS:", pid);
        const auto text = log();
        if (text.find("Next synchronization in") != std::string::npos) break;
        if (!program.Running()) throw std::runtime_error("the program ended before its pass did");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    Print("program.seconds", std::chrono::duration<double>(Clock::now() - start).count());
    Print("program.idle", static_cast<double>(idle));
    Print("program.peak", static_cast<double>(ProcStatus("VmHWM:", pid)));
    const auto text = log();
    const bool failed = text.find("failed") != std::string::npos;
    if (failed) std::cerr << text;
    Print("program.failed", static_cast<double>(failed));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        const test::TempDir dir;
        if (args.size() >= 3 && args[0] == "compare")
            return Compare(dir.path(), std::stoi(args[1]), {args.begin() + 2, args.end()});
        if (args.size() == 3 && args[0] == "scale") return Scale(dir.path(), std::stoi(args[1]), std::stoi(args[2]));
        if (args.size() == 3 && args[0] == "program") return Program(dir.path(), std::stoi(args[1]), args[2]);
        if (args.size() == 3 && args[0] == "passes") return Passes(dir.path(), std::stoi(args[1]), std::stoi(args[2]));
    } catch (const std::exception& e) {
        std::cerr << "pass_bench: " << e.what() << '\n';
        return 1;
    }
    std::cerr << "usage: pass_bench compare CUSTOMERS PROTOCOL... | scale SMALL LARGE | passes FEW MANY\n";
    return 2;
}
