#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "foundation/ansi.h"
#include "foundation/zel_utils.h"
#include "tests/ui/worker_fixture.h"
#include "ui/zel_simplethread.h"
#include "ui/zel_simplethreadoverlay.h"

namespace {

using test::Gate;
using test::RunEventsFor;
using test::WaitForMain;
using Clock = std::chrono::steady_clock;

// What the main-thread handlers of one worker saw, in order.
struct Ends {
    std::vector<std::string> Events;
    bool Success = false;
    std::string Failure;
    bool InMainThread = true;

    void Attach(TZelSimpleThread& thread) {
        thread.SetOnTerminate([this](TZelSimpleThread&, bool success) {
            InMainThread = InMainThread && QThread::currentThread() == qApp->thread();
            Events.emplace_back("terminate");
            Success = success;
        });
        thread.SetOnException(
            [this](TZelSimpleThread&, const TZelSimpleThreadProgress&, const std::exception_ptr& exception) {
                InMainThread = InMainThread && QThread::currentThread() == qApp->thread();
                Events.emplace_back("exception");
                try {
                    std::rethrow_exception(exception);
                } catch (const std::exception& e) {
                    Failure = e.what();
                }
            });
    }
    [[nodiscard]] bool Terminated() const { return !Events.empty(); }
};

class SimpleThread : public test::WorkerTest {};

TEST_F(SimpleThread, RunsTheWorkAwayFromTheMainThreadAndEndsInIt) {
    std::atomic<bool> workInMainThread{true};
    auto thread = TZelSimpleThread::Create(form_.get(), lock_);
    EXPECT_FALSE(lock_->isEnabled()) << "locked from creation on";
    Ends ends;
    ends.Attach(*thread);
    thread->SetOnExecute([&](TZelJobProgress&) { workInMainThread = QThread::currentThread() == qApp->thread(); });
    thread->Resume();

    ASSERT_TRUE(WaitForMain([&] { return ends.Terminated(); }));
    EXPECT_FALSE(workInMainThread);
    EXPECT_TRUE(ends.InMainThread);
    EXPECT_EQ(ends.Events, std::vector<std::string>{"terminate"});
    EXPECT_TRUE(ends.Success);
    EXPECT_TRUE(lock_->isEnabled());
    EXPECT_FALSE(thread->OverlayShown()) << "work of less than a second shows no overlay";
    EXPECT_EQ(thread->LockControl(), nullptr);
}

TEST_F(SimpleThread, AFailureReachesOnExceptionAfterOnTerminate) {
    struct Case {
        const char* Name;
        const char* WorkThrows;      // nullptr: the work returns
        const char* TerminateThrows; // nullptr: OnTerminate returns
        const char* Reported;
    };
    const Case cases[] = {
        {"work fails", "query failed", nullptr, "query failed"},
        {"OnTerminate fails", nullptr, "display failed", "display failed"},
        {"both fail", "query failed", "display failed", "query failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto thread = TZelSimpleThread::Create(nullptr, nullptr);
        Ends ends;
        ends.Attach(*thread);
        thread->SetOnTerminate([&ends, &c](TZelSimpleThread&, bool success) {
            ends.Events.emplace_back("terminate");
            ends.Success = success;
            if (c.TerminateThrows != nullptr) throw std::runtime_error(c.TerminateThrows);
        });
        thread->SetOnExecute([&c](TZelJobProgress&) {
            if (c.WorkThrows != nullptr) throw std::runtime_error(c.WorkThrows);
        });
        thread->Resume();
        ASSERT_TRUE(WaitForMain([&] { return ends.Events.size() == 2; }));
        EXPECT_EQ(ends.Events, (std::vector<std::string>{"terminate", "exception"}));
        EXPECT_EQ(ends.Success, c.WorkThrows == nullptr);
        EXPECT_EQ(ends.Failure, c.Reported);
    }
}

TEST_F(SimpleThread, ALockControlWithoutParentIsRefused) {
    QWidget orphan;
    orphan.setObjectName(QStringLiteral("Loose"));
    try {
        (void)TZelSimpleThread::Create(nullptr, &orphan);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "The lock control \"Loose\" has no parent object assigned.");
    }
    EXPECT_TRUE(orphan.isEnabled());
    EXPECT_FALSE(Manager().HasThreads());
}

TEST_F(SimpleThread, TheOverlayCoversTheControlAfterASecondAndFollowsProgress) {
    Gate gate;
    auto thread = TZelSimpleThread::Create(form_.get(), lock_);
    Ends ends;
    ends.Attach(*thread);
    thread->SetOnExecute([&](TZelJobProgress& job) {
        job.SetMax(200);
        job.SetPosition(50);
        gate.Wait(job);
    });
    thread->SetCaption("Kontakte werden abgeglichen");
    thread->SetDetail("Lieferanten: 50 von 200");
    const auto started = Clock::now();
    thread->Resume();

    ASSERT_TRUE(WaitForMain([&] { return thread->OverlayShown(); }));
    EXPECT_GE(Clock::now() - started, std::chrono::seconds(1));
    TZelSimpleThreadOverlay* overlay = thread->Overlay();
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), lock_->geometry());
    QProgressBar* bar = overlay->ProgressBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 200);
    EXPECT_EQ(bar->value(), 50);
    EXPECT_EQ(bar->text(), QStringLiteral("25%")) << "the bar's own percentage while no rate is shown";
    EXPECT_TRUE(overlay->BoxRect().contains(bar->geometry()));
    QPushButton* cancel = overlay->CancelButton();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("&Abbrechen"));
    EXPECT_EQ(cancel->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(overlay->BoxRect().contains(cancel->geometry()));

    thread->SetPosition(150);
    EXPECT_TRUE(WaitForMain([&] { return bar->value() == 150; })) << "refreshed on a tick after a change";

    form_->resize(900, 500);
    EXPECT_TRUE(WaitForMain([&] { return overlay->geometry() == lock_->geometry(); }));
    EXPECT_EQ(overlay->BoxRect().width(), 450);

    gate.Open();
    ASSERT_TRUE(WaitForMain([&] { return ends.Terminated(); }));
    EXPECT_TRUE(ends.Success);
    EXPECT_FALSE(thread->OverlayShown());
    EXPECT_TRUE(lock_->isEnabled());
}

TEST_F(SimpleThread, TheBoxIsHalfTheOverlayWithinItsLimits) {
    struct Case {
        int FormWidth;
        int BoxWidth;
    };
    const Case cases[] = {{400, 250}, {1000, 500}, {2000, 800}};
    Gate gate;
    std::vector<std::unique_ptr<QWidget>> forms;
    std::vector<std::shared_ptr<TZelSimpleThread>> threads;
    for (const Case& c : cases) {
        forms.push_back(MakeForm(c.FormWidth, 300));
        auto thread = TZelSimpleThread::Create(forms.back().get(), forms.back()->findChild<QWidget*>("MainPanel"));
        thread->SetOnExecute([&gate](TZelJobProgress& job) { gate.Wait(job); });
        thread->SetShowCancel(false);
        thread->Resume();
        threads.push_back(thread);
    }
    for (std::size_t i = 0; i < threads.size(); ++i) {
        SCOPED_TRACE(cases[i].FormWidth);
        ASSERT_TRUE(WaitForMain([&] { return threads[i]->OverlayShown(); }));
        const TZelSimpleThreadOverlay* overlay = threads[i]->Overlay();
        EXPECT_EQ(overlay->BoxRect().width(), cases[i].BoxWidth);
        EXPECT_EQ(overlay->BoxRect().left(), overlay->width() / 2 - cases[i].BoxWidth / 2);
        EXPECT_EQ(overlay->ProgressBar()->width(), cases[i].BoxWidth - 16);
        EXPECT_EQ(overlay->CancelButton(), nullptr);
    }
    gate.Open();
    EXPECT_TRUE(WaitForMain([&] { return !Manager().HasThreads(); }));
}

TEST(SimpleThreadRate, TheRateShowsOnlyForLargeTransfersWithTwoReadings) {
    constexpr std::int64_t kSecond = 1'000'000'000; // PerfCounter counts nanoseconds
    struct Case {
        int Position, Max;
        std::int64_t Start, Now;
        const char* Expected; // nullptr: see below
    };
    const Case cases[] = {
        {131071, 262143, kSecond, 3 * kSecond, ""}, // below the smallest transfer worth a rate
        {0, 262144, kSecond, 3 * kSecond, ""},      // nothing transferred yet
        {131072, 262144, 0, 3 * kSecond, ""},       // no start reading
        {131072, 262144, kSecond, kSecond, ""},     // one reading only
        {131072, 262144, kSecond, 3 * kSecond, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Max);
        const QString text = SimpleThreadRateText(c.Position, c.Max, c.Start, c.Now);
        if (c.Expected != nullptr) {
            EXPECT_EQ(text, QString::fromUtf8(c.Expected));
        } else {
            // Half of 256 KiB in two seconds: 64 KiB a second, two seconds to go.
            const QString rate = QString::fromStdString(AnsiToUtf8(FormatByteSize(65536)));
            EXPECT_EQ(text, QStringLiteral("50% (") + rate + QStringLiteral("/s 00:00:02 ETA)"));
        }
    }
}

TEST_F(SimpleThread, TheBarShowsTheRateOnceThereIsOne) {
    Gate gate;
    auto thread = TZelSimpleThread::Create(form_.get(), lock_);
    thread->SetShowRate(true);
    thread->SetOnExecute([&gate](TZelJobProgress& job) {
        job.SetMax(1 << 20);
        job.SetPosition(1 << 18);
        gate.Wait(job);
    });
    thread->Resume();
    ASSERT_TRUE(WaitForMain([&] { return thread->OverlayShown(); }));
    QProgressBar* bar = thread->Overlay()->ProgressBar();
    EXPECT_EQ(bar->text(), QStringLiteral("25%")) << "no readings yet";

    const std::int64_t start = PerfCounter();
    thread->State().SetRateStartCounter(start);
    thread->State().SetRateCounter(start + 2'000'000'000);
    thread->SetPosition(1 << 19);
    ASSERT_TRUE(WaitForMain([&] { return bar->value() == 1 << 19; }));
    EXPECT_TRUE(bar->text().startsWith(QStringLiteral("50% ("))) << bar->text().toStdString();
    EXPECT_TRUE(bar->text().endsWith(QStringLiteral("/s 00:00:02 ETA)"))) << bar->text().toStdString();

    thread->State().SetRateStartCounter(0);
    thread->SetPosition((1 << 19) + 1);
    ASSERT_TRUE(WaitForMain([&] { return bar->value() == (1 << 19) + 1; }));
    EXPECT_EQ(bar->text(), QString()) << "once a rate was shown, no rate is an empty text, not the percentage";
    gate.Open();
    EXPECT_TRUE(WaitForMain([&] { return !Manager().HasThreads(); }));
}

TEST_F(SimpleThread, TheCancelButtonAbortsThroughTheManager) {
    std::atomic<bool> sawCancel{false};
    auto thread = TZelSimpleThread::Create(form_.get(), lock_);
    Ends ends;
    ends.Attach(*thread);
    thread->SetOnExecute([&](TZelJobProgress& job) {
        Gate never;
        sawCancel = !never.Wait(job);
        throw std::runtime_error("stopped half-way"); // an aborted worker reports no failure
    });
    thread->Resume();
    ASSERT_TRUE(WaitForMain([&] { return thread->OverlayShown(); }));
    QPushButton* cancel = thread->Overlay()->CancelButton();

    Manager().PostAbortThread(thread->ThreadID() + 1000); // nobody's
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(cancel->isEnabled()) << "disabled by the click itself";
    EXPECT_FALSE(thread->Finished()) << "the abort waits for the manager";
    QTest::mouseClick(cancel, Qt::LeftButton);

    ASSERT_TRUE(WaitForMain([&] { return ends.Terminated(); }));
    EXPECT_FALSE(ends.Success);
    EXPECT_TRUE(lock_->isEnabled());
    ASSERT_TRUE(WaitForMain([&] { return !Manager().HasThreads(); }));
    EXPECT_TRUE(sawCancel);
    RunEventsFor(50);
    EXPECT_EQ(ends.Events, std::vector<std::string>{"terminate"});
}

TEST_F(SimpleThread, AGoneOwnerGetsNoEventsButTheControlIsUnlocked) {
    Gate gate;
    auto owner = std::make_unique<QObject>();
    auto thread = TZelSimpleThread::Create(owner.get(), lock_);
    Ends ends;
    ends.Attach(*thread);
    thread->SetOnExecute([&gate](TZelJobProgress& job) {
        gate.Wait(job);
        throw std::runtime_error("late failure");
    });
    thread->Resume();
    EXPECT_TRUE(Manager().HasThreadsOfOwner(owner.get()));
    EXPECT_FALSE(Manager().HasThreadsOfOwner(form_.get()));
    owner.reset();
    gate.Open();
    ASSERT_TRUE(WaitForMain([&] { return !Manager().HasThreads(); }));
    RunEventsFor(50);
    EXPECT_TRUE(ends.Events.empty());
    EXPECT_TRUE(lock_->isEnabled());
}

TEST_F(SimpleThread, TheWorkIsFixedOnceResumed) {
    Gate gate;
    std::atomic<int> ran{0};
    auto thread = TZelSimpleThread::Create(nullptr, nullptr);
    thread->SetOnExecute([&](TZelJobProgress& job) {
        ran = 1;
        gate.Wait(job);
    });
    thread->Resume();
    thread->SetOnExecute([&](TZelJobProgress&) { ran = 2; });
    gate.Open();
    ASSERT_TRUE(WaitForMain([&] { return !Manager().HasThreads(); }));
    EXPECT_EQ(ran, 1);
}

TEST_F(SimpleThread, AWorkerWithoutOverlayReportsOnEveryTickOnceSomethingWasSet) {
    Gate gate;
    std::atomic<int> reports{0};
    std::string lastCaption;
    auto thread = TZelSimpleThread::Create(nullptr, nullptr);
    thread->SetOnProgress([&](TZelSimpleThread&, const TZelSimpleThreadProgress& progress) {
        ++reports;
        lastCaption = progress.Caption;
    });
    thread->SetOnExecute([&gate](TZelJobProgress& job) {
        job.SetCaption("Kunden");
        gate.Wait(job);
    });
    thread->Resume();
    EXPECT_TRUE(WaitForMain([&] { return reports >= 3; })) << "one change, yet a report on each tick";
    EXPECT_EQ(lastCaption, "Kunden");
    EXPECT_FALSE(thread->OverlayShown());
    gate.Open();
    EXPECT_TRUE(WaitForMain([&] { return !Manager().HasThreads(); }));
}

TEST_F(SimpleThread, TheTimerRunsExactlyWhileWorkersExist) {
    EXPECT_FALSE(Manager().TimerActive());
    Gate gate;
    auto thread = TZelSimpleThread::Create(nullptr, nullptr);
    thread->SetOnExecute([&gate](TZelJobProgress& job) { gate.Wait(job); });
    EXPECT_TRUE(Manager().TimerActive()) << "on from registration";
    thread->Resume();
    gate.Open();
    ASSERT_TRUE(WaitForMain([&] { return !Manager().HasThreads(); }));
    EXPECT_TRUE(WaitForMain([&] { return !Manager().TimerActive(); }));
}

// The worker is held, never freed by itself: the creator may let go at once, and the worker lives on while its
// thread, the manager or a queued call can reach it, then goes.
TEST_F(SimpleThread, AWorkerLivesExactlyAsLongAsSomethingCanReachIt) {
    Gate gate;
    std::weak_ptr<TZelSimpleThread> watch;
    Ends ends;
    {
        auto thread = TZelSimpleThread::Create(form_.get(), lock_);
        ends.Attach(*thread);
        thread->SetOnExecute([&gate](TZelJobProgress& job) {
            gate.Wait(job);
            job.SetCaption("done");
        });
        thread->Resume();
        watch = thread;
    }
    ASSERT_TRUE(WaitForMain([&] { return watch.lock() && watch.lock()->OverlayShown(); }));
    gate.Open();
    ASSERT_TRUE(WaitForMain([&] { return ends.Terminated(); }));
    EXPECT_TRUE(WaitForMain([&] { return watch.expired(); }));
    EXPECT_TRUE(lock_->isEnabled());
}

TEST_F(SimpleThread, AbortAllWaitsForWorkThatIgnoresTheCancel) {
    std::atomic<bool> workReturned{false};
    std::atomic<bool> running{false};
    auto thread = TZelSimpleThread::Create(form_.get(), lock_);
    Ends ends;
    ends.Attach(*thread);
    thread->SetOnExecute([&](TZelJobProgress&) {
        running = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // looks at nothing
        workReturned = true;
    });
    thread->Resume();
    ASSERT_TRUE(WaitForMain([&] { return running.load(); }));
    Manager().AbortAll();
    EXPECT_TRUE(workReturned);
    EXPECT_FALSE(Manager().HasThreads());
    EXPECT_EQ(ends.Events, std::vector<std::string>{"terminate"});
    EXPECT_FALSE(ends.Success);
    EXPECT_TRUE(lock_->isEnabled());
}

TEST_F(SimpleThread, AbortAllReturnsWhileAWorkerWaitsForTheMainThread) {
    std::atomic<bool> aboutToCall{false};
    std::atomic<bool> callReturned{false};
    bool ranInsideAbortAll = false;
    bool insideAbortAll = false;
    auto thread = TZelSimpleThread::Create(form_.get(), lock_);
    thread->SetOnExecute([&](TZelJobProgress&) {
        aboutToCall = true;
        SimpleThreadManager->Synchronize([&] { ranInsideAbortAll = insideAbortAll; });
        callReturned = true;
    });
    auto unstarted = TZelSimpleThread::Create(form_.get(), nullptr); // never resumed by its creator
    thread->Resume();
    // Not the event loop: the main thread must not run the call before it sits in AbortAll.
    while (!aboutToCall) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    insideAbortAll = true;
    Manager().AbortAll();
    insideAbortAll = false;
    EXPECT_TRUE(ranInsideAbortAll);
    EXPECT_TRUE(callReturned);
    EXPECT_FALSE(Manager().HasThreads());
    EXPECT_TRUE(unstarted->Finished());
}

// A handler that shows a message runs an event loop of its own while its worker waits for the handler to return;
// the end of the session that arrives in that loop cannot wait for that worker, only for the others.
TEST_F(SimpleThread, AbortAllInsideAWorkersHandlerWaitsForTheOthersAndTheWorkerEndsAfterIt) {
    auto shown = TZelSimpleThread::Create(form_.get(), lock_);
    auto other = TZelSimpleThread::Create(form_.get(), nullptr);
    std::atomic<bool> otherReturned{false};
    other->SetOnExecute([&](TZelJobProgress& job) {
        Gate never;
        never.Wait(job);
        otherReturned = true;
    });
    bool abortAllReturned = false;
    shown->SetOnTerminate([&](TZelSimpleThread&, bool) {
        QEventLoop message;
        QTimer::singleShot(0, &message, [&] {
            Manager().AbortAll();
            abortAllReturned = true;
            message.quit();
        });
        message.exec();
    });
    other->Resume();
    shown->Resume();
    ASSERT_TRUE(WaitForMain([&] { return abortAllReturned; }));
    EXPECT_TRUE(otherReturned);
    EXPECT_TRUE(other->Finished());
    EXPECT_TRUE(WaitForMain([&] { return !Manager().HasThreads(); }));
}

TEST_F(SimpleThread, OnlyARealEndOfTheSessionAbortsTheWorkers) {
    auto thread = TZelSimpleThread::Create(form_.get(), lock_);
    Ends ends;
    ends.Attach(*thread);
    thread->SetOnExecute([](TZelJobProgress& job) {
        Gate never;
        never.Wait(job);
    });
    thread->Resume();
    EXPECT_TRUE(TZelSimpleThreadManager::QueryEndSession());
    Manager().EndSession(false);
    RunEventsFor(150);
    EXPECT_FALSE(thread->Finished()) << "a log-off that was called off aborts nothing";
    EXPECT_TRUE(Manager().HasThreads());
    Manager().EndSession(true);
    EXPECT_FALSE(Manager().HasThreads());
    EXPECT_EQ(ends.Events, std::vector<std::string>{"terminate"});
    EXPECT_FALSE(ends.Success);
}

TEST_F(SimpleThread, AbortFromAnotherThreadEndsInTheMainThread) {
    auto thread = TZelSimpleThread::Create(form_.get(), lock_);
    Ends ends;
    ends.Attach(*thread);
    thread->SetOnExecute([](TZelJobProgress& job) {
        Gate never;
        never.Wait(job);
    });
    thread->Resume();
    std::thread([thread] { thread->Abort(); }).join();
    EXPECT_TRUE(thread->Finished());
    ASSERT_TRUE(WaitForMain([&] { return ends.Terminated(); }));
    EXPECT_TRUE(ends.InMainThread);
    EXPECT_FALSE(ends.Success);
    EXPECT_TRUE(lock_->isEnabled());
}

} // namespace
