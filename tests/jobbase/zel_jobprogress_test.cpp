#include <gtest/gtest.h>

#include <functional>
#include <stop_token>

#include "jobbase/zel_jobprogress.h"

namespace {

TEST(JobState, OnlyANewValueMarksAChange) {
    struct Case {
        const char* Name;
        std::function<void(TZelJobState&)> Set;
        bool Changes;
    };
    const Case cases[] = {
        {"same caption", [](TZelJobState& s) { s.SetCaption("Kunden"); }, false},
        {"new caption", [](TZelJobState& s) { s.SetCaption("Lieferanten"); }, true},
        {"same detail", [](TZelJobState& s) { s.SetDetail("1 von 3"); }, false},
        {"same position", [](TZelJobState& s) { s.SetPosition(7); }, false},
        {"new position", [](TZelJobState& s) { s.SetPosition(8); }, true},
        {"same maximum", [](TZelJobState& s) { s.SetMax(100); }, false},
        {"new maximum", [](TZelJobState& s) { s.SetMax(3); }, true},
        {"same counter", [](TZelJobState& s) { s.SetRateCounter(500); }, false},
        {"new counter reading", [](TZelJobState& s) { s.SetRateCounter(501); }, true},
        {"new start reading", [](TZelJobState& s) { s.SetRateStartCounter(1); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TZelJobState state;
        EXPECT_TRUE(state.Changed()) << "a new job counts as changed";
        state.SetCaption("Kunden");
        state.SetDetail("1 von 3");
        state.SetPosition(7);
        state.SetRateCounter(500);
        state.ClearChanged();
        c.Set(state);
        EXPECT_EQ(state.Changed(), c.Changes);
    }
}

TEST(JobState, StartsEmptyAndCancelsOnce) {
    TZelJobState state;
    EXPECT_EQ(state.Snapshot(), TZelSimpleThreadProgress{});
    EXPECT_EQ(state.GetMax(), 100);
    EXPECT_FALSE(state.GetShowRate());
    EXPECT_FALSE(state.Finished());
    EXPECT_FALSE(state.Cancel());
    EXPECT_TRUE(state.Finished());
    EXPECT_TRUE(state.Cancel()) << "reports that it was cancelled already";
}

TEST(JobState, OnlyACancelRunsTheCallbacksOnItsTokenAndEachOnce) {
    TZelJobState state;
    int calls = 0;
    const std::stop_callback before(state.CancelToken(), [&] { ++calls; });
    state.StopAfterStep();
    EXPECT_TRUE(state.Finished()) << "the job stops at its next look";
    EXPECT_FALSE(state.Cancelled());
    EXPECT_EQ(calls, 0) << "a stop after the step interrupts no wait";

    state.Cancel();
    state.Cancel();
    EXPECT_EQ(calls, 1);
    const std::stop_callback after(state.CancelToken(), [&] { ++calls; });
    EXPECT_EQ(calls, 2) << "a callback hung on after the cancel runs at once";
}

} // namespace
