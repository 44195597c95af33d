#pragma once

// Long work in a worker thread, so that the windows stay responsive. The creator supplies the work, which runs in
// the worker and sees only a TZelJobProgress, and handlers that run afterwards in the main thread. While the work
// runs, a chosen control (the lock control) is disabled; once the work has taken a second, the control is covered
// by a wait overlay with a caption, a detail text, a progress bar and a cancel button.
//
// Ownership: a worker is held by shared pointers, never freed by itself. The creator's pointer, the manager's list,
// the worker's own thread and every call queued for the main thread each hold one, so nothing that can still reach
// a worker outlives it. The manager joins each worker's thread once it has ended.
//
// Threads: progress and the cancel mark are atomic or locked (TZelJobState). Everything else that the worker and
// the main thread share (the execute handler, the stored failure) is locked; the rest is the main thread's alone.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "jobbase/zel_jobprogress.h"

class TZelSimpleThread;
class TZelSimpleThreadManager;
class TZelSimpleThreadOverlay;

class TZelSimpleThread : public std::enable_shared_from_this<TZelSimpleThread> {
public:
    using TExecuteEvent = std::function<void(TZelJobProgress& job)>;
    using TTerminateEvent = std::function<void(TZelSimpleThread& thread, bool success)>;
    using TExceptionEvent = std::function<void(TZelSimpleThread& thread, const TZelSimpleThreadProgress& progress,
                                               std::exception_ptr exception)>;
    using TProgressEvent = std::function<void(TZelSimpleThread& thread, const TZelSimpleThreadProgress& progress)>;

    // A suspended worker, registered with SimpleThreadManager when that exists. With a lock control, the control
    // is disabled at once; it must have a parent widget, else this throws std::runtime_error and nothing is made.
    // Main thread.
    static std::shared_ptr<TZelSimpleThread> Create(QObject* owner, QWidget* lockControl);
    virtual ~TZelSimpleThread();
    TZelSimpleThread(const TZelSimpleThread&) = delete;
    TZelSimpleThread& operator=(const TZelSimpleThread&) = delete;

    // The handlers take effect only while the worker is suspended. OnTerminate and OnException run in the main
    // thread after the work, and not at all once the owner has been destroyed; OnProgress runs on the manager's
    // ticks while progress is marked changed.
    void SetOnExecute(TExecuteEvent handler);
    void SetOnTerminate(TTerminateEvent handler);
    void SetOnException(TExceptionEvent handler);
    void SetOnProgress(TProgressEvent handler);
    // Overlay options, for the time before Resume.
    void SetShowProgress(bool value) { showProgress_ = value; }
    void SetShowCancel(bool value) { showCancel_ = value; }
    void SetShowRate(bool value) { state_.SetShowRate(value); }
    [[nodiscard]] bool ShowProgress() const { return showProgress_; }
    [[nodiscard]] bool ShowCancel() const { return showCancel_; }

    // Starts the work; a second call does nothing. Main thread.
    void Resume();

    // Progress, from any thread.
    [[nodiscard]] TZelJobState& State() { return state_; }
    [[nodiscard]] const TZelJobState& State() const { return state_; }
    void SetCaption(std::string_view text) { state_.SetCaption(text); }
    void SetDetail(std::string_view text) { state_.SetDetail(text); }
    void SetPosition(std::int32_t value) { state_.SetPosition(value); }
    void SetMax(std::int32_t value) { state_.SetMax(value); }

    [[nodiscard]] QObject* Owner() const { return owner_; }
    [[nodiscard]] QWidget* LockControl() const { return lockControl_; }
    // Stands in for the operating system's thread identifier: unique in the process, never reused.
    [[nodiscard]] std::uint64_t ThreadID() const { return id_; }
    // The cancel mark; a request to stop after the current step leaves it unset, so the worker can still be aborted.
    [[nodiscard]] bool Finished() const { return state_.Cancelled(); }
    [[nodiscard]] bool Success() const { return success_; }
    [[nodiscard]] bool OverlayShown() const;
    [[nodiscard]] TZelSimpleThreadOverlay* Overlay() const;
    [[nodiscard]] std::exception_ptr ExceptionObject() const;

    // Ends the worker's business with the main thread at once: sets the cancel mark, aborts what the worker waits
    // on (DoAbort), and in the main thread unlocks the control and runs OnTerminate with false; OnException never
    // runs then. The work itself goes on until it returns. From another thread the main thread's part is queued.
    void Abort();

    // The manager's ticks, main thread.
    void ShowOverlay(bool force);
    void DoProgress();

protected:
    TZelSimpleThread(QObject* owner, QWidget* lockControl);
    // Makes a worker of a derived class, then registers it; the derived class's Create calls this.
    template <class T, class... Args>
    static std::shared_ptr<T> Make(Args&&... args) {
        std::shared_ptr<T> thread(new T(std::forward<Args>(args)...));
        thread->Register();
        return thread;
    }

    // The worker's body: notes the start, runs DoExecute unless cancelled, stores a failure.
    virtual void Execute();
    // The work itself: runs OnExecute.
    virtual void DoExecute();
    // What Abort interrupts besides the cancel mark; nothing here.
    virtual void DoAbort() {}

    // For Execute of a derived class.
    void MarkStarted();
    void SetSuccess(bool value) { success_ = value; }
    void StoreException(std::exception_ptr exception);
    [[nodiscard]] bool Suspended() const { return !started_; }
    [[nodiscard]] std::chrono::steady_clock::time_point StartTime() const;

private:
    friend class TZelSimpleThreadManager;
    friend class TZelSimpleThreadOverlay;

    void Register();
    void Run();
    // The main thread's end of the work; runs once, whoever calls it first.
    void Finish();
    void UnlockControl();
    [[nodiscard]] bool OwnerAllowsEvents() const;
    void CancelClick();
    void ReportException(const std::exception_ptr& exception);

    const std::uint64_t id_;
    QPointer<QObject> owner_;
    const bool hadOwner_;
    QPointer<QWidget> lockControl_;
    QPointer<QWidget> focusBefore_;
    QPointer<QWidget> focusAfter_;
    bool showProgress_ = true;
    bool showCancel_ = true;
    QPointer<TZelSimpleThreadOverlay> overlay_;

    TZelJobState state_;
    std::atomic<bool> success_{false};
    // Nanoseconds of the steady clock at the start of the work; 0 before.
    std::atomic<std::int64_t> startTicks_{0};
    bool started_ = false;
    bool finishRan_ = false;

    mutable std::mutex lock_; // guards onExecute_ and exception_
    TExecuteEvent onExecute_;
    std::exception_ptr exception_;
    TTerminateEvent onTerminate_;
    TExceptionEvent onException_;
    TProgressEvent onProgress_;

    TZelSimpleThreadManager* manager_ = nullptr; // the one registered with; it outlives the worker's thread
    std::thread thread_;
};

// The main thread's side of every worker: its list of living workers, the ticks every 100 ms that drive overlays
// and progress handlers, the cancel buttons, aborting all workers and waiting for their end, and the end of the
// session. One instance, SimpleThreadManager, lives while the program runs. Lock order: the manager's lock, then a
// worker's own, then the pool's.
class TZelSimpleThreadManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kInterval = 100; // milliseconds between ticks

    TZelSimpleThreadManager();
    // Aborts every worker and waits for their end.
    ~TZelSimpleThreadManager() override;
    TZelSimpleThreadManager(const TZelSimpleThreadManager&) = delete;
    TZelSimpleThreadManager& operator=(const TZelSimpleThreadManager&) = delete;

    void RegisterThread(std::shared_ptr<TZelSimpleThread> thread);
    // From the worker, as its last step.
    void UnregisterThread(const TZelSimpleThread* thread);
    [[nodiscard]] bool HasThreads() const;
    [[nodiscard]] bool HasThreadsOfOwner(const QObject* owner) const;
    [[nodiscard]] bool TimerActive() const { return timer_.isActive(); }

    // Aborts the first registered worker with this identifier; nothing when none has it.
    void AbortThread(std::uint64_t threadId);
    // Queues AbortThread for the main thread, so that the abort never runs inside the handler that asked for it.
    void PostAbortThread(std::uint64_t threadId);
    // Aborts every worker, then waits, without limit, until each has ended. Main thread. A worker whose call into
    // the main thread is running lower on the same stack (a handler that shows a message, in whose event loop this
    // is called) cannot end before this returns and the stack unwinds: it is not waited for, and ends after that.
    void AbortAll();
    // Main thread: waits at most milliseconds for a worker's main-thread call and runs those queued.
    void WaitStep(int milliseconds);

    // Runs call in the main thread and waits until it has run; at once when called there.
    void Synchronize(const std::function<void()>& call);

    // The session asks whether it may end: always yes.
    static bool QueryEndSession() { return true; }
    // The session ends (ending) or its end was called off: only a real end aborts the workers.
    void EndSession(bool ending);

private:
    struct TQueuedCall {
        std::function<void()> Call;
        std::thread::id Caller;
        std::exception_ptr Failure;
        bool Done = false;
    };

    // Whether a registered worker could still end while the main thread waits: any whose call into the main
    // thread is not running right now.
    [[nodiscard]] bool HasThreadsToWaitFor() const;
    void TimerTick();
    void UpdateTimer();
    // Joins the threads of workers that have unregistered and lets them go.
    void Reap();
    void RunQueuedCalls();

    QTimer timer_;
    mutable std::recursive_mutex lock_;
    std::vector<std::shared_ptr<TZelSimpleThread>> threads_;
    std::vector<std::shared_ptr<TZelSimpleThread>> ended_;

    mutable std::mutex callsLock_;
    std::condition_variable callsWake_;
    std::deque<TQueuedCall*> calls_;
    // The threads whose calls run in the main thread now, the innermost last; they wait for those to return.
    std::vector<std::thread::id> runningCallers_;
    std::uint64_t unregistered_ = 0; // counts the workers that have unregistered, for WaitStep
};

// The one manager of the process; the data module sets it before the first worker and clears it after the last.
// A worker made while it is null gets neither overlay nor progress events.
extern TZelSimpleThreadManager* SimpleThreadManager;
