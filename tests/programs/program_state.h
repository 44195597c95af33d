#pragma once

// What the tests of the built programs read back after a run (the program's log, the groupware stand-in's
// contacts) and the settings they start it with, the same for the Linux program and the Windows one under Wine.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/settings.h"

namespace test {

// The environment of a program under test: HOME and every XDG folder below dir, so that it never reaches the files
// of whoever runs the tests, its deployment file in dir, and the leak checker's suppressions from dir/lsan.supp.
std::map<std::string, std::string> PrivateProgramEnvironment(const std::filesystem::path& dir);

std::string ReadWholeFile(const std::filesystem::path& file);

// How often what stands in text.
std::size_t CountOf(const std::string& text, const std::string& what);

// Every log file of the program's data folder, one after the other.
std::string ProgramLog(const std::filesystem::path& dataDir);

// A contact item in the groupware stand-in's state file.
struct StoredContact {
    std::int64_t Id = 0;
    bool Customer = false;
    std::string Key;
    std::string Lastname;
};

// The contacts of the state file; nullopt while the stand-in is rewriting it, none before it wrote one.
std::optional<std::vector<StoredContact>> StoredContacts(const std::filesystem::path& stateFile);
// The same, waiting out a rewrite.
std::vector<StoredContact> StoredContactsNow(const std::filesystem::path& stateFile);

// settings past the initial set-up, with both logins on loopback over TLS and a short read time-out, activated at
// start; the groupware's protocol and port are left to the caller.
TSettings ReadyToSynchronise(TSettings settings, std::int32_t databasePort, const std::string& databasePassword,
                             const std::string& groupwarePassword);

} // namespace test
