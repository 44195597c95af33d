#include "tests/support/peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace test {

namespace {

// Starts program with arguments; its standard output goes to the returned pipe end, standard error stays ours.
int Spawn(const std::vector<std::string>& command, int& pid, bool quiet = false) {
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid = ::fork();
    if (pid < 0) {
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        throw std::system_error(errno, std::generic_category(), "fork");
    }
    if (pid == 0) {
        ::dup2(pipe_ends[1], STDOUT_FILENO);
        if (quiet) {
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) ::dup2(null, STDERR_FILENO);
        }
        ::setenv("PYTHONDONTWRITEBYTECODE", "1", 1);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    return pipe_ends[0];
}

// Reads one line within the limit; empty when the peer ended or the time ran out.
std::string ReadLine(int fd, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::string line;
    char c = 0;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd request{fd, POLLIN, 0};
        const int ready = ::poll(&request, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return {};
        const auto got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return {};
        if (c == '\n') return line;
        line += c;
    }
}

int RunQuietly(const std::vector<std::string>& command) {
    int pid = -1;
    const int output = Spawn(command, pid, true);
    char buffer[4096];
    while (::read(output, buffer, sizeof buffer) > 0) {
    }
    ::close(output);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

std::filesystem::path PeersDir() {
    return FENWIX_PEERS_DIR;
}

PeerProcess::PeerProcess(const std::string& script, const std::vector<std::string>& arguments) {
    std::vector<std::string> command{FENWIX_PYTHON, (PeersDir() / script).string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    output_ = Spawn(command, pid_);
    const std::string line = ReadLine(output_, std::chrono::seconds(30));
    if (line.rfind("READY", 0) != 0) {
        Stop();
        throw std::runtime_error(script + " did not get ready: " + line);
    }
    std::istringstream words(line.substr(5));
    for (std::string word; words >> word;) {
        const auto equals = word.find('=');
        if (equals != std::string::npos) ports_[word.substr(0, equals)] = std::stoi(word.substr(equals + 1));
    }
    // Whatever the peer prints later must not fill the pipe and block it.
    drain_ = std::thread([fd = output_] {
        char buffer[4096];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
    });
}

PeerProcess::~PeerProcess() {
    Stop();
}

int PeerProcess::Port(const std::string& listener) const {
    const auto found = ports_.find(listener);
    if (found == ports_.end()) throw std::out_of_range("the peer has no listener " + listener);
    return found->second;
}

void PeerProcess::Stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
    }
    if (drain_.joinable()) drain_.join();
    if (output_ >= 0) {
        ::close(output_);
        output_ = -1;
    }
}

std::string RunSql(const std::filesystem::path& dataDir, const std::string& batch,
                   const std::vector<std::string>& arguments) {
    std::vector<std::string> command{FENWIX_PYTHON, (PeersDir() / "tds_peer.py").string(), "--data", dataDir.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.insert(command.end(), {"--sql", batch});
    int pid = -1;
    const int output = Spawn(command, pid);
    std::string lines;
    char buffer[4096];
    for (;;) {
        const auto got = ::read(output, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        lines.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(output);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The stand-in prints an error as a line of its own and ends with 1.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the batch failed: " + batch + "\n" + lines);
    return lines;
}

nlohmann::json SqlRows(const std::filesystem::path& dataDir, const std::string& batch,
                       const std::vector<std::string>& arguments) {
    const std::string lines = RunSql(dataDir, batch, arguments);
    std::istringstream stream(lines);
    for (std::string line; std::getline(stream, line);) {
        const auto result = nlohmann::json::parse(line);
        if (result.contains("rows")) return result["rows"];
    }
    throw std::runtime_error("the batch gave no rows: " + batch + "\n" + lines);
}

TestCertificates MakeTestCertificates(const std::filesystem::path& folder) {
    TestCertificates made{folder / "ca.pem", folder / "server.pem", folder / "server.key"};
    const auto key = (folder / "ca.key").string();
    const auto request = (folder / "server.csr").string();
    const auto extensions = (folder / "server.ext").string();
    std::ofstream(extensions) << "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n"
                                 "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                                 "extendedKeyUsage=serverAuth\n";
    const std::vector<std::vector<std::string>> steps{
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         key, "-out", made.CaFile.string(), "-days", "2", "-subj", "/CN=Fenwix Test CA"},
        {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         made.KeyFile.string(), "-out", request, "-subj", "/CN=localhost"},
        {"openssl", "x509", "-req", "-in", request, "-CA", made.CaFile.string(), "-CAkey", key, "-CAcreateserial",
         "-out", made.CertFile.string(), "-days", "2", "-extfile", extensions},
    };
    for (const auto& step : steps) {
        if (RunQuietly(step) != 0) throw std::runtime_error("openssl failed to make the test certificates");
    }
    return made;
}

} // namespace test
