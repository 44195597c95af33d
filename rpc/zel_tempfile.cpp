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
