#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// The requests of the system to end the program (on POSIX: SIGTERM, SIGINT and SIGHUP). From the first call on,
// such a request no longer ends the process at once; it makes a byte readable on the returned descriptor, which the
// program's event loop watches so that it can end in order. Later calls return the same descriptor. Returns -1 where
// the system announces the end as a message instead (Windows: see WatchSessionMessages). Throws std::system_error
// when the requests cannot be caught.
int SessionEndDescriptor();

// Takes the waiting requests off the descriptor; returns how many there were.
int TakeSessionEndRequests();

enum class SessionEvent : std::uint8_t {
    // The session ends now (log-off or shut-down): the handler ends the program in order before it returns, since
    // the system may end the process as soon as it has.
    Ending,
    // An announced end was called off by the user or another program.
    EndCalledOff,
    Suspend,
    Resume,
};

// Where the system announces log-off, shut-down, sleep and waking as window messages (Windows), calls handler for
// each, in the thread that made this call, while that thread's event loop runs. The first call starts watching; a
// later one replaces the handler. Elsewhere nothing is announced this way and the call does nothing (POSIX: the
// end through SessionEndDescriptor, sleep through the login manager). Throws std::system_error when watching cannot
// start.
void WatchSessionMessages(std::function<void(SessionEvent)> handler);

} // namespace platform
