#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <string>

#include "foundation/zel_utils.h"

namespace {

// A worker may format while the main thread switches language, so readers take a copy under the lock.
std::mutex formatsLock;
TLocaleFormats& ProcessFormats() {
    static TLocaleFormats formats;
    return formats;
}

void AppendNumber(std::string& out, long long value, int minDigits) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (value < 0) out += '-';
    if (static_cast<int>(digits.size()) < minDigits)
        out.append(static_cast<std::size_t>(minDigits) - digits.size(), '0');
    out += digits;
}

char LowerAscii(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
    }
    return true;
}

// 0 is Sunday, as the day names are kept.
int DayOfWeek(TDateTime value) {
    // 1899-12-30 was a Saturday.
    const auto days = static_cast<long long>(std::trunc(value.Days));
    return static_cast<int>(((days + 6) % 7 + 7) % 7);
}

class DateTimeWriter {
public:
    DateTimeWriter(TDateTime value, const TLocaleFormats& formats)
        : value_(value), parts_(DecodeDateTime(value)), formats_(formats) {}

    void Write(std::string_view format, std::string& out, int depth = 0) {
        // The 12-hour clock holds for the whole format once it names a half of the day.
        twelveHour_ = HasHalfOfDay(format);
        char lastSpecifier = 0;
        for (std::size_t pos = 0; pos < format.size();) {
            const char c = format[pos];
            const char lower = LowerAscii(c);
            const auto run = RunLength(format, pos);
            switch (lower) {
                case '"':
                case '\'': {
                    const auto end = format.find(c, pos + 1);
                    const auto literal = format.substr(pos + 1, end == std::string_view::npos ? end : end - pos - 1);
                    out += literal;
                    pos = end == std::string_view::npos ? format.size() : end + 1;
                    continue;
                }
                case '/': out += formats_.DateSeparator; break;
                case ':': out += formats_.TimeSeparator; break;
                case 'y': AppendNumber(out, run <= 2 ? parts_.Year % 100 : parts_.Year, run <= 2 ? 2 : 4); break;
                case 'm':
                    if (lastSpecifier == 'h' && run <= 2) {
                        AppendNumber(out, parts_.Minute, run == 1 ? 1 : 2);
                    } else if (run <= 2) {
                        AppendNumber(out, parts_.Month, run);
                    } else {
                        out += (run == 3 ? formats_.ShortMonthNames : formats_.LongMonthNames)[parts_.Month - 1];
                    }
                    break;
                case 'd':
                    if (run <= 2) {
                        AppendNumber(out, parts_.Day, run);
                    } else if (run <= 4) {
                        out += (run == 3 ? formats_.ShortDayNames : formats_.LongDayNames)[DayOfWeek(value_)];
                    } else {
                        Nested(run == 5 ? formats_.ShortDateFormat : formats_.LongDateFormat, out, depth);
                    }
                    break;
                case 'h': AppendNumber(out, Hour(), run == 1 ? 1 : 2); break;
                case 'n': AppendNumber(out, parts_.Minute, run == 1 ? 1 : 2); break;
                case 's': AppendNumber(out, parts_.Second, run == 1 ? 1 : 2); break;
                case 'z': AppendNumber(out, parts_.Millisecond, run == 1 ? 1 : 3); break;
                case 't': Nested(run == 1 ? formats_.ShortTimeFormat : formats_.LongTimeFormat, out, depth); break;
                case 'c':
                    Nested(formats_.ShortDateFormat, out, depth);
                    if (parts_.Hour != 0 || parts_.Minute != 0 || parts_.Second != 0 || parts_.Millisecond != 0) {
                        out += ' ';
                        Nested(formats_.LongTimeFormat, out, depth);
                    }
                    break;
                case 'a':
                    if (const auto written = HalfOfDay(format.substr(pos), out)) {
                        pos += written;
                        continue;
                    }
                    out += c;
                    break;
                default: out.append(format.substr(pos, run)); break;
            }
            if (lower == 'y' || lower == 'm' || lower == 'd' || lower == 'h' || lower == 'n' || lower == 's' ||
                lower == 'z')
                lastSpecifier = lower;
            pos += run;
        }
    }

private:
    // The letters of one specifier repeat; separators and other text go one by one.
    static std::size_t RunLength(std::string_view format, std::size_t pos) {
        const char lower = LowerAscii(format[pos]);
        if (std::string_view("ymdhnszt").find(lower) == std::string_view::npos) return 1;
        std::size_t end = pos + 1;
        while (end < format.size() && LowerAscii(format[end]) == lower) ++end;
        return end - pos;
    }

    static bool HasHalfOfDay(std::string_view format) {
        for (std::size_t pos = 0; pos < format.size(); ++pos) {
            const auto rest = format.substr(pos);
            if (StartsWithNoCase(rest, "am/pm") || StartsWithNoCase(rest, "a/p") || StartsWithNoCase(rest, "ampm"))
                return true;
        }
        return false;
    }

    // Writes the half of the day that format begins with; the count of format characters used, or 0.
    std::size_t HalfOfDay(std::string_view format, std::string& out) const {
        const bool pm = parts_.Hour >= 12;
        if (StartsWithNoCase(format, "am/pm")) {
            out += format.substr(pm ? 3 : 0, 2);
            return 5;
        }
        if (StartsWithNoCase(format, "a/p")) {
            out += format[pm ? 2 : 0];
            return 3;
        }
        if (StartsWithNoCase(format, "ampm")) {
            out += pm ? formats_.TimePMString : formats_.TimeAMString;
            return 4;
        }
        return 0;
    }

    [[nodiscard]] int Hour() const {
        if (!twelveHour_) return parts_.Hour;
        const int hour = parts_.Hour % 12;
        return hour == 0 ? 12 : hour;
    }

    // A format that names another one (short date, long time); a format naming itself goes no deeper.
    void Nested(const std::string& format, std::string& out, int depth) const {
        if (depth >= 2) return;
        DateTimeWriter(value_, formats_).Write(format, out, depth + 1);
    }

    TDateTime value_;
    TDateTimeParts parts_;
    const TLocaleFormats& formats_;
    bool twelveHour_ = false;
};

[[noreturn]] void InvalidFloat(std::string_view text) {
    throw std::invalid_argument(std::string(text) + " is not a valid floating point value");
}

} // namespace

TLocaleFormats GetLocaleFormats() {
    const std::lock_guard lock(formatsLock);
    return ProcessFormats();
}

void SetLocaleFormats(const TLocaleFormats& formats) {
    const std::lock_guard lock(formatsLock);
    ProcessFormats() = formats;
}

std::string FormatDateTime(std::string_view format, TDateTime value, const TLocaleFormats& formats) {
    std::string out;
    DateTimeWriter(value, formats).Write(format, out);
    return out;
}

std::string FormatByteSize(std::int64_t size) {
    constexpr std::int64_t kKilo = 1024;
    if (size < kKilo) return std::to_string(size) + " B";
    const auto [unit, name] = size < kKilo * kKilo                   ? std::pair(kKilo, " KB")
                              : size < kKilo * kKilo * kKilo         ? std::pair(kKilo * kKilo, " MB")
                              : size < kKilo * kKilo * kKilo * kKilo ? std::pair(kKilo * kKilo * kKilo, " GB")
                                                                     : std::pair(kKilo * kKilo * kKilo * kKilo, " TB");
    // One decimal, a half rounded away from zero.
    const auto tenths = std::llround(static_cast<double>(size) / static_cast<double>(unit) * 10.0);
    return std::to_string(tenths / 10) + GetLocaleFormats().DecimalSeparator + std::to_string(tenths % 10) + name;
}

std::string FormatDuration(std::uint32_t seconds, bool hideZeroHours, bool hideZeroMinutes) {
    std::string result;
    const auto hours = seconds / 3600;
    if (!hideZeroHours || hours != 0) {
        AppendNumber(result, hours, 2);
        result += ':';
    }
    const auto minutes = seconds % 3600 / 60;
    if (!hideZeroMinutes || minutes != 0) {
        AppendNumber(result, minutes, 2);
        result += ':';
    }
    AppendNumber(result, seconds % 60, 2);
    return result;
}

std::string DateTimeToSqlStr(TDateTime value) {
    if (value.IsZero()) return "0000-00-00 00:00:00";
    const auto parts = DecodeDateTime(value);
    std::string result;
    AppendNumber(result, parts.Year, 4);
    result += '-';
    AppendNumber(result, parts.Month, 2);
    result += '-';
    AppendNumber(result, parts.Day, 2);
    result += ' ';
    AppendNumber(result, parts.Hour, 2);
    result += ':';
    AppendNumber(result, parts.Minute, 2);
    result += ':';
    AppendNumber(result, parts.Second, 2);
    return result;
}

std::string DateTimeToDisplayStr(TDateTime value, bool emptyWhenZero) {
    if (value.IsZero() && emptyWhenZero) return {};
    const auto formats = GetLocaleFormats();
    return FormatDateTime(formats.ShortDateFormat, value, formats) + ' ' +
           FormatDateTime(formats.LongTimeFormat, value, formats);
}

std::string FloatToStrDot(double value, char decimalChar) {
    if (value == 0 || std::isnan(value)) return "0.0";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    // The shortest digits that read back as the same number, so that no binary noise reaches a peer; at most 15
    // decimals, the last of them rounded.
    std::array<char, 400> buffer{};
    auto written = std::to_chars(buffer.begin(), buffer.end(), value, std::chars_format::fixed).ptr;
    std::string result(buffer.data(), written);
    auto dot = result.find('.');
    if (dot != std::string::npos && result.size() - dot - 1 > 15) {
        written = std::to_chars(buffer.begin(), buffer.end(), value, std::chars_format::fixed, 15).ptr;
        result.assign(buffer.data(), written);
        result.resize(std::max(result.find_last_not_of('0'), result.find('.') + 1) + 1);
    }
    dot = result.find('.');
    if (dot == std::string::npos) {
        dot = result.size();
        result += ".0";
    }
    if (decimalChar != '.') result[dot] = decimalChar;
    return result;
}

double StrToFloatDot(std::string_view text, char decimalChar) {
    std::string number(text);
    if (decimalChar != '.') {
        if (const auto at = number.find(decimalChar); at != std::string::npos) number[at] = '.';
    }
    // Blanks around the number, a sign, digits with at most one point, an exponent: nothing else reads as a
    // number (no hexadecimal form, no "inf" or "nan").
    std::string_view rest = number;
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    const bool negative = !rest.empty() && rest.front() == '-';
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) rest.remove_prefix(1);
    std::size_t pos = 0;
    const auto digits = [&] {
        const auto start = pos;
        while (pos < rest.size() && std::isdigit(static_cast<unsigned char>(rest[pos])) != 0) ++pos;
        return pos - start;
    };
    auto mantissa = digits();
    if (pos < rest.size() && rest[pos] == '.') {
        ++pos;
        mantissa += digits();
    }
    if (mantissa == 0) InvalidFloat(number);
    if (pos < rest.size() && (rest[pos] == 'e' || rest[pos] == 'E')) {
        ++pos;
        if (pos < rest.size() && (rest[pos] == '-' || rest[pos] == '+')) ++pos;
        if (digits() == 0) InvalidFloat(number);
    }
    if (pos != rest.size()) InvalidFloat(number);

    double value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc() || end != rest.data() + rest.size()) InvalidFloat(number);
    return negative ? -value : value;
}
