#pragma once

// The texts of the countdown to the next pass, in the language in force, and the filling of a placeholder that the
// window's other texts share.

#include <string>
#include <string_view>

// The minutes text starts above 120 seconds while counting down, and at 120 on a wake-up.
enum class TCountdownMoment { Tick, Resume };

// "Noch 1 Sekunde", "Noch %d Sekunden" or "Noch %d Minuten" with the minutes rounded, halves to even.
std::string CountdownText(int secondsLeft, TCountdownMoment moment);

// Rounded to the nearest integer, halves to even.
int RoundHalfEven(double value);

// text with its first placeholder (%d or %s) replaced.
std::string FormatText(const std::string& text, int value);
std::string FormatText(const std::string& text, const std::string& value);
