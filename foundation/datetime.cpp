#include "foundation/datetime.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/clock.h"

namespace {

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
// Days from 1899-12-30 to 1970-01-01.
constexpr std::int64_t kUnixEpochDays = 25'569;

// Days since 1970-01-01 of a civil date (proleptic Gregorian), after Howard Hinnant's algorithm.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

} // namespace

TDateTime EncodeDateTime(const TDateTimeParts& parts) {
    const auto days = DaysFromCivil(parts.Year, static_cast<unsigned>(parts.Month), static_cast<unsigned>(parts.Day)) +
                      kUnixEpochDays;
    const double fraction =
        ((parts.Hour * 60.0 + parts.Minute) * 60.0 + parts.Second + parts.Millisecond / 1000.0) / 86400.0;
    // Before the epoch the whole part counts backwards while the fraction still counts forwards.
    return {days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction};
}

TDateTimeParts DecodeDateTime(TDateTime value) {
    const double whole = std::trunc(value.Days);
    const double fraction = std::fabs(value.Days - whole);
    auto days = static_cast<std::int64_t>(whole);
    auto millis = static_cast<std::int64_t>(std::llround(fraction * kMillisecondsPerDay));
    if (millis >= kMillisecondsPerDay) {
        millis -= kMillisecondsPerDay;
        days += value.Days >= 0 ? 1 : -1;
    }
    TDateTimeParts parts;
    CivilFromDays(days - kUnixEpochDays, parts.Year, parts.Month, parts.Day);
    parts.Millisecond = static_cast<int>(millis % 1000);
    parts.Second = static_cast<int>(millis / 1000 % 60);
    parts.Minute = static_cast<int>(millis / 60000 % 60);
    parts.Hour = static_cast<int>(millis / 3600000);
    return parts;
}

TDateTime Now() {
    const auto now = std::chrono::system_clock::now();
    const auto seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::tm local = platform::LocalTime(seconds);
    return EncodeDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                           local.tm_sec, static_cast<int>(millis)});
}

std::int64_t DateTimeToUnixSeconds(TDateTime value) {
    return std::llround((value.Days - static_cast<double>(kUnixEpochDays)) * 86400.0);
}

TDateTime UnixSecondsToDateTime(std::int64_t seconds) {
    return {static_cast<double>(kUnixEpochDays) + static_cast<double>(seconds) / 86400.0};
}
