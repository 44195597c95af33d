#pragma once

// One connection to the ERP's SQL Server, opened by one job in its own thread and used only there; any thread may
// abort it. The line is always encrypted and the server's certificate verified before the login (and so the
// password) is sent. After the login the connection behaves as SQL Server's own clients do (quoted identifiers and
// the ANSI options on), and every statement runs in auto-commit unless a transaction is open.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/erp/erp_values.h"

struct TErpConnectionSettings {
    // A host name or address, optionally followed by "\" and the name of an instance.
    std::string Host;
    // With an instance name and 1433, the SQL Browser of the host names the instance's port.
    std::int32_t Port = 1433;
    std::string Database;
    std::string Username;
    std::string Password;
    // The settings hold a password that cannot be used, and none was entered: connecting fails before anything is
    // sent.
    bool PasswordMustBeEntered = false;
    // The PEM certificates that the server's must chain to; empty: the system's store.
    std::filesystem::path CaFile;
    std::int32_t ConnectTimeout = 15; // seconds for connecting and logging in
    std::int32_t QueryTimeout = 120;  // seconds that a statement may go without an answer
    std::uint16_t BrowserPort = 1434; // where the SQL Browser answers

    friend bool operator==(const TErpConnectionSettings&, const TErpConnectionSettings&) = default;
};

class TErpConnection {
public:
    TErpConnection();
    ~TErpConnection();
    TErpConnection(const TErpConnection&) = delete;
    TErpConnection& operator=(const TErpConnection&) = delete;

    // Throws EErpError with the server's or the library's message, EErpAborted after Abort.
    void Open(const TErpConnectionSettings& settings);
    [[nodiscard]] bool Connected() const;
    // Rolls back what an open transaction holds. Never throws.
    void Close() noexcept;

    // Runs the statement and gives every row of its first result; ":Name" values are the params.
    TErpQueryResult Query(std::string_view sql, const TErpParams& params = {});
    // Runs the statement; gives the rows that its last counted statement touched.
    std::int64_t Execute(std::string_view sql, const TErpParams& params = {});
    // Runs an INSERT and gives the identity that it made, read in the same batch (outside it, nothing is known).
    std::int64_t ExecuteInsert(std::string_view sql, const TErpParams& params = {});

    void BeginTransaction();
    void Commit();
    void Rollback();
    [[nodiscard]] bool InTransaction() const;

    // From any thread: a connect or statement under way, and every later one, ends with EErpAborted at once.
    void Abort() noexcept;
    [[nodiscard]] bool Aborted() const;

    struct TState;

private:
    std::shared_ptr<TState> state_;
    bool inTransaction_ = false;
};

// Rolls back unless committed: the rows of one unit of work are all written or none.
class TErpTransaction {
public:
    explicit TErpTransaction(TErpConnection& connection);
    ~TErpTransaction();
    TErpTransaction(const TErpTransaction&) = delete;
    TErpTransaction& operator=(const TErpTransaction&) = delete;
    void Commit();

private:
    TErpConnection& connection_;
    bool done_ = false;
};

// Deletes the files that the database library reads its settings from, once the process makes no more connections:
// at its orderly end, which a system that ends the session may cut short before the process exits.
void RemoveErpLibraryFiles() noexcept;
