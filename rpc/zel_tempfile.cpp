#include "rpc/zel_tempfile.h"

#include <stdexcept>

#include "foundation/ansi.h"
#include "foundation/zel_utils.h"

std::filesystem::path NewTransferFileName(const std::filesystem::path& dataDirectory) {
    if (dataDirectory.empty() || !ForceDirs(dataDirectory)) throw std::runtime_error("Invalid data directory");
    return dataDirectory / (AnsiLowerCase(GenerateUniqueHash()) + ".tmp");
}

TZelTempFileGuard::~TZelTempFileGuard() {
    if (!path_.empty()) DeleteFileSafe(path_);
}

std::string PathToAnsi(const std::filesystem::path& path) {
    const auto utf8 = path.u8string();
    return Utf8ToAnsi(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}
