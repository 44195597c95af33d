#include "platform/session_end.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

int writeEnd = -1;
int readEnd = -1;

// Only what is safe in a signal handler: one write, errno kept for the interrupted code.
void OnSignal(int /*signal*/) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = write(writeEnd, &byte, 1);
    errno = saved;
}

void Install() {
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    readEnd = ends[0];
    writeEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        if (sigaction(signal, &action, nullptr) != 0) {
            throw std::system_error(errno, std::generic_category(), "sigaction");
        }
    }
}

} // namespace

int SessionEndDescriptor() {
    static std::once_flag once;
    std::call_once(once, Install);
    return readEnd;
}

int TakeSessionEndRequests() {
    if (readEnd < 0) return 0;
    int count = 0;
    std::array<char, 64> buffer{};
    for (;;) {
        const auto got = read(readEnd, buffer.data(), buffer.size());
        if (got <= 0) break;
        count += static_cast<int>(got);
    }
    return count;
}

} // namespace platform

namespace platform {

// By value, as the systems that keep the handler take it.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void WatchSessionMessages(std::function<void(SessionEvent)> /*handler*/) {}

} // namespace platform
