#include "platform/certificates.h"

#include <windows.h>

#include <wincrypt.h>

#include <memory>

namespace platform {

std::string SystemRootCertificatesPem() {
    // The logical "ROOT" store of the user holds the machine's roots too, and those that group policy adds.
    const auto close = [](HCERTSTORE opened) { ::CertCloseStore(opened, 0); };
    const std::unique_ptr<void, decltype(close)> store(::CertOpenSystemStoreW(0, L"ROOT"), close);
    if (!store) return {};
    std::string pem;
    // Each turn frees the certificate before; the last turn returns none.
    PCCERT_CONTEXT certificate = nullptr;
    while ((certificate = ::CertEnumCertificatesInStore(store.get(), certificate)) != nullptr) {
        if (certificate->dwCertEncodingType != X509_ASN_ENCODING) continue;
        DWORD size = 0;
        const auto* der = certificate->pbCertEncoded;
        const DWORD length = certificate->cbCertEncoded;
        if (!::CryptBinaryToStringA(der, length, CRYPT_STRING_BASE64HEADER, nullptr, &size) || size == 0) continue;
        std::string block(size, '\0');
        if (!::CryptBinaryToStringA(der, length, CRYPT_STRING_BASE64HEADER, block.data(), &size)) continue;
        block.resize(size);
        while (!block.empty() && block.back() == '\0') block.pop_back();
        pem += block;
    }
    return pem;
}

} // namespace platform
