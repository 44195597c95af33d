#include "rpc/zel_tempfile.h"

#include <fstream>
#include <stdexcept>

#include "foundation/ansi.h"
#include "foundation/zel_utils.h"
#include "rpc/zel_inflate.h"

std::filesystem::path NewTransferFileName(const std::filesystem::path& dataDirectory) {
    if (dataDirectory.empty() || !ForceDirs(dataDirectory)) throw std::runtime_error("Invalid data directory");
    return dataDirectory / (AnsiLowerCase(GenerateUniqueHash()) + ".tmp");
}

void CompressToTransferFile(const std::filesystem::path& file, const std::filesystem::path& dataDirectory,
                            TZelTempFileGuard& target) {
    target.Reset(NewTransferFileName(dataDirectory));
    std::fstream source(file, std::ios::in | std::ios::binary);
    std::fstream dest(target.path(), std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    if (!source || !dest || !CompressStreamFast(source, dest)) throw std::runtime_error("Error compressing file");
}

TZelInflateResult InflateTransferFile(const std::filesystem::path& file, const std::filesystem::path& dataDirectory) {
    const TZelTempFileGuard copy(NewTransferFileName(dataDirectory));
    bool copied = false;
    try {
        copied = CopyFileByStream(file, copy.path());
    } catch (const std::exception&) {
    }
    if (!copied) return TZelInflateResult::CopyFailed;
    return InflateFileBounded(copy.path(), file) ? TZelInflateResult::Done : TZelInflateResult::InflateFailed;
}

TZelTempFileGuard::~TZelTempFileGuard() {
    if (!path_.empty()) DeleteFileSafe(path_);
}
