#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QThread>

#include "tests/ui/worker_fixture.h"
#include "ui/zel_startjob.h"

namespace {

using test::WaitForMain;

class StartJob : public test::WorkerTest {};

// What the continuations saw, in order.
struct Seen {
    std::vector<std::string> Events;
    bool InMainThread = true;

    void Note(std::string event) {
        InMainThread = InMainThread && QThread::currentThread() == qApp->thread();
        Events.push_back(std::move(event));
    }
    TZelJob<std::string> Job() {
        return {
            .Caption = "Kunden",
            .Detail = "werden geladen",
            .Position = 7,
            .ShowCancel = false,
            .OnDone =
                [this](bool success, const std::optional<std::string>& result) {
                    Note(std::string(success ? "done" : "failed") + " with " + result.value_or("nothing"));
                },
            .OnFailed =
                [this](const std::exception_ptr& failure) {
                    try {
                        std::rethrow_exception(failure);
                    } catch (const std::exception& e) {
                        Note(std::string("failure ") + e.what());
                    }
                },
        };
    }
};

TEST_F(StartJob, HandsTheResultOrTheFailureToTheMainThreadInOrder) {
    struct Case {
        const char* Name;
        std::function<std::shared_ptr<TZelSimpleThread>(TZelJob<std::string>)> Start;
        std::vector<std::string> Expected;
    };
    const auto make = [this] { return TZelSimpleThread::Create(form_.get(), lock_); };
    const Case cases[] = {
        {"returned",
         [&](TZelJob<std::string> job) {
             return ::StartJob(make(), std::move(job), [](TZelJobProgress&) { return std::string("drei"); });
         },
         {"done with drei"}},
        {"filled in place",
         [&](TZelJob<std::string> job) {
             return ::StartJob(make(), std::move(job), [](TZelJobProgress&, std::string& out) { out = "zwei"; });
         },
         {"done with zwei"}},
        {"failed after filling part",
         [&](TZelJob<std::string> job) {
             return ::StartJob(make(), std::move(job), [](TZelJobProgress&, std::string& out) {
                 out = "halb";
                 throw std::runtime_error("kaputt");
             });
         },
         {"failed with halb", "failure kaputt"}},
        {"failed before returning",
         [&](TZelJob<std::string> job) {
             return ::StartJob(make(), std::move(job),
                               [](TZelJobProgress&) -> std::string { throw std::runtime_error("weg"); });
         },
         {"failed with nothing", "failure weg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Seen seen;
        const auto thread = c.Start(seen.Job());
        const TZelSimpleThreadProgress shown = thread->State().Snapshot();
        EXPECT_EQ(shown.Caption, "Kunden");
        EXPECT_EQ(shown.Detail, "werden geladen");
        EXPECT_EQ(shown.Max, 100);
        EXPECT_FALSE(thread->ShowCancel());
        ASSERT_TRUE(WaitForMain([&] { return !Manager().HasThreads(); }));
        EXPECT_EQ(seen.Events, c.Expected);
        EXPECT_TRUE(seen.InMainThread);
    }
}

TEST_F(StartJob, ACancelInterruptsTheWaitOfTheWorkThroughItsCallback) {
    // The work blocks as a database call does, without looking at the cancel mark; only the callback frees it.
    std::mutex lock;
    std::condition_variable wake;
    bool interrupted = false;
    bool waiting = false;
    Seen seen;
    const auto thread =
        ::StartJob(TZelSimpleThread::Create(form_.get(), lock_), seen.Job(), [&](TZelJobProgress& job) -> std::string {
            const std::stop_callback interrupt(job.CancelToken(), [&] {
                const std::lock_guard guard(lock);
                interrupted = true;
                wake.notify_all();
            });
            std::unique_lock guard(lock);
            waiting = true;
            wake.notify_all();
            wake.wait(guard, [&] { return interrupted; });
            return "unterbrochen";
        });
    {
        std::unique_lock guard(lock);
        wake.wait(guard, [&] { return waiting; });
    }
    thread->Abort();
    ASSERT_TRUE(WaitForMain([&] { return !Manager().HasThreads(); }));
    EXPECT_TRUE(interrupted);
    ASSERT_EQ(seen.Events.size(), 1U);
    EXPECT_TRUE(seen.Events[0].starts_with("failed")) << "a cancelled job did not succeed, whatever it handed over";
}

TEST_F(StartJob, AStopAfterTheStepEndsTheWorkButLeavesItsWaitsAndItsAbortAlone) {
    std::atomic<bool> callbackRan{false};
    std::atomic<bool> stopped{false};
    Seen seen;
    const auto thread = ::StartJob(TZelSimpleThread::Create(form_.get(), lock_), seen.Job(), [&](TZelJobProgress& job) {
        const std::stop_callback interrupt(job.CancelToken(), [&] { callbackRan = true; });
        while (!job.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        stopped = true;
        return std::string("nach dem Schritt");
    });
    thread->State().StopAfterStep();
    EXPECT_FALSE(thread->Finished()) << "the worker can still be aborted";
    ASSERT_TRUE(WaitForMain([&] { return !Manager().HasThreads(); }));
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(callbackRan);
    EXPECT_EQ(seen.Events, std::vector<std::string>{"done with nach dem Schritt"});
}

} // namespace
