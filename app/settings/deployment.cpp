#include "app/settings/deployment.h"

#include <algorithm>
#include <compare>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "foundation/ansi.h"
#include "foundation/zel_inifile.h"
#include "foundation/zel_systempassword.h"
#include "foundation/zel_utils.h"
#include "platform/environment.h"

namespace {

constexpr std::string_view kSection = "Deployment";
constexpr std::string_view kPasswordFile = "SystemPassword.key";
constexpr std::string_view kVariable = "FENWIX_DEPLOYMENT";

bool IsBase64Of32Bytes(std::string_view text) {
    constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    return text.size() == 44 && text.back() == '=' &&
           text.substr(0, 43).find_first_not_of(kAlphabet) == std::string_view::npos;
}

bool IsSystemPassword(std::string_view text) {
    return text.size() == 32 && text.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

// The header, also when no key follows it (which the ini layer takes for no section): every key is optional. Read
// as the ini layer reads, so that a mark of an editor or another line break makes no difference.
bool HoldsDeploymentHeader(const std::filesystem::path& fileName) {
    const auto text = DecodeIniText(LoadFileToString(fileName));
    const std::string header = "[" + std::string(kSection) + "]";
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto end = std::min(text.find_first_of("\r\n", pos), text.size());
        if (std::is_eq(AnsiCompareText(std::string_view(text).substr(pos, end - pos), header))) return true;
        pos = end + 1;
    }
    return false;
}

} // namespace

std::optional<std::filesystem::path> NamedDeploymentFile() {
    return platform::EnvironmentPath(std::string(kVariable));
}

std::filesystem::path DeploymentFileName(const std::filesystem::path& programDir) {
    return NamedDeploymentFile().value_or(programDir / "Deployment.ini");
}

TDeployment ReadDeployment(const std::filesystem::path& fileName, bool mustExist) {
    // The ini layer takes a name that it cannot look up, or a folder, for a missing file: an empty deployment, which
    // makes a system password of its own and trusts none of the deployment's certificates.
    std::error_code error;
    const auto type = std::filesystem::status(fileName, error).type();
    if (type == std::filesystem::file_type::not_found) {
        if (mustExist)
            throw std::runtime_error("The deployment file " + PathToAnsi(fileName) + " that " + std::string(kVariable) +
                                     " names does not exist");
    } else if (type != std::filesystem::file_type::regular) {
        throw std::runtime_error("The deployment file " + PathToAnsi(fileName) + " cannot be read" +
                                 (error ? ": " + error.message() : ": it is not a file"));
    }
    // A file taken for an empty deployment would make a key of its own, which cannot decipher what the settings
    // hold.
    if (type == std::filesystem::file_type::regular && !HoldsDeploymentHeader(fileName))
        throw std::runtime_error("The deployment file " + PathToAnsi(fileName) + " holds no section [" +
                                 std::string(kSection) + "] that can be read; nothing was changed");
    const TZelIniFile ini(fileName);
    const auto read = [&](std::string_view key) { return ini.ReadString(kSection, key, {}); };
    const auto readPath = [&](std::string_view key) { return AnsiToPath(read(key)); };

    TDeployment deployment;
    deployment.SystemPassword = read("SystemPassword");
    deployment.CaFile = readPath("CaFile");
    if (deployment.CaFile.is_relative() && !deployment.CaFile.empty())
        deployment.CaFile = fileName.parent_path() / deployment.CaFile;
    deployment.MakerHost = read("MakerHost");
    deployment.StorageUser = read("StorageUser");
    deployment.StoragePassword = read("StoragePassword");
    deployment.ErpMailPassword = read("ErpMailPassword");
    deployment.ErpMailSalt = read("ErpMailSalt");
    deployment.UpdatePublicKey = read("UpdatePublicKey");
    deployment.ClientInstallDir = readPath("ClientInstallDir");

    if (!deployment.UpdatePublicKey.empty() && !IsBase64Of32Bytes(deployment.UpdatePublicKey))
        throw std::runtime_error("UpdatePublicKey in " + fileName.string() +
                                 " is not the Base64 text of a 32-byte key");
    return deployment;
}

std::string LocalSystemPassword(const std::filesystem::path& dataDir, bool* made) {
    const auto file = dataDir / kPasswordFile;
    std::error_code ignored;
    if (!std::filesystem::exists(file, ignored)) {
        // A new file is private to the user; the single-instance lock keeps a second process from racing here.
        auto key = GenerateSystemPassword();
        if (!SaveStringToFile(file, key))
            throw std::runtime_error("Cannot keep the system password in " + file.string());
        if (made != nullptr) *made = true;
        return key;
    }
    auto kept = LoadFileToString(file);
    // Someone may have opened it in an editor, which adds a line break.
    while (!kept.empty() && (kept.back() == '\n' || kept.back() == '\r' || kept.back() == ' ')) kept.pop_back();
    if (!IsSystemPassword(kept))
        throw std::runtime_error(file.string() + " does not hold a system password; it was left as it is");
    return kept;
}

TDeployment LoadDeployment() {
    const auto named = NamedDeploymentFile();
    auto deployment = ReadDeployment(named.value_or(GetProgramDir() / "Deployment.ini"), named.has_value());
    if (deployment.SystemPassword.empty())
        deployment.SystemPassword = LocalSystemPassword(GetDataDir(), &deployment.SystemPasswordIsNew);
    SetSystemPassword(deployment.SystemPassword);
    return deployment;
}

std::string DecipheredDeploymentValue(const std::string& enciphered) {
    if (enciphered.empty()) return {};
    try {
        return DecodeWithSystemPassword(enciphered);
    } catch (const std::exception&) {
        return {};
    }
}
