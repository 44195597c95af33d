#include "app/control/zel_countdown.h"

#include <cmath>

#include "jobbase/zel_lang.h"

namespace {

std::string Replace(std::string text, std::string_view placeholder, const std::string& value) {
    const auto at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), value);
    return text;
}

} // namespace

std::string FormatText(const std::string& text, int value) {
    return Replace(text, "%d", std::to_string(value));
}

std::string FormatText(const std::string& text, const std::string& value) {
    return Replace(text, "%s", value);
}

int RoundHalfEven(double value) {
    // The default rounding mode of the floating-point environment rounds halves to even.
    return static_cast<int>(std::nearbyint(value));
}

std::string CountdownText(int secondsLeft, TCountdownMoment moment) {
    const int minutesFrom = moment == TCountdownMoment::Resume ? 120 : 121;
    if (secondsLeft == 1) return ZelLangText("TZelMain.OneSecondLeft", "Noch 1 Sekunde");
    if (secondsLeft >= minutesFrom) {
        return FormatText(ZelLangText("TZelMain.MinutesLeft", "Noch %d Minuten"), RoundHalfEven(secondsLeft / 60.0));
    }
    return FormatText(ZelLangText("TZelMain.SecondsLeft", "Noch %d Sekunden"), secondsLeft);
}
