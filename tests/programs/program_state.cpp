#include "tests/programs/program_state.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace test {

std::map<std::string, std::string> PrivateProgramEnvironment(const std::filesystem::path& dir) {
    return {
        {"HOME", (dir / "home").string()},
        {"XDG_DATA_HOME", (dir / "data").string()},
        {"XDG_CONFIG_HOME", (dir / "config").string()},
        {"XDG_CACHE_HOME", (dir / "cache").string()},
        {"XDG_STATE_HOME", (dir / "state").string()},
        {"XDG_RUNTIME_DIR", (dir / "run").string()},
        {"FENWIX_DEPLOYMENT", (dir / "Deployment.ini").string()},
        {"LSAN_OPTIONS", "suppressions=" + (dir / "lsan.supp").string()},
    };
}

namespace fs = std::filesystem;

std::string ReadWholeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t CountOf(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

std::string ProgramLog(const fs::path& dataDir) {
    std::string text;
    if (!fs::exists(dataDir / "Logs")) return text;
    for (const auto& entry : fs::directory_iterator(dataDir / "Logs")) text += ReadWholeFile(entry.path());
    return text;
}

std::optional<std::vector<StoredContact>> StoredContacts(const fs::path& stateFile) {
    if (!fs::exists(stateFile)) return std::vector<StoredContact>{};
    const nlohmann::json state = nlohmann::json::parse(ReadWholeFile(stateFile), nullptr, false);
    if (state.is_discarded()) return std::nullopt;
    std::vector<StoredContact> contacts;
    for (const auto& item : state.value("items", nlohmann::json::array())) {
        if (item.value("Kind", 0) != 8) continue;
        StoredContact contact;
        contact.Id = item.value("ID", 0);
        contact.Lastname = item["Properties"]["Contact"].value("Lastname", "");
        for (const auto& field : item.value("UserFields", nlohmann::json::array())) {
            if (field.value("Name", "") == "KRVContactKey") contact.Key = field.value("Value", "");
            if (field.value("Name", "") == "KRVContactGroup") contact.Customer = true;
        }
        contacts.push_back(contact);
    }
    return contacts;
}

std::vector<StoredContact> StoredContactsNow(const fs::path& stateFile) {
    for (;;) {
        if (auto contacts = StoredContacts(stateFile)) return *contacts;
    }
}

TSettings ReadyToSynchronise(TSettings settings, std::int32_t databasePort, const std::string& databasePassword,
                             const std::string& groupwarePassword) {
    settings.InitialSetup = false;
    settings.BlockSizeContacts = 0;
    settings.Database.Host = "127.0.0.1";
    settings.Database.Port = databasePort;
    settings.Database.Password = databasePassword;
    settings.Connection.Host = "127.0.0.1";
    settings.Connection.Username = "sync";
    settings.Connection.Password = groupwarePassword;
    settings.Connection.UseEncryption = true;
    settings.Connection.ReadTimeout = 10;
    return settings;
}

} // namespace test
