#include "platform/certificates.h"

namespace platform {

std::string SystemRootCertificatesPem() {
    // OpenSSL's own default locations are the system's here.
    return {};
}

} // namespace platform
