#include "tests/support/tds_peer.h"

#include <stdexcept>

#include "foundation/zel_utils.h"
#include "tests/support/peer_process.h"

namespace test {
namespace {

std::string PeerScript() {
    return (PeersDir() / "tds_peer.py").string();
}

} // namespace

TdsPeer::TdsPeer() {
    std::filesystem::create_directory(dir_ / "server");
    std::filesystem::create_directory(dir_ / "other");
    const auto server = MakeTestCertificates(dir_ / "server");
    ca_ = server.CaFile;
    otherCa_ = MakeTestCertificates(dir_ / "other").CaFile;
    platform::ProcessStart start;
    start.Arguments = {"python3",    PeerScript(),
                       "--data",     (dir_ / "db").string(),
                       "--login",    std::string(kUser) + ":" + kPassword,
                       "--cert",     server.CertFile.string(),
                       "--key",      server.KeyFile.string(),
                       "--browser",  "0",
                       "--instance", "KRVWAWI",
                       "--control",  (dir_ / "control.json").string()};
    start.CaptureOutput = true;
    process_ = std::make_unique<platform::ChildProcess>(start);
    const bool ready = WaitUntil(
        [&] {
            process_->ReadAvailable(output_);
            return output_.find("READY") != std::string::npos &&
                   output_.find('\n', output_.find("READY")) != std::string::npos;
        },
        std::chrono::seconds(60));
    if (!ready) throw std::runtime_error("the database stand-in did not start: " + output_);
    const auto line = output_.substr(output_.find("READY"));
    tdsPort_ = std::stoi(line.substr(line.find("tds=") + 4));
    browserPort_ = std::stoi(line.substr(line.find("browser=") + 8));
}

TdsPeer::~TdsPeer() {
    process_->Kill();
}

TErpConnectionSettings TdsPeer::Settings() const {
    TErpConnectionSettings settings;
    settings.Host = "localhost";
    settings.Port = tdsPort_;
    settings.Database = "quorumledger";
    settings.Username = kUser;
    settings.Password = kPassword;
    settings.CaFile = ca_;
    settings.ConnectTimeout = 10;
    settings.QueryTimeout = 30;
    settings.BrowserPort = static_cast<std::uint16_t>(browserPort_);
    return settings;
}

void TdsPeer::Rules(const std::string& json) const {
    const auto file = dir_ / "control.json";
    if (!SaveStringToFile(file, json.empty() ? "{}" : json)) throw std::runtime_error("cannot write the rules");
}

std::string TdsPeer::Sql(const std::string& batch) const {
    return RunSql(dir_ / "db", batch);
}

nlohmann::json TdsPeer::Rows(const std::string& batch) const {
    return SqlRows(dir_ / "db", batch);
}

std::string TdsPeer::Log() {
    process_->ReadAvailable(output_);
    return output_;
}

} // namespace test
