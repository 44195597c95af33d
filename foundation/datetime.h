#pragma once

// A date-time is a day count from 1899-12-30 00:00:00 with the time of day as its fraction, in local time. That is
// the form that travels in RPCP bodies as 8 bytes, so it is kept as the one representation in memory.

#include <compare>
#include <cstdint>

struct TDateTime {
    double Days = 0;

    friend auto operator<=>(const TDateTime&, const TDateTime&) = default;
    [[nodiscard]] bool IsZero() const { return Days == 0; }
};

struct TDateTimeParts {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;

    friend bool operator==(const TDateTimeParts&, const TDateTimeParts&) = default;
};

// Parts to the day count and back; the day count is rounded to the nearest millisecond on decoding. Dates before
// 1899-12-30 follow the same rule as the count they come from: the fraction counts forward from the day's start.
TDateTime EncodeDateTime(const TDateTimeParts& parts);
TDateTimeParts DecodeDateTime(TDateTime value);

// The current local time.
TDateTime Now();

// Seconds since 1970-01-01 00:00:00 of the same clock, and back; rounded to the nearest second.
std::int64_t DateTimeToUnixSeconds(TDateTime value);
TDateTime UnixSecondsToDateTime(std::int64_t seconds);
