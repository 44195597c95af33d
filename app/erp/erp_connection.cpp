#include "app/erp/erp_connection.h"

// The Microsoft names of db-lib's date records and its dbopen.
#define MSDBLIB 1
#include <sybdb.h>
#include <sybfront.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/erp/erp_server.h"
#include "app/erp/erp_statement.h"
#include "app/settings/settings_file.h"
#include "foundation/ansi.h"
#include "foundation/zel_utils.h"
#include "platform/certificates.h"
#include "platform/files.h"
#include "platform/net.h"
#include "platform/run_folder.h"

namespace {

// SQL Server's code of an NVARCHAR parameter; db-lib's SYBNVARCHAR is a different type.
constexpr int kNVarChar = 231;

// db-lib cuts an NVARCHAR parameter at 4000 characters (and a VARBINARY one at 8000 bytes); longer ones go as NTEXT
// (and IMAGE), which the server converts to the declared type.
int TextType(std::size_t characters) {
    return characters <= 4000 ? kNVarChar : SYBNTEXT;
}

} // namespace

struct TErpConnection::TState {
    std::mutex lock;
    std::condition_variable changed;
    DBPROCESS* process = nullptr; // guarded by lock
    int socket = -1;              // guarded by lock; Abort shuts it down
    std::atomic<bool> aborted{false};
    // What the library and the server reported during the current call, guarded by lock.
    std::vector<std::string> serverErrors;
    std::vector<std::string> libraryErrors;
    std::string server;      // host:port, for the library's messages
    std::string browserNote; // TErpServerAddress::BrowserNote of the connect
    bool timedOut = false;

    void ClearMessages() {
        const std::lock_guard guard(lock);
        serverErrors.clear();
        libraryErrors.clear();
        timedOut = false;
    }
    [[nodiscard]] bool HasErrors() {
        const std::lock_guard guard(lock);
        return !serverErrors.empty();
    }
    // The server's messages when it gave any: they say what was wrong with the statement or the login.
    std::string ErrorText(std::string_view fallback) {
        const std::lock_guard guard(lock);
        // What follows a time-out is its consequence.
        if (timedOut && serverErrors.empty()) return "The database server did not answer in time.";
        std::string text;
        for (const auto& part : serverErrors.empty() ? libraryErrors : serverErrors) {
            if (text.find(part) != std::string::npos) continue;
            if (!text.empty()) text += '\n';
            text += part;
        }
        return text.empty() ? std::string(fallback) : text;
    }
    // A line that broke without a word from the library: the server went away, or the network between.
    std::string LostText() {
        const std::lock_guard guard(lock);
        return "The connection to the database server " + server + " was lost.";
    }
};

namespace {

using TState = TErpConnection::TState;

// The connection whose connect runs in this thread: during the login db-lib reports on a process that the program
// does not know yet.
thread_local TState* connectingState = nullptr;

TState* StateOf(DBPROCESS* process) {
    if (process != nullptr)
        if (auto* state = reinterpret_cast<TState*>(dbgetuserdata(process)); state != nullptr) return state;
    return connectingState;
}

// The library's own words, without the configuration section that it names ("... (fenwix1)").
std::string LibraryWords(const char* text, const char* osText) {
    std::string words = Utf8ToAnsi(text != nullptr ? text : "");
    if (const auto section = words.rfind(" (fenwix"); section != std::string::npos && words.ends_with(')'))
        words.erase(section);
    if (osText != nullptr && *osText != '\0' && std::string_view(osText) != "Success")
        words += ": " + Utf8ToAnsi(osText);
    return words;
}

// db-lib's texts for these name the configuration section rather than the server and say nothing of what to look
// at; these say what happened, with the library's words after them.
std::string LibraryErrorText(int error, const char* text, const char* osText, const std::string& server,
                             bool loggingIn) {
    std::string said;
    switch (error) {
        case SYBEFCON:
            said = "The connection to the database server " + server +
                   " failed. Its certificate may not be trusted, or it does not encrypt.";
            break;
        case SYBECONN: said = "The database server " + server + " is unavailable or does not exist."; break;
        case SYBEUHST: said = "The database server's host name in " + server + " is unknown."; break;
        case SYBETIME: return "The database server did not answer in time.";
        case SYBEREAD:
        case SYBESEOF:
        case SYBEWRIT:
            said = loggingIn ? "The database server " + server +
                                   " closed the connection during the login: it may refuse this client's encryption "
                                   "or connections from this computer, or it may not be a SQL Server."
                             : "The connection to the database server " + server + " was lost.";
            break;
        default: return LibraryWords(text, osText);
    }
    const auto words = LibraryWords(text, osText);
    return words.empty() ? said : said + " (" + words + ")";
}

int OnError(DBPROCESS* process, int /*severity*/, int error, int /*osError*/, char* text, char* osText) {
    if (auto* state = StateOf(process)) {
        const std::lock_guard guard(state->lock);
        // The library ends every failed connect with "connection failed", which can only guess at certificates;
        // an error before it says what happened.
        if (error != SYBEFCON || state->libraryErrors.empty())
            state->libraryErrors.push_back(
                LibraryErrorText(error, text, osText, state->server, state->process == nullptr));
        if (error == SYBETIME) state->timedOut = true;
    }
    // The call fails; after a time-out the connection is given up, for its line is in an unknown state.
    return INT_CANCEL;
}

int OnMessage(DBPROCESS* process, DBINT /*number*/, int /*state*/, int severity, char* text, char* /*server*/,
              char* /*procedure*/, int /*line*/) {
    // Severity 10 and below are information ("Changed database context to ...").
    if (severity <= 10) return 0;
    if (auto* state = StateOf(process)) {
        const std::lock_guard guard(state->lock);
        state->serverErrors.push_back(Utf8ToAnsi(text != nullptr ? text : ""));
    }
    return 0;
}

// db-lib's process-wide state: set up once, before the first connection, from whichever thread comes first.
class TDbLibrary {
public:
    TDbLibrary() : folder_(MakeFolder()) {
        if (dbinit() == FAIL) throw EErpError("The database client library cannot be initialised");
        dberrhandle(OnError);
        dbmsghandle(OnMessage);
        // Only a configuration file can make the library verify certificates; it holds no secret but is private
        // all the same, so that nobody can swap the CA file under it.
        configFile_ = folder_.Path() / "freetds.conf";
        if (!SaveStringToFile(configFile_, "")) throw EErpError("Cannot write " + PathToAnsi(configFile_));
        // The library opens it by a narrow name, which on Windows goes through the code page: a user's folder
        // with a letter outside it is reached by its short name.
        std::string narrowName;
        try {
            narrowName = platform::NarrowFileName(configFile_);
        } catch (const std::system_error&) {
            folder_.Remove();
            throw EErpError("The database client library cannot open a file in the temporary folder " +
                            PathToAnsi(configFile_.parent_path()) +
                            ": its name has letters outside the system's code page, and its volume keeps no short "
                            "names.");
        }
        dbsetifile(narrowName.data());
    }
    TDbLibrary(const TDbLibrary&) = delete;
    TDbLibrary& operator=(const TDbLibrary&) = delete;
    ~TDbLibrary() = default;

    void RemoveConfig() noexcept {
        const std::lock_guard guard(lock_);
        folder_.Remove();
    }

    // What the library is to trust for caFile (empty: the system's certificates alone). Where the system hands its
    // roots over only as text, the library cannot read them by itself: they go, with caFile's, into a private file
    // of this process, made afresh at each connect so that a changed store or CaFile counts at once.
    std::filesystem::path TrustFileFor(const std::filesystem::path& caFile) {
        std::string pem = platform::SystemRootCertificatesPem();
        if (pem.empty()) return caFile;
        if (!caFile.empty()) {
            try {
                pem += "\n" + LoadFileToString(caFile);
            } catch (const std::system_error&) {
                throw EErpError("The certificate file " + PathToAnsi(caFile) + " for the database cannot be read.");
            }
        }
        const std::lock_guard guard(lock_);
        auto& trustFile = trustFiles_[caFile];
        if (trustFile.empty()) trustFile = folder_.Path() / ("Trust-" + std::to_string(trustFiles_.size()) + ".pem");
        if (!SaveStringToFile(trustFile, pem)) throw EErpError("Cannot write " + PathToAnsi(trustFile));
        return trustFile;
    }

    // The name of a configuration section with exactly this content. Sections are only ever added, so a connect
    // that reads the file while another adds one finds its own.
    std::string SectionFor(const std::function<std::string(std::string_view)>& make) {
        const std::lock_guard guard(lock_);
        const auto probe = make("");
        if (const auto found = sections_.find(probe); found != sections_.end()) return found->second;
        auto name = "fenwix" + std::to_string(sections_.size() + 1);
        const auto text = make(name);
        if (!SaveStringToFile(configFile_, contents_ + text + "\n"))
            throw EErpError("Cannot write " + PathToAnsi(configFile_));
        contents_ += text + "\n";
        sections_.emplace(probe, name);
        return name;
    }

private:
    // The files go with the process's other temporary files, where a later run finds and removes them when this
    // process is ended before it can.
    static platform::RunFolder MakeFolder() {
        const auto dir = GetTempDir() / "VOLANDRIX" / ("Erp-" + GenerateUniqueHash());
        try {
            return platform::RunFolder(dir);
        } catch (const std::system_error&) {
            throw EErpError("Cannot make the folder " + PathToAnsi(dir) + " for the database client library");
        }
    }

    platform::RunFolder folder_;
    std::mutex lock_;
    std::filesystem::path configFile_;
    std::string contents_;
    std::map<std::string, std::string> sections_;
    std::map<std::filesystem::path, std::filesystem::path> trustFiles_;
};

// Set once the library has been set up.
std::atomic<TDbLibrary*> madeLibrary{nullptr};

// Never destroyed: a connect that was given up on may still be inside the library when the process ends.
TDbLibrary& DbLibrary() {
    static auto* library = [] {
        auto* made = new TDbLibrary(); // NOLINT(cppcoreguidelines-owning-memory)
        madeLibrary = made;
        std::atexit(RemoveErpLibraryFiles);
        return made;
    }();
    return *library;
}

} // namespace

void RemoveErpLibraryFiles() noexcept {
    if (auto* library = madeLibrary.load()) library->RemoveConfig();
}

namespace {

void SetLoginName(LOGINREC* login, std::string_view ansi, int which) {
    if (dbsetlname(login, AnsiToUtf8(ansi).c_str(), which) == FAIL)
        throw EErpError("The database login cannot take its values");
}

// The whole connect, in a thread of its own so that Abort can leave it behind: db-lib cannot be interrupted
// before it hands out the process.
DBPROCESS* ConnectProcess(const TErpConnectionSettings& settings, TState& state) {
    if (settings.PasswordMustBeEntered) throw EErpError(DatabasePasswordToEnterAgain());
    std::error_code ignored;
    if (!settings.CaFile.empty() && !std::filesystem::is_regular_file(settings.CaFile, ignored))
        throw EErpError("The certificate file " + PathToAnsi(settings.CaFile) + " for the database cannot be read.");
    const auto timeout = std::chrono::seconds(std::clamp(settings.ConnectTimeout, 1, 5));
    const auto address = ResolveErpServer(settings, timeout);
    {
        const std::lock_guard guard(state.lock);
        state.server = address.Host + ":" + std::to_string(address.Port);
        state.browserNote = address.BrowserNote;
    }
    const auto trustFile = DbLibrary().TrustFileFor(settings.CaFile);
    const auto section = DbLibrary().SectionFor([&](std::string_view name) {
        return ErpServerConfig(name, address, trustFile, settings.ConnectTimeout, settings.QueryTimeout);
    });
    LOGINREC* login = dblogin();
    if (login == nullptr) throw EErpError("The database login cannot be made");
    const std::unique_ptr<LOGINREC, void (*)(LOGINREC*)> freeLogin(login, dbloginfree);
    SetLoginName(login, settings.Username, DBSETUSER);
    SetLoginName(login, settings.Password, DBSETPWD);
    SetLoginName(login, "KRV-Fenwix", DBSETAPP);
    SetLoginName(login, settings.Database, DBSETDBNAME);
    // The program speaks UTF-8 with the library and converts at its own edge.
    SetLoginName(login, "UTF-8", DBSETCHARSET);
    dbsetlversion(login, DBVERSION_74);
    return dbopen(login, section.c_str());
}

// The text of a field in the library's terms; NULL has no data.
TErpField ReadField(DBPROCESS* process, int column) {
    const BYTE* data = dbdata(process, column);
    if (data == nullptr) return {};
    const auto length = dbdatlen(process, column);
    const int type = dbcoltype(process, column);
    const auto bytes = [&] {
        return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    };
    const auto converted = [&] {
        std::array<BYTE, 512> buffer{};
        const auto size = dbconvert(process, type, data, length, SYBCHAR, buffer.data(), buffer.size() - 1);
        if (size < 0) throw EErpError("A field of type " + std::to_string(type) + " cannot be read");
        std::string text(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(size));
        while (!text.empty() && text.back() == ' ') text.pop_back();
        while (!text.empty() && text.front() == ' ') text.erase(0, 1);
        return text;
    };
    const auto fixed = [&](auto value) {
        std::memcpy(&value, data, sizeof value);
        return value;
    };
    switch (type) {
        case SYBINT1: return TErpField::Integer(fixed(std::uint8_t{}));
        case SYBINT2: return TErpField::Integer(fixed(std::int16_t{}));
        case SYBINT4: return TErpField::Integer(fixed(std::int32_t{}));
        case SYBINT8: return TErpField::Integer(fixed(std::int64_t{}));
        case SYBBIT:
        case SYBBITN: return TErpField::Integer(fixed(std::uint8_t{}) != 0 ? 1 : 0);
        case SYBREAL: return TErpField::Float(fixed(float{}));
        case SYBFLT8: return TErpField::Float(fixed(double{}));
        case SYBMONEY:
        case SYBMONEY4:
        case SYBNUMERIC:
        case SYBDECIMAL: return TErpField::Decimal(converted());
        case SYBDATETIME:
        case SYBDATETIME4:
        case SYBDATETIMN:
        case SYBMSDATE:
        case SYBMSTIME:
        case SYBMSDATETIME2:
        case SYBMSDATETIMEOFFSET: {
            DBDATEREC2 parts{};
            if (dbanydatecrack(process, &parts, type, data) == FAIL) throw EErpError("A date field cannot be read");
            TDateTimeParts value;
            if (type != SYBMSTIME) value = {parts.year, parts.month, parts.day, 0, 0, 0, 0};
            value.Hour = parts.hour;
            value.Minute = parts.minute;
            value.Second = parts.second;
            value.Millisecond = parts.nanosecond / 1'000'000;
            return TErpField::DateTime(EncodeDateTime(value));
        }
        case SYBBINARY:
        case SYBVARBINARY:
        case SYBIMAGE: return TErpField::Binary(bytes());
        case SYBCHAR:
        case SYBVARCHAR:
        case SYBTEXT:
        case SYBNTEXT:
        case SYBNVARCHAR: return TErpField::Text(Utf8ToAnsi(bytes()));
        default: return TErpField::Text(Utf8ToAnsi(converted()));
    }
}

struct TResultSet {
    bool HasColumns = false;
    TErpQueryResult Rows;
    std::int64_t Count = -1;
};

// Reads every result of the call under way.
std::vector<TResultSet> ReadResults(DBPROCESS* process, bool& failed) {
    std::vector<TResultSet> sets;
    for (;;) {
        const auto status = dbresults(process);
        if (status == NO_MORE_RESULTS) break;
        if (status == FAIL) {
            failed = true;
            break;
        }
        TResultSet set;
        const int columns = dbnumcols(process);
        if (columns > 0) {
            set.HasColumns = true;
            std::vector<std::string> names;
            for (int c = 1; c <= columns; ++c) {
                const char* name = dbcolname(process, c);
                names.push_back(Utf8ToAnsi(name != nullptr ? name : ""));
            }
            std::vector<TErpField> fields;
            for (;;) {
                const auto row = dbnextrow(process);
                if (row == NO_MORE_ROWS) break;
                if (row == FAIL || row == BUF_FULL) {
                    failed = true;
                    break;
                }
                for (int c = 1; c <= columns; ++c) fields.push_back(ReadField(process, c));
            }
            set.Rows = TErpQueryResult(std::move(names), std::move(fields));
        }
        if (dbcount(process) >= 0) set.Count = dbcount(process);
        sets.push_back(std::move(set));
    }
    return sets;
}

void AddParam(DBPROCESS* process, const char* name, int type, const void* data, std::size_t length) {
    auto* bytes = static_cast<BYTE*>(const_cast<void*>(data)); // NOLINT(cppcoreguidelines-pro-type-const-cast)
    if (dbrpcparam(process, name, 0, type, -1, static_cast<DBINT>(length), bytes) == FAIL)
        throw EErpError("The statement's parameter " + std::string(name != nullptr ? name : "") + " cannot be passed");
}

// The value's bytes in the form that db-lib sends, kept alive until the call has been sent.
struct TParamBytes {
    int Type = kNVarChar;
    std::string Bytes;
    bool Null = false;
};

TParamBytes ParamBytes(const TErpParamValue& value) {
    const auto raw = [](const auto& number) {
        return std::string(reinterpret_cast<const char*>(&number), sizeof number);
    };
    struct {
        decltype(raw)& Raw;
        TParamBytes operator()(TErpNull) const { return {kNVarChar, {}, true}; }
        TParamBytes operator()(std::int32_t v) const { return {SYBINT4, Raw(v)}; }
        TParamBytes operator()(std::int64_t v) const { return {SYBINT8, Raw(v)}; }
        TParamBytes operator()(bool v) const { return {SYBBIT, std::string(1, v ? '\1' : '\0')}; }
        TParamBytes operator()(double v) const { return {SYBFLT8, Raw(v)}; }
        TParamBytes operator()(const std::string& v) const { return {TextType(v.size()), AnsiToUtf8(v)}; }
        TParamBytes operator()(const TErpBinary& v) const {
            return {v.Bytes.size() <= 8000 ? SYBVARBINARY : SYBIMAGE, v.Bytes};
        }
        TParamBytes operator()(TDateTime v) const {
            // Days since 1900-01-01 and three-hundredths of a second since midnight.
            const double days = std::floor(v.Days);
            auto ticks = static_cast<std::int64_t>(std::llround((v.Days - days) * 86400.0 * 300.0));
            auto whole = static_cast<std::int64_t>(days) - 2;
            if (ticks >= 86400LL * 300) {
                ticks -= 86400LL * 300;
                ++whole;
            }
            DBDATETIME stamp{static_cast<DBINT>(whole), static_cast<DBINT>(ticks)};
            return {SYBDATETIME, Raw(stamp)};
        }
    } visitor{raw};
    return std::visit(visitor, value);
}

} // namespace

namespace {

DBPROCESS* LiveProcess(TState& state) {
    if (state.aborted) throw EErpAborted();
    std::unique_lock guard(state.lock);
    if (state.process == nullptr) throw EErpError("The database connection is not open.");
    if (dbdead(state.process) != 0) {
        guard.unlock();
        throw EErpError(state.LostText());
    }
    return state.process;
}

// Throws what the call left behind; a failed call's remaining results are thrown away, so that the connection can
// take the next one.
void Finish(TState& state, DBPROCESS* process, bool failed) {
    if (state.aborted) throw EErpAborted();
    if (failed && dbdead(process) == 0) dbcancel(process);
    if (failed || state.HasErrors())
        throw EErpError(state.ErrorText(dbdead(process) != 0 ? state.LostText() : "The statement failed."));
}

std::vector<TResultSet> RunBatch(TState& state, std::string_view sql) {
    auto* process = LiveProcess(state);
    state.ClearMessages();
    bool failed = false;
    std::vector<TResultSet> sets;
    if (dbcmd(process, AnsiToUtf8(sql).c_str()) == FAIL || dbsqlexec(process) == FAIL)
        failed = true;
    else
        sets = ReadResults(process, failed);
    Finish(state, process, failed);
    return sets;
}

std::vector<TResultSet> RunStatement(TState& state, std::string_view sql, const TErpParams& params) {
    const auto prepared = PrepareStatement(sql, params);
    auto* process = LiveProcess(state);
    state.ClearMessages();

    const auto text = AnsiToUtf8(prepared.Text);
    const auto definitions = AnsiToUtf8(prepared.Definitions);
    std::vector<TParamBytes> values;
    values.reserve(prepared.Values.size());
    for (const auto& [name, value] : prepared.Values)
        values.push_back(TravelsAsNull(*value) ? ParamBytes(TErpNull{}) : ParamBytes(*value));

    bool failed = false;
    std::vector<TResultSet> sets;
    if (dbrpcinit(process, "sp_executesql", 0) == FAIL) throw EErpError(state.ErrorText("The statement failed."));
    AddParam(process, nullptr, TextType(prepared.Text.size()), text.data(), text.size());
    if (!prepared.Values.empty()) {
        AddParam(process, nullptr, TextType(prepared.Definitions.size()), definitions.data(), definitions.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto& value = values[i];
            AddParam(process, prepared.Values[i].first.c_str(), value.Type, value.Null ? nullptr : value.Bytes.data(),
                     value.Bytes.size());
        }
    }
    if (dbrpcsend(process) == FAIL || dbsqlok(process) == FAIL)
        failed = true;
    else
        sets = ReadResults(process, failed);
    Finish(state, process, failed);
    return sets;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

TErpConnection::TErpConnection() : state_(std::make_shared<TState>()) {}

TErpConnection::~TErpConnection() {
    Close();
}

void TErpConnection::Open(const TErpConnectionSettings& settings) {
    Close();
    if (Aborted()) throw EErpAborted();
    DbLibrary();
    state_->ClearMessages();

    struct TConnect {
        bool Done = false;
        DBPROCESS* Process = nullptr;
        std::string Error;
    };
    auto connect = std::make_shared<TConnect>();
    std::thread([state = state_, connect, settings] {
        connectingState = state.get();
        DBPROCESS* process = nullptr;
        std::string error;
        try {
            process = ConnectProcess(settings, *state);
        } catch (const std::exception& e) {
            error = e.what();
        }
        connectingState = nullptr;
        bool keep = false;
        {
            const std::lock_guard guard(state->lock);
            keep = !state->aborted && process != nullptr;
            connect->Done = true;
            connect->Error = std::move(error);
            if (keep) {
                connect->Process = process;
                state->process = process;
                state->socket = dbiordesc(process);
                dbsetuserdata(process, reinterpret_cast<BYTE*>(state.get()));
            }
            state->changed.notify_all();
        }
        // Nobody waits for a connect that was aborted.
        if (!keep && process != nullptr) dbclose(process);
    }).detach();

    std::unique_lock guard(state_->lock);
    state_->changed.wait(guard, [&] { return connect->Done || state_->aborted; });
    if (state_->aborted) throw EErpAborted();
    if (connect->Process == nullptr) {
        // A server that answered with its own refusal was found; otherwise the Browser's silence may be why not.
        const auto note = state_->serverErrors.empty() ? state_->browserNote : std::string();
        guard.unlock();
        if (!connect->Error.empty()) throw EErpError(connect->Error);
        const auto text = state_->ErrorText("The database connection failed.");
        throw EErpError(note.empty() ? text : text + "\n" + note);
    }
    guard.unlock();

    // db-lib logs in with the ANSI options off, which SQL Server's own clients switch on: without them quoted
    // names ("dbo"."tKunde") are refused and comparisons with NULL, padding and overflow behave otherwise.
    try {
        RunBatch(*state_,
                 "SET QUOTED_IDENTIFIER ON SET ANSI_NULLS ON SET ANSI_WARNINGS ON SET ANSI_PADDING ON "
                 "SET CONCAT_NULL_YIELDS_NULL ON SET ARITHABORT ON SET TEXTSIZE 2147483647");
    } catch (...) {
        Close();
        throw;
    }
}

bool TErpConnection::Connected() const {
    const std::lock_guard guard(state_->lock);
    return state_->process != nullptr && dbdead(state_->process) == 0;
}

void TErpConnection::Close() noexcept {
    DBPROCESS* process = nullptr;
    {
        const std::lock_guard guard(state_->lock);
        process = state_->process;
        state_->process = nullptr;
        state_->socket = -1;
    }
    inTransaction_ = false;
    // Ending the session rolls back what an open transaction holds.
    if (process != nullptr) dbclose(process);
}

void TErpConnection::Abort() noexcept {
    const std::lock_guard guard(state_->lock);
    state_->aborted = true;
    // A thread blocked on the line returns at once; the owner still closes it.
    platform::ShutdownSocket(state_->socket);
    state_->changed.notify_all();
}

bool TErpConnection::Aborted() const {
    return state_->aborted;
}

TErpQueryResult TErpConnection::Query(std::string_view sql, const TErpParams& params) {
    auto sets = RunStatement(*state_, sql, params);
    for (auto& set : sets)
        if (set.HasColumns) return std::move(set.Rows);
    return {};
}

std::int64_t TErpConnection::Execute(std::string_view sql, const TErpParams& params) {
    const auto sets = RunStatement(*state_, sql, params);
    std::int64_t count = 0;
    for (const auto& set : sets)
        if (set.Count >= 0) count = set.Count;
    return count;
}

std::int64_t TErpConnection::ExecuteInsert(std::string_view sql, const TErpParams& params) {
    const auto sets = RunStatement(*state_, std::string(sql) + "\nSELECT SCOPE_IDENTITY()", params);
    for (auto set = sets.rbegin(); set != sets.rend(); ++set) {
        if (!set->HasColumns) continue;
        if (set->Rows.Empty() || set->Rows.Row(0).Field(0).IsNull()) break;
        return set->Rows.Row(0).Field(0).AsInt64();
    }
    throw EErpError("The statement inserted no row with an identity.");
}

void TErpConnection::BeginTransaction() {
    RunBatch(*state_, "BEGIN TRANSACTION");
    inTransaction_ = true;
}

void TErpConnection::Commit() {
    RunBatch(*state_, "COMMIT TRANSACTION");
    inTransaction_ = false;
}

void TErpConnection::Rollback() {
    inTransaction_ = false;
    RunBatch(*state_, "ROLLBACK TRANSACTION");
}

bool TErpConnection::InTransaction() const {
    return inTransaction_;
}

TErpTransaction::TErpTransaction(TErpConnection& connection) : connection_(connection) {
    connection_.BeginTransaction();
}

TErpTransaction::~TErpTransaction() {
    if (done_) return;
    try {
        if (connection_.Connected() && !connection_.Aborted()) connection_.Rollback();
    } catch (...) { // NOLINT(bugprone-empty-catch): the server rolls back when the session ends
    }
}

void TErpTransaction::Commit() {
    connection_.Commit();
    done_ = true;
}
