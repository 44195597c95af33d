#pragma once

#include <string>

namespace platform {

// The system's trusted root certificates as PEM text, for the TLS libraries that cannot read them where the system
// keeps them (Windows: the certificate store, of the user and of the machine). Empty where those libraries find the
// system's certificates by themselves (POSIX), and where none can be read.
std::string SystemRootCertificatesPem();

} // namespace platform
