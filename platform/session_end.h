#pragma once

namespace platform {

// The requests of the system to end the program (on POSIX: SIGTERM, SIGINT and SIGHUP). From the first call on,
// such a request no longer ends the process at once; it makes a byte readable on the returned descriptor, which the
// program's event loop watches so that it can end in order. Later calls return the same descriptor. Throws
// std::system_error when the requests cannot be caught.
int SessionEndDescriptor();

// Takes the waiting requests off the descriptor; returns how many there were.
int TakeSessionEndRequests();

} // namespace platform
