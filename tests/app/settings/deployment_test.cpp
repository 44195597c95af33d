#include "app/settings/deployment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/settings/encipher.h"
#include "foundation/ansi.h"
#include "foundation/zel_systempassword.h"
#include "foundation/zel_utils.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kKey = "0123456789ABCDEF0123456789ABCDEF";
constexpr std::string_view kPublicKey = "FTCeIRqckagDGYwxWEBrhpAnteIYYVeQGApE5Yx3wDU=";

void Write(const fs::path& file, std::string_view text) {
    ASSERT_TRUE(SaveStringToFile(file, text));
}

struct Run {
    int code;
    std::string out;
    std::string err;
};

Run Encipher(const std::vector<std::string>& arguments, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunEncipher(arguments, in, out, err);
    return {code, out.str(), err.str()};
}

} // namespace

TEST(Deployment, ReadsEveryKeyOfItsSection) {
    test::TempDir dir;
    const auto file = dir / "Deployment.ini";
    Write(file,
          "[Other]\r\nMakerHost=elsewhere\r\n"
          "[Deployment]\r\n"
          "SystemPassword=" +
              std::string(kKey) +
              "\r\n"
              "CaFile=certs/ca.pem\r\n"
              "MakerHost=updates.example.org:8443\r\n"
              "StorageUser=mKQf\r\n"
              "StoragePassword=91HfZw/KLEA=\r\n"
              "ErpMailPassword=a\r\n"
              "ErpMailSalt=b\r\n"
              "UpdatePublicKey=" +
              std::string(kPublicKey) +
              "\r\n"
              "ClientInstallDir=/opt/Gr\xf6\xdf"
              "e\r\n");
    const auto deployment = ReadDeployment(file);
    EXPECT_EQ(deployment.SystemPassword, kKey);
    EXPECT_EQ(deployment.CaFile, dir / "certs/ca.pem") << "relative to the deployment file";
    EXPECT_EQ(deployment.MakerHost, "updates.example.org:8443");
    EXPECT_EQ(deployment.StorageUser, "mKQf");
    EXPECT_EQ(deployment.StoragePassword, "91HfZw/KLEA=");
    EXPECT_EQ(deployment.ErpMailPassword, "a");
    EXPECT_EQ(deployment.ErpMailSalt, "b");
    EXPECT_EQ(deployment.UpdatePublicKey, kPublicKey);
    EXPECT_EQ(deployment.ClientInstallDir, fs::path(u8"/opt/Größe"));

    EXPECT_EQ(ReadDeployment(dir / "missing.ini"), TDeployment{}) << "every key is optional";

    Write(file, "[Deployment]\r\nCaFile=/etc/ca.pem\r\n");
    EXPECT_EQ(ReadDeployment(file).CaFile, fs::path("/etc/ca.pem"));

    for (const std::string bad : {"FTCeIRqckagDGYwxWEBrhpAnteIYYVeQGApE5Yx3wD==", "not a key", "11qYAYKxCrfVS"}) {
        Write(file, "[Deployment]\r\nUpdatePublicKey=" + bad + "\r\n");
        EXPECT_THROW(ReadDeployment(file), std::runtime_error) << bad;
    }
}

TEST(Deployment, TheEnvironmentNamesAnotherFile) {
    test::TempDir dir;
    const auto file = dir / "elsewhere.ini";
    Write(file, "[Deployment]\r\nSystemPassword=" + std::string(kKey) + "\r\n");
    ::setenv("FENWIX_DEPLOYMENT", file.c_str(), 1);
    EXPECT_EQ(DeploymentFileName("/program"), file);
    const auto deployment = LoadDeployment();
    EXPECT_EQ(deployment.SystemPassword, kKey);
    EXPECT_EQ(EncodeWithSystemPassword("abc"), "mKQf") << "the deployment's key is the system password";
    ::setenv("FENWIX_DEPLOYMENT", "", 1);
    EXPECT_EQ(DeploymentFileName("/program"), fs::path("/program/Deployment.ini"));
    ::unsetenv("FENWIX_DEPLOYMENT");
    EXPECT_EQ(DeploymentFileName("/program"), fs::path("/program/Deployment.ini"));
    SetSystemPassword({});
}

// A file that the environment names and that is not there, or a name that is no readable file, is said: taken for
// an empty deployment it would make a system password of its own and trust none of the deployment's certificates.
TEST(Deployment, ANamedFileThatIsMissingOrNoFileStopsTheStartWithItsName) {
    test::TempDir dir;
    test::TempDir data;
    const test::ScopedEnv xdg("XDG_DATA_HOME", data.path().string());
    for (const auto& named : {dir / "Ordner für" / "Deployment.ini", dir.path()}) {
        const test::ScopedEnv variable("FENWIX_DEPLOYMENT", named.string());
        try {
            (void)LoadDeployment();
            ADD_FAILURE() << "taken for an empty deployment: " << named;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(PathToAnsi(named)), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(ReadDeployment(dir.path()), std::runtime_error) << "a folder beside the program is no file either";
    EXPECT_TRUE(fs::is_empty(data.path())) << "no system password of its own was made";
    SetSystemPassword({});
}

// A file whose section cannot be found is refused with its name before a key of its own is made: taken for an empty
// deployment it would make one, which cannot decipher what the settings hold. The header alone is a deployment with
// every key absent, in whatever form an editor saved it.
TEST(Deployment, AFileWithoutItsSectionStopsTheStartWithItsName) {
    test::TempDir dir;
    test::TempDir data;
    const test::ScopedEnv xdg("XDG_DATA_HOME", data.path().string());
    const auto file = dir / "Deployment.ini";
    const test::ScopedEnv variable("FENWIX_DEPLOYMENT", file.string());
    const std::string key(kKey);
    const std::vector<std::string> refusedFiles{"", "SystemPassword=" + key + "\r\n",
                                                "[Deploymnet]\r\nSystemPassword=" + key + "\r\n", "\x01\x9C\xFE[\xB6"};
    for (const std::string& refused : refusedFiles) {
        Write(file, refused);
        try {
            (void)LoadDeployment();
            ADD_FAILURE() << "taken for a deployment: " << refused;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(PathToAnsi(file) + " holds no section [Deployment]"),
                      std::string::npos)
                << e.what();
        }
    }
    EXPECT_TRUE(fs::is_empty(data.path())) << "no system password of its own was made";

    constexpr char kUnicode[] = "\xFF\xFE[\0D\0e\0p\0l\0o\0y\0m\0e\0n\0t\0]\0";
    const std::vector<std::string> headers{"[Deployment]\r\n", "\xEF\xBB\xBF[deployment]\r\n",
                                           std::string(kUnicode, sizeof kUnicode - 1)};
    for (const std::string& header : headers) {
        Write(file, header);
        EXPECT_EQ(ReadDeployment(file), TDeployment{});
    }
    SetSystemPassword({});
}

// The cipher cannot tell a wrong key, so the one moment to know is when the key is made.
TEST(Deployment, SaysWhenItMadeTheInstallationsOwnKeyAtThisStart) {
    test::TempDir dir;
    test::TempDir data;
    const auto file = dir / "Deployment.ini";
    Write(file, "[Deployment]\r\nMakerHost=x\r\n");
    const test::ScopedEnv xdg("XDG_DATA_HOME", data.path().string());
    const test::ScopedEnv variable("FENWIX_DEPLOYMENT", file.string());
    EXPECT_TRUE(LoadDeployment().SystemPasswordIsNew);
    EXPECT_FALSE(LoadDeployment().SystemPasswordIsNew);
    Write(file, "[Deployment]\r\nSystemPassword=" + std::string(kKey) + "\r\n");
    EXPECT_FALSE(LoadDeployment().SystemPasswordIsNew);
    SetSystemPassword({});
}

TEST(Deployment, AnInstallationWithoutSystemPasswordMakesItsOwnOnceAndKeepsItPrivate) {
    test::TempDir dir;
    bool isNew = false;
    const auto made = LocalSystemPassword(dir.path(), &isNew);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(made.size(), 32U);
    EXPECT_EQ(made.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(LocalSystemPassword(dir.path()), made);

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir.path())) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1U) << "no temporary file stays behind";
    EXPECT_EQ(LoadFileToString(files[0]), made);
    EXPECT_EQ(fs::status(files[0]).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    Write(files[0], made + "\n");
    EXPECT_EQ(LocalSystemPassword(dir.path()), made) << "a line break added by an editor does no harm";

    // A damaged file is reported and kept: settings were enciphered with what it held.
    Write(files[0], "damaged");
    EXPECT_THROW(LocalSystemPassword(dir.path()), std::runtime_error);
    EXPECT_EQ(LoadFileToString(files[0]), "damaged");
}

TEST(EncipherTool, EnciphersStandardInputWithTheDeploymentsKey) {
    test::TempDir dir;
    const auto file = dir / "Deployment.ini";
    Write(file, "[Deployment]\r\nSystemPassword=" + std::string(kKey) + "\r\n");
    // UTF-8 in, Windows-1252 enciphered; CR LF input too.
    const auto run = Encipher({file.string()}, "abc\n12345678\r\n\nGröße über alles €\n");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "mKQf\n91HfZw/KLEA=\n\nn/lvqSPDu9fPyfMY9A1P4P6+\n");
    SetSystemPassword({});

    const auto bad = Encipher({file.string()}, "abc\n\xff\xfe\n");
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("line 2"), std::string::npos) << bad.err;
    EXPECT_EQ(Encipher({file.string()}, "emoji \xf0\x9f\x98\x80\n").code, 1) << "no Windows-1252 form";
    SetSystemPassword({});
}

TEST(EncipherTool, RefusesWithoutAKeyOfTheDeployment) {
    test::TempDir dir;
    const auto file = dir / "Deployment.ini";
    Write(file, "[Deployment]\r\nMakerHost=x\r\n");
    const auto noKey = Encipher({file.string()}, "abc\n");
    EXPECT_EQ(noKey.code, 1);
    EXPECT_EQ(noKey.out, "");
    EXPECT_NE(noKey.err.find("SystemPassword"), std::string::npos);

    EXPECT_EQ(Encipher({(dir / "missing.ini").string()}, "abc\n").code, 1);
    EXPECT_EQ(Encipher({}, "abc\n").code, 2);
    EXPECT_EQ(Encipher({"a", "b"}, "abc\n").code, 2);
    EXPECT_EQ(Encipher({"--password=abc"}, "").code, 2) << "values never come from the command line";
}
