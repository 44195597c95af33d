#include "tests/support/groupware_contacts.h"

#include <fstream>
#include <string>

namespace test {

nlohmann::json FreshGroupwareState() {
    using nlohmann::json;
    return json{{"profiles", {{{"ID", 1}, {"Name", "Administratoren"}, {"UserRefs", {1}}}}},
                {"users", {{{"ID", 1}, {"ProfileRef", 1}, {"State", 1}, {"Username", "admin"}, {"Password", "admin"}}}},
                {"groups",
                 {{{"ID", 1}, {"Name", "Allgemein"}, {"WorkSpace", 3}},
                  {{"ID", 2}, {"ParentRef", 1}, {"Name", "Kontakte"}, {"WorkSpace", 3}},
                  {{"ID", 4}, {"Name", "Fremd"}, {"WorkSpace", 4}}}},
                {"userfields",
                 {{{"ID", 100}, {"Name", "Kontakttyp"}, {"Kinds", 256}, {"Order", 1}},
                  {{"ID", 101}, {"Name", "Kundennummer"}, {"Kinds", 256}, {"Order", 2}}}}};
}

std::map<int, int> ExportedCustomers(const std::filesystem::path& stateFile) {
    std::ifstream file(stateFile);
    const nlohmann::json server = nlohmann::json::parse(file);
    std::map<int, int> customers;
    for (const nlohmann::json& item : server.value("items", nlohmann::json::array())) {
        std::string kind;
        std::string key;
        for (const nlohmann::json& field : item["UserFields"]) {
            if (field["Name"] == "Kontakttyp") kind = field["Value"];
            if (field["Name"] == "KRVContactKey") key = field["Value"];
        }
        if (kind == "Kunde") customers[std::stoi(key)] = item["GroupRef"];
    }
    return customers;
}

} // namespace test
