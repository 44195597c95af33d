#pragma once

// The groupware stand-in as the tests of a whole pass see it: a fresh server's state with the user fields that tell a
// contact's kind and number, and the customers that passes have exported into it.

#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

namespace test {

// The state of a fresh server for the user "admin" (password "admin"), with a group of a foreign work space.
nlohmann::json FreshGroupwareState();

// The customers in the stand-in's state file by their ERP key, with the group that each contact was put in.
std::map<int, int> ExportedCustomers(const std::filesystem::path& stateFile);

} // namespace test
