#include "platform/instance_lock.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/windows/wide.h"

namespace platform {

bool TryLockInstance(std::string_view name) {
    // The session's own namespace: another user's session runs its own instance. A backslash would name a
    // namespace, so it cannot stand in the name.
    std::string local(name);
    for (char& c : local)
        if (c == '\\') c = '_';
    // Not inheritable: started programs never hold it once this process has ended.
    windows::Handle mutex(::CreateMutexW(nullptr, FALSE, windows::Widen("Local\\" + local).c_str()));
    const DWORD error = ::GetLastError();
    if (!mutex) {
        // Another user's object of that name, which we may not open, is held too.
        if (error == ERROR_ACCESS_DENIED) return false;
        windows::ThrowLastError("Cannot create the mutex \"" + local + "\"", error);
    }
    if (error == ERROR_ALREADY_EXISTS) return false;
    // Held, and so never closed, until the process ends.
    static std::mutex heldLock;
    static std::vector<HANDLE> held;
    const std::lock_guard guard(heldLock);
    held.push_back(mutex.Release());
    return true;
}

} // namespace platform
