#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace test {

// A stand-in peer from tests/peers run as a child process: started with its arguments, ready once it printed its
// "READY name=port ..." line, and ended by its process id when the object goes.
class PeerProcess {
public:
    // script is a file name in tests/peers; arguments follow it on the command line.
    PeerProcess(const std::string& script, const std::vector<std::string>& arguments);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // The port of a listener named in the ready line ("rpcp", "https", ...); throws when there is none.
    [[nodiscard]] int Port(const std::string& listener) const;
    [[nodiscard]] int Pid() const { return pid_; }
    // Ends the peer now (SIGTERM, then SIGKILL when it lingers) and waits for it.
    void Stop();

private:
    int pid_ = -1;
    int output_ = -1;
    std::map<std::string, int> ports_;
    std::thread drain_;
};

// The folder of the stand-ins' scripts.
std::filesystem::path PeersDir();

// Runs batch on the database stand-in's data folder with tds_peer.py --sql, also while a stand-in serves it;
// arguments (such as "--mail-cipher" and its value) go before the batch. Gives the JSON lines that it printed, one a
// result. Throws with them when the stand-in reports an error or cannot run, so that a test never goes on with a
// batch that did not do what it says.
std::string RunSql(const std::filesystem::path& dataDir, const std::string& batch,
                   const std::vector<std::string>& arguments = {});
// The rows of the batch's first result, each an array of its values.
nlohmann::json SqlRows(const std::filesystem::path& dataDir, const std::string& batch,
                       const std::vector<std::string>& arguments = {});

// A certificate authority and a server certificate for localhost, 127.0.0.1 and ::1, made with the openssl command.
struct TestCertificates {
    std::filesystem::path CaFile;
    std::filesystem::path CertFile;
    std::filesystem::path KeyFile;
};
TestCertificates MakeTestCertificates(const std::filesystem::path& folder);

} // namespace test
