#include "foundation/datetime.h"

#include <gtest/gtest.h>

TEST(DateTime, DayCountMatchesTheRpcpForm) {
    struct Case {
        TDateTimeParts parts;
        double days;
    };
    const Case cases[] = {
        {{1899, 12, 30}, 0.0},
        {{1900, 1, 1}, 2.0},
        {{1970, 1, 1}, 25569.0},
        {{2000, 1, 1, 12, 0, 0}, 36526.5},
        {{2024, 2, 29, 6, 0, 0}, 45351.25},
        {{1899, 12, 29, 6, 0, 0}, -1.25},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(EncodeDateTime(c.parts).Days, c.days);
        EXPECT_EQ(DecodeDateTime({c.days}), c.parts);
    }
}

TEST(DateTime, MillisecondsRoundAndCarry) {
    const auto value = EncodeDateTime({2026, 12, 31, 23, 59, 59, 999});
    EXPECT_EQ(DecodeDateTime(value), (TDateTimeParts{2026, 12, 31, 23, 59, 59, 999}));
    EXPECT_EQ(DecodeDateTime({value.Days + 0.6 / 86'400'000}), (TDateTimeParts{2027, 1, 1}));
}

TEST(DateTime, UnixSeconds) {
    EXPECT_EQ(DateTimeToUnixSeconds(EncodeDateTime({1970, 1, 1})), 0);
    EXPECT_EQ(DateTimeToUnixSeconds(EncodeDateTime({2001, 9, 9, 1, 46, 40})), 1'000'000'000);
    EXPECT_EQ(DecodeDateTime(UnixSecondsToDateTime(1'000'000'000)), (TDateTimeParts{2001, 9, 9, 1, 46, 40}));
}
