#pragma once

// The maker's host for the updater's tests: the stand-in with a test CA, a folder of files it serves, a private
// temporary folder and a program folder, and an Ed25519 key made with the openssl command.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/update/zel_update.h"
#include "foundation/zel_utils.h"
#include "tests/support/peer_process.h"
#include "tests/support/test_support.h"

namespace updatetest {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteText(const fs::path& file, const std::string& text, bool executable = false) {
    std::ofstream(file, std::ios::binary) << text;
    if (executable) fs::permissions(file, fs::perms::owner_all, fs::perm_options::replace);
}

// Runs a command without a shell; fails the test when it does not end with 0.
inline void Run(const std::vector<std::string>& words) {
    std::string line;
    for (const auto& word : words) line += (line.empty() ? "" : " ") + QuoteIfSpaces(word);
    std::string output;
    std::uint32_t exitCode = 0;
    ASSERT_TRUE(RunProcessCaptured(line, fs::current_path(), output, exitCode, TShowWindow::Hidden, 60)) << line;
    ASSERT_EQ(0U, exitCode) << line << "\n" << output;
}

class MakerHost {
public:
    MakerHost() {
        fs::create_directories(Files);
        fs::create_directories(ProgramDir);
        fs::create_directories(TempDir);
        fs::permissions(TempDir, fs::perms::owner_all, fs::perm_options::replace);
        certificates_ = test::MakeTestCertificates(dir_.path());
    }

    test::TempDir dir_;
    const fs::path Files = dir_ / "files";
    const fs::path ProgramDir = dir_ / "program";
    const fs::path TempDir = dir_ / "tmp";
    const fs::path RequestLog = dir_ / "requests.log";

    // Starts the stand-in with these extra arguments (its failure switches).
    void Start(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> arguments{"--files", Files.string(),
                                           "--cert",  certificates_.CertFile.string(),
                                           "--key",   certificates_.KeyFile.string(),
                                           "--log",   RequestLog.string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        peer_ = std::make_unique<test::PeerProcess>("maker_peer.py", arguments);
    }
    [[nodiscard]] std::string Host() const { return "localhost:" + std::to_string(peer_->Port("https")); }
    [[nodiscard]] const fs::path& CaFile() const { return certificates_.CaFile; }
    [[nodiscard]] std::string Requests() const { return ReadText(RequestLog); }

    [[nodiscard]] TZelUpdateOptions Options() const {
        TZelUpdateOptions options;
        options.MakerHost = Host();
        options.CaFile = CaFile();
        options.ProgramVersion = "1.0.4.0";
        options.ProgramDir = ProgramDir;
        options.TempDir = TempDir;
        options.SetupTimeoutSeconds = 60;
        options.InstallDelay = {};
        return options;
    }

    // An Ed25519 key pair: the Base64 of the public key's 32 bytes, as the deployment file holds it.
    std::string MakeKey() {
        const fs::path key = dir_ / "update.key";
        const fs::path publicKey = dir_ / "update.pub.der";
        Run({"openssl", "genpkey", "-algorithm", "ed25519", "-out", key.string()});
        Run({"openssl", "pkey", "-in", key.string(), "-pubout", "-outform", "DER", "-out", publicKey.string()});
        const std::string der = ReadText(publicKey);
        EXPECT_EQ(44U, der.size()); // the algorithm's prefix and the 32 bytes of the key
        return Base64EncodeStr(der.substr(der.size() - 32));
    }
    // Writes file.sig beside the file, signed with the key that MakeKey made.
    void Sign(const fs::path& file) {
        Run({"openssl", "pkeyutl", "-sign", "-inkey", (dir_ / "update.key").string(), "-rawin", "-in", file.string(),
             "-out", file.string() + ".sig"});
    }

private:
    test::TestCertificates certificates_;
    std::unique_ptr<test::PeerProcess> peer_;
};

} // namespace updatetest
