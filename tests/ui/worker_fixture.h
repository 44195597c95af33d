#pragma once

// A window with a panel to lock and the one thread manager, for the worker tests. Waiting always runs the event
// loop, as the program's main thread does.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/zel_simplethread.h"

namespace test {

// Runs the main thread's events until condition holds; the limit only guards against a hang.
inline bool WaitForMain(const std::function<bool()>& condition, int limitMs = 30000) {
    return QTest::qWaitFor(condition, limitMs);
}

// Lets the main thread's events run for a while, for checks that something does not happen.
inline void RunEventsFor(int milliseconds) {
    QTest::qWait(milliseconds);
}

// Work that runs until the test opens the gate or the worker is cancelled.
class Gate {
public:
    void Open() { open_ = true; }
    // Returns true when opened, false when cancelled first.
    bool Wait(const TZelJobProgress& job) const {
        while (!open_) {
            if (job.Finished()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    std::atomic<bool> open_{false};
};

class WorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager_ = std::make_unique<TZelSimpleThreadManager>();
        SimpleThreadManager = manager_.get();
        form_ = MakeForm(600, 400);
        lock_ = form_->findChild<QWidget*>(QStringLiteral("MainPanel"));
    }

    void TearDown() override {
        manager_.reset(); // aborts and waits for whatever a failed test left running
        SimpleThreadManager = nullptr;
    }

    // A shown window of that size whose whole client area is the panel "MainPanel".
    static std::unique_ptr<QWidget> MakeForm(int width, int height) {
        auto form = std::make_unique<QWidget>();
        form->setObjectName(QStringLiteral("Form"));
        auto* layout = new QVBoxLayout(form.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* panel = new QWidget(form.get());
        panel->setObjectName(QStringLiteral("MainPanel"));
        panel->setAutoFillBackground(true);
        layout->addWidget(panel);
        form->resize(width, height);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    TZelSimpleThreadManager& Manager() { return *manager_; }

    std::unique_ptr<TZelSimpleThreadManager> manager_;
    std::unique_ptr<QWidget> form_;
    QWidget* lock_ = nullptr;
};

} // namespace test
