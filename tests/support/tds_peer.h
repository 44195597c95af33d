#pragma once

// The database stand-in as a child process whose log the test reads: its own data folder, a private CA that signed
// its certificate, and a second CA that did not.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/erp/erp_connection.h"
#include "platform/process.h"
#include "tests/support/peer_process.h"
#include "tests/support/test_support.h"

namespace test {

class TdsPeer {
public:
    static constexpr const char* kUser = "fenwix";
    static constexpr const char* kPassword = "Ge-heim;7#";

    TdsPeer();
    ~TdsPeer();
    TdsPeer(const TdsPeer&) = delete;
    TdsPeer& operator=(const TdsPeer&) = delete;

    [[nodiscard]] int Port() const { return tdsPort_; }
    [[nodiscard]] int BrowserPort() const { return browserPort_; }
    [[nodiscard]] const std::filesystem::path& Ca() const { return ca_; }
    [[nodiscard]] const std::filesystem::path& OtherCa() const { return otherCa_; }

    // Settings that log in to it directly over verified TLS.
    [[nodiscard]] TErpConnectionSettings Settings() const;
    // A JSON object with the keys "fail", "hang" and "drop" (see tds_peer.py); empty text clears every rule.
    void Rules(const std::string& json) const;
    // A batch run on the same files while the server runs; its JSON lines. Throws when the batch fails.
    [[nodiscard]] std::string Sql(const std::string& batch) const;
    // The rows of such a batch's first result, each an array of its values.
    [[nodiscard]] nlohmann::json Rows(const std::string& batch) const;
    // What the stand-in has written to its log so far.
    std::string Log();

private:
    TempDir dir_;
    std::filesystem::path ca_, otherCa_;
    std::unique_ptr<platform::ChildProcess> process_;
    std::string output_;
    int tdsPort_ = 0;
    int browserPort_ = 0;
};

} // namespace test
