#pragma once

#include <string_view>

namespace platform {

// Takes the lock called name for the rest of the process; false when another holder has it (another process, or
// an earlier call of this one). Started programs do not inherit it. Throws std::system_error when the lock cannot
// be made at all.
bool TryLockInstance(std::string_view name);

} // namespace platform
