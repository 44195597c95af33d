#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "foundation/ansi.h"
#include "foundation/zel_utils.h"

namespace {

// Puts the process's formats back whatever a test did to them.
struct FormatsGuard {
    TLocaleFormats saved = GetLocaleFormats();
    FormatsGuard() = default;
    FormatsGuard(const FormatsGuard&) = delete;
    FormatsGuard& operator=(const FormatsGuard&) = delete;
    ~FormatsGuard() { SetLocaleFormats(saved); }
};

TLocaleFormats English() {
    TLocaleFormats formats;
    formats.DecimalSeparator = '.';
    formats.ThousandSeparator = ',';
    formats.DateSeparator = '/';
    formats.ShortDateFormat = "mm/dd/yyyy";
    formats.LongTimeFormat = "h:nn:ss AM/PM";
    formats.TimeAMString = "AM";
    formats.TimePMString = "PM";
    return formats;
}

// A Saturday afternoon.
const TDateTime kSample = EncodeDateTime({2026, 3, 7, 14, 5, 9, 45});

} // namespace

TEST(Formatting, FormatDateTimePictures) {
    TLocaleFormats german;
    TLocaleFormats odd;
    odd.DateSeparator = '-';
    odd.TimeSeparator = '.';
    struct Case {
        std::string_view format;
        const TLocaleFormats& formats;
        std::string expected;
    };
    const Case cases[] = {
        {"yyyy-mm-dd hh:nn:ss,zzz", german, "2026-03-07 14:05:09,045"},
        {"yyyy-mm-dd hh:nn:ss,zzz", odd, "2026-03-07 14.05.09,045"}, // the log file's stamp takes the separator
        {"dd/mm/yyyy", odd, "07-03-2026"},
        {"d.m.yy h:n:s.z", german, "7.3.26 14:5:9.45"},
        {"hh:mm", german, "14:05"}, // minutes right after the hour
        {"ddd, dd. mmm", german, "Sa, 07. M\xE4r"},
        {"dddd, d. mmmm", german, "Samstag, 7. März"_ansi},
        {"ddddd", german, "07.03.2026"},
        {"dddddd", german, "Samstag, 7. März 2026"_ansi},
        {"t|tt", german, "14:05|14:05:09"},
        {"c", german, "07.03.2026 14:05:09"},
        {"c", English(), "03/07/2026 2:05:09 PM"},
        {"h:nn am/pm, A/P, ampm", English(), "2:05 pm, P, PM"},
        {"'yyyy' \"dd\" yyyy", german, "yyyy dd 2026"},
        {"YYYY-MM-DD", german, "2026-03-07"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, kSample, c.formats), c.expected) << c.format;

    const auto midnight = EncodeDateTime({2026, 3, 8});
    EXPECT_EQ(FormatDateTime("c", midnight, german), "08.03.2026");
    EXPECT_EQ(FormatDateTime("h am/pm ddd", midnight, English()), "12 am So");
}

TEST(Formatting, DisplayAndSqlTexts) {
    const FormatsGuard guard;
    EXPECT_EQ(DateTimeToDisplayStr(kSample, true), "07.03.2026 14:05:09");
    EXPECT_EQ(DateTimeToDisplayStr({}, true), "");
    EXPECT_EQ(DateTimeToDisplayStr({}, false), "30.12.1899 00:00:00");
    SetLocaleFormats(English());
    EXPECT_EQ(DateTimeToDisplayStr(kSample, false), "03/07/2026 2:05:09 PM");

    EXPECT_EQ(DateTimeToSqlStr(kSample), "2026-03-07 14:05:09");
    EXPECT_EQ(DateTimeToSqlStr(EncodeDateTime({987, 1, 2, 3, 4, 5, 999})), "0987-01-02 03:04:05");
    EXPECT_EQ(DateTimeToSqlStr({}), "0000-00-00 00:00:00");
}

TEST(Formatting, ByteSizesAndDurations) {
    const FormatsGuard guard;
    struct Case {
        std::int64_t size;
        std::string_view expected;
    };
    const Case cases[] = {
        {1023, "1023 B"},
        {-5, "-5 B"},
        {0, "0 B"},
        {1024, "1,0 KB"},
        {1280, "1,3 KB"}, // 1.25: the half rounds up
        {1048575, "1024,0 KB"},
        {1048576, "1,0 MB"},
        {5LL << 29, "2,5 GB"},
        {1LL << 40, "1,0 TB"},
        {1LL << 50, "1024,0 TB"},
        {std::numeric_limits<std::int64_t>::max(), "8388608,0 TB"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatByteSize(c.size), c.expected) << c.size;
    SetLocaleFormats(English());
    EXPECT_EQ(FormatByteSize(1024), "1.0 KB");

    EXPECT_EQ(FormatDuration(3725, false, false), "01:02:05");
    EXPECT_EQ(FormatDuration(360000, false, false), "100:00:00");
    EXPECT_EQ(FormatDuration(0, false, false), "00:00:00");
    EXPECT_EQ(FormatDuration(125, true, false), "02:05");
    EXPECT_EQ(FormatDuration(59, true, true), "59");
    EXPECT_EQ(FormatDuration(3605, true, true), "01:05"); // hours kept, the zero minutes hidden
}

TEST(Formatting, FloatsWithAChosenDecimalCharacter) {
    struct Case {
        double value;
        char decimalChar;
        std::string_view expected;
    };
    const Case cases[] = {
        {2, '.', "2.0"},
        {0.5, ',', "0,5"},
        {-1.25, '.', "-1.25"},
        {0, '.', "0.0"},
        {std::nan(""), '.', "0.0"},
        {0.1, '.', "0.1"},
        {0.1 + 0.2, '.', "0.3"},       // at most 15 decimals
        {1234567.1, '.', "1234567.1"}, // no binary noise
        {1e-20, '.', "0.0"},
        {1e20, '.', "100000000000000000000.0"},
        {-123456789012.5, ',', "-123456789012,5"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStrDot(c.value, c.decimalChar), c.expected) << c.value;

    EXPECT_DOUBLE_EQ(StrToFloatDot("1.5"), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloatDot("1,5", ','), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloatDot("-2e3"), -2000);
    EXPECT_DOUBLE_EQ(StrToFloatDot("+.5"), 0.5);
    EXPECT_DOUBLE_EQ(StrToFloatDot(" 7 "), 7);
    EXPECT_DOUBLE_EQ(StrToFloatDot("1E-2"), 0.01);
    EXPECT_DOUBLE_EQ(StrToFloatDot(FloatToStrDot(1.0 / 3)), 0.333333333333333);

    for (const std::string_view bad : {"", "abc", "1e", "inf", "nan", "0x10", "1,5", "1.5.2", "--1", "1 2"})
        EXPECT_THROW((void)StrToFloatDot(bad), std::invalid_argument) << bad;
    try {
        (void)StrToFloatDot("1,5,2", ',');
        FAIL() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "1.5,2 is not a valid floating point value");
    }
}

TEST(Formatting, LocaleSwitchNeverTearsAReader) {
    const FormatsGuard guard;
    const TLocaleFormats german;
    const auto english = English();
    std::atomic<bool> done{false};
    std::thread switcher([&] {
        for (int i = 0; i < 20000; ++i) SetLocaleFormats(i % 2 == 0 ? english : german);
        done = true;
    });
    int torn = 0;
    while (!done) {
        const auto formats = GetLocaleFormats();
        if ((formats.DecimalSeparator == '.') != (formats.ShortDateFormat == "mm/dd/yyyy")) ++torn;
    }
    switcher.join();
    EXPECT_EQ(torn, 0);
}
