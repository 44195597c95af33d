#include "app/settings/encipher.h"

#include <exception>
#include <istream>
#include <ostream>

#include "app/settings/deployment.h"
#include "foundation/ansi.h"
#include "foundation/zel_systempassword.h"

namespace {

constexpr const char* kUsage =
    "Usage: fenwix-encipher DEPLOYMENT-FILE\n"
    "Reads values from standard input, one per line, and writes each enciphered with the SystemPassword of\n"
    "DEPLOYMENT-FILE, for StorageUser, StoragePassword, ErpMailPassword and ErpMailSalt.\n";

} // namespace

int RunEncipher(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err) {
    if (arguments.size() != 1 || arguments[0].starts_with('-')) {
        err << kUsage;
        return 2;
    }
    try {
        const std::filesystem::path file = arguments[0];
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(file, ignored)) {
            err << "fenwix-encipher: " << file.string() << " does not exist\n";
            return 1;
        }
        const auto deployment = ReadDeployment(file);
        if (deployment.SystemPassword.empty()) {
            // An installation's own password would make values that no other installation can read.
            err << "fenwix-encipher: " << file.string() << " has no SystemPassword in [Deployment]\n";
            return 1;
        }
        SetSystemPassword(deployment.SystemPassword);

        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (line.ends_with('\r')) line.pop_back();
            const auto value = Utf8ToAnsi(line);
            if (AnsiToUtf8(value) != line) {
                err << "fenwix-encipher: line " << number
                    << " is not UTF-8 text that Windows-1252 can hold; nothing was written for it\n";
                return 1;
            }
            out << EncodeWithSystemPassword(value) << '\n';
        }
        out.flush();
        return out ? 0 : 1;
    } catch (const std::exception& error) {
        err << "fenwix-encipher: " << error.what() << '\n';
        return 1;
    }
}
