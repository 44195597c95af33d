#pragma once

#include <ctime>

namespace platform {

// The broken-down local time of a moment, in the user's time zone.
std::tm LocalTime(std::time_t moment);

} // namespace platform
