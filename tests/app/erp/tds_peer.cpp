#include "tests/app/erp/tds_peer.h"

#include <stdexcept>

#include "foundation/zel_utils.h"

namespace test {
namespace {

namespace fs = std::filesystem;

void Run(const std::vector<std::string>& arguments) {
    platform::ProcessStart start;
    start.Arguments = arguments;
    start.CaptureOutput = true;
    platform::ChildProcess child(start);
    std::string output;
    while (!child.WaitFor(std::chrono::milliseconds(50))) child.ReadAvailable(output);
    child.ReadAvailable(output);
    if (child.ExitCode() != 0) throw std::runtime_error(arguments[0] + " failed: " + output);
}

// A CA of its own and a certificate for localhost and 127.0.0.1 that it signed.
fs::path MakeCertificates(const fs::path& dir, const std::string& name) {
    const auto path = [&](const std::string& suffix) { return (dir / (name + suffix)).string(); };
    SaveStringToFile(path(".ext"),
                     "subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                     "extendedKeyUsage=serverAuth\n");
    const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    auto ca = std::vector<std::string>{"openssl", "req", "-x509"};
    ca.insert(ca.end(), ec.begin(), ec.end());
    ca.insert(ca.end(), {"-keyout", path("-ca.key"), "-out", path("-ca.pem"), "-days", "2", "-subj", "/CN=" + name});
    Run(ca);
    auto request = std::vector<std::string>{"openssl", "req"};
    request.insert(request.end(), ec.begin(), ec.end());
    request.insert(request.end(), {"-keyout", path(".key"), "-out", path(".csr"), "-subj", "/CN=localhost"});
    Run(request);
    Run({"openssl", "x509", "-req", "-in", path(".csr"), "-CA", path("-ca.pem"), "-CAkey", path("-ca.key"),
         "-CAcreateserial", "-out", path(".pem"), "-days", "2", "-extfile", path(".ext")});
    return path("-ca.pem");
}

std::string PeerScript() {
    return (fs::path(FENWIX_PEERS_DIR) / "tds_peer.py").string();
}

} // namespace

TdsPeer::TdsPeer() {
    ca_ = MakeCertificates(dir_.path(), "server");
    otherCa_ = MakeCertificates(dir_.path(), "other");
    platform::ProcessStart start;
    start.Arguments = {"python3",    PeerScript(),
                       "--data",     (dir_ / "db").string(),
                       "--login",    std::string(kUser) + ":" + kPassword,
                       "--cert",     (dir_ / "server.pem").string(),
                       "--key",      (dir_ / "server.key").string(),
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
    platform::ProcessStart start;
    start.Arguments = {"python3", PeerScript(), "--data", (dir_ / "db").string(), "--sql", batch};
    start.CaptureOutput = true;
    platform::ChildProcess child(start);
    std::string output;
    while (!child.WaitFor(std::chrono::milliseconds(20))) child.ReadAvailable(output);
    child.ReadAvailable(output);
    return output;
}

std::string TdsPeer::Log() {
    process_->ReadAvailable(output_);
    return output_;
}

} // namespace test
