#include "ui/zel_simplethread.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <QApplication>
#include <QMetaObject>
#include <QThread>

#include "ui/zel_simplethreadoverlay.h"

TZelSimpleThreadManager* SimpleThreadManager = nullptr;

namespace {

std::atomic<std::uint64_t> nextThreadId{1};

bool InMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// A worker's call into the main thread. Through the manager where there is one, so that a main thread waiting in
// AbortAll still runs it.
void RunInMainThread(TZelSimpleThreadManager* manager, const std::function<void()>& call) {
    if (manager != nullptr) {
        manager->Synchronize(call);
    } else if (InMainThread()) {
        call();
    } else {
        QMetaObject::invokeMethod(QCoreApplication::instance(), call, Qt::BlockingQueuedConnection);
    }
}

std::int64_t SteadyTicks() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// ---- TZelSimpleThread ----

std::shared_ptr<TZelSimpleThread> TZelSimpleThread::Create(QObject* owner, QWidget* lockControl) {
    return Make<TZelSimpleThread>(owner, lockControl);
}

TZelSimpleThread::TZelSimpleThread(QObject* owner, QWidget* lockControl)
    : id_(nextThreadId++), owner_(owner), hadOwner_(owner != nullptr), lockControl_(lockControl) {
    if (lockControl == nullptr) return;
    if (lockControl->parentWidget() == nullptr) {
        throw std::runtime_error("The lock control \"" + lockControl->objectName().toStdString() +
                                 "\" has no parent object assigned.");
    }
    focusBefore_ = QApplication::focusWidget();
    lockControl->setEnabled(false);
    focusAfter_ = QApplication::focusWidget();
}

TZelSimpleThread::~TZelSimpleThread() {
    // Only reached after the main thread's end has run, which removes the overlay; this is for a worker that never
    // got there. The overlay belongs to the main thread, hence no delete here.
    if (overlay_ != nullptr) overlay_->deleteLater();
}

void TZelSimpleThread::Register() {
    if (SimpleThreadManager == nullptr) return;
    manager_ = SimpleThreadManager;
    manager_->RegisterThread(shared_from_this());
}

void TZelSimpleThread::SetOnExecute(TExecuteEvent handler) {
    if (started_) return;
    const std::lock_guard guard(lock_);
    onExecute_ = std::move(handler);
}

void TZelSimpleThread::SetOnTerminate(TTerminateEvent handler) {
    if (!started_) onTerminate_ = std::move(handler);
}

void TZelSimpleThread::SetOnException(TExceptionEvent handler) {
    if (!started_) onException_ = std::move(handler);
}

void TZelSimpleThread::SetOnProgress(TProgressEvent handler) {
    if (!started_) onProgress_ = std::move(handler);
}

void TZelSimpleThread::Resume() {
    if (started_) return;
    started_ = true;
    thread_ = std::thread([self = shared_from_this()] { self->Run(); });
    // Without a manager nobody joins; the thread's own reference keeps the worker alive until it has ended.
    if (manager_ == nullptr) thread_.detach();
}

bool TZelSimpleThread::OverlayShown() const {
    return overlay_ != nullptr;
}

TZelSimpleThreadOverlay* TZelSimpleThread::Overlay() const {
    return overlay_;
}

std::exception_ptr TZelSimpleThread::ExceptionObject() const {
    const std::lock_guard guard(lock_);
    return exception_;
}

void TZelSimpleThread::StoreException(std::exception_ptr exception) {
    const std::lock_guard guard(lock_);
    exception_ = std::move(exception);
}

void TZelSimpleThread::MarkStarted() {
    startTicks_ = std::max<std::int64_t>(SteadyTicks(), 1);
}

std::chrono::steady_clock::time_point TZelSimpleThread::StartTime() const {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(startTicks_.load()));
}

void TZelSimpleThread::Run() {
    Execute();
    if (!Finished()) {
        auto self = shared_from_this();
        try {
            RunInMainThread(manager_, [self] { self->Finish(); });
        } catch (...) {
            // Finish keeps its handlers' failures; nothing else in it throws.
        }
    }
    if (manager_ != nullptr) manager_->UnregisterThread(this);
}

void TZelSimpleThread::Execute() {
    try {
        MarkStarted();
        success_ = false;
        if (!Finished()) {
            DoExecute();
            success_ = !Finished();
        }
    } catch (...) {
        success_ = false;
        StoreException(std::current_exception());
    }
}

void TZelSimpleThread::DoExecute() {
    TExecuteEvent handler;
    {
        const std::lock_guard guard(lock_);
        handler = onExecute_;
    }
    if (handler) handler(state_);
}

bool TZelSimpleThread::OwnerAllowsEvents() const {
    return !hadOwner_ || owner_ != nullptr;
}

void TZelSimpleThread::Finish() {
    if (finishRan_) return;
    finishRan_ = true;
    state_.Cancel();
    UnlockControl();
    if (onTerminate_ && OwnerAllowsEvents()) {
        try {
            onTerminate_(*this, success_);
        } catch (...) {
            const std::lock_guard guard(lock_);
            if (!exception_) exception_ = std::current_exception();
        }
    }
    const std::exception_ptr exception = ExceptionObject();
    if (exception && onException_ && OwnerAllowsEvents()) {
        try {
            onException_(*this, state_.Snapshot(), exception);
        } catch (...) {
            // The handler that reports failures failed itself; there is nobody left to tell.
        }
    }
}

void TZelSimpleThread::UnlockControl() {
    if (overlay_ != nullptr) {
        overlay_->hide();
        delete overlay_.data();
    }
    if (lockControl_ == nullptr) return;
    lockControl_->setEnabled(true);
    lockControl_ = nullptr;
    if (focusBefore_ != nullptr && focusBefore_->isVisible() && focusBefore_->isEnabled() &&
        QApplication::focusWidget() == focusAfter_.data()) {
        focusBefore_->setFocus();
    }
}

void TZelSimpleThread::Abort() {
    if (state_.Cancel()) return;
    success_ = false;
    {
        const std::lock_guard guard(lock_);
        onExecute_ = nullptr;
    }
    DoAbort();
    auto mainPart = [self = shared_from_this()] {
        self->onException_ = nullptr;
        self->onProgress_ = nullptr;
        self->Finish();
        self->onTerminate_ = nullptr;
    };
    if (InMainThread()) {
        mainPart();
    } else if (QCoreApplication::instance() != nullptr) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), mainPart, Qt::QueuedConnection);
    }
}

void TZelSimpleThread::ShowOverlay(bool force) {
    if (Finished() || lockControl_ == nullptr || startTicks_ == 0) return;
    if (std::chrono::steady_clock::now() < StartTime() + std::chrono::seconds(1)) return;
    if (!force && !state_.Changed() && overlay_ != nullptr) return;
    // Cleared before drawing: progress set while the overlay draws shows on the next tick.
    state_.ClearChanged();
    if (overlay_ != nullptr) {
        overlay_->Render();
        return;
    }
    overlay_ = new TZelSimpleThreadOverlay(*this);
    overlay_->Render();
    overlay_->show();
    overlay_->raise();
}

void TZelSimpleThread::DoProgress() {
    if (onProgress_ && state_.Changed()) onProgress_(*this, state_.Snapshot());
}

void TZelSimpleThread::CancelClick() {
    if (manager_ != nullptr) manager_->PostAbortThread(id_);
}

// ---- TZelSimpleThreadManager ----

TZelSimpleThreadManager::TZelSimpleThreadManager() {
    timer_.setInterval(kInterval);
    connect(&timer_, &QTimer::timeout, this, &TZelSimpleThreadManager::TimerTick);
}

TZelSimpleThreadManager::~TZelSimpleThreadManager() {
    AbortAll();
    if (SimpleThreadManager == this) SimpleThreadManager = nullptr;
}

void TZelSimpleThreadManager::RegisterThread(std::shared_ptr<TZelSimpleThread> thread) {
    {
        const std::lock_guard guard(lock_);
        threads_.push_back(std::move(thread));
    }
    if (InMainThread()) UpdateTimer();
}

void TZelSimpleThreadManager::UnregisterThread(const TZelSimpleThread* thread) {
    {
        const std::lock_guard guard(lock_);
        const auto found = std::find_if(threads_.begin(), threads_.end(),
                                        [thread](const auto& entry) { return entry.get() == thread; });
        if (found == threads_.end()) return;
        ended_.push_back(std::move(*found));
        threads_.erase(found);
    }
    {
        // Wakes a main thread waiting in AbortAll, which then sees the list shrink without waiting out its step.
        const std::lock_guard guard(callsLock_);
        ++unregistered_;
    }
    callsWake_.notify_all();
    QMetaObject::invokeMethod(
        this,
        [this] {
            Reap();
            UpdateTimer();
        },
        Qt::QueuedConnection);
}

bool TZelSimpleThreadManager::HasThreads() const {
    const std::lock_guard guard(lock_);
    return !threads_.empty();
}

bool TZelSimpleThreadManager::HasThreadsOfOwner(const QObject* owner) const {
    const std::lock_guard guard(lock_);
    return std::any_of(threads_.begin(), threads_.end(),
                       [owner](const auto& thread) { return thread->Owner() == owner; });
}

void TZelSimpleThreadManager::AbortThread(std::uint64_t threadId) {
    std::shared_ptr<TZelSimpleThread> found;
    {
        const std::lock_guard guard(lock_);
        for (const auto& thread : threads_) {
            if (thread->ThreadID() == threadId) {
                found = thread;
                break;
            }
        }
        if (found) found->Abort();
    }
}

void TZelSimpleThreadManager::PostAbortThread(std::uint64_t threadId) {
    QMetaObject::invokeMethod(
        this, [this, threadId] { AbortThread(threadId); }, Qt::QueuedConnection);
}

void TZelSimpleThreadManager::AbortAll() {
    {
        const std::lock_guard guard(lock_);
        // An OnTerminate that runs inside Abort may start a new worker; that one is not aborted here.
        const std::size_t count = threads_.size();
        for (std::size_t i = 0; i < count && i < threads_.size(); ++i) {
            const std::shared_ptr<TZelSimpleThread> thread = threads_[i];
            thread->Abort();
            // A worker that was never started could never end; started now, it skips its work and ends.
            if (thread->Suspended()) thread->Resume();
        }
    }
    while (HasThreadsToWaitFor()) WaitStep(50);
    Reap();
    UpdateTimer();
}

bool TZelSimpleThreadManager::HasThreadsToWaitFor() const {
    const std::lock_guard guard(lock_);
    const std::lock_guard callsGuard(callsLock_);
    return std::any_of(threads_.begin(), threads_.end(), [this](const auto& thread) {
        return std::find(runningCallers_.begin(), runningCallers_.end(), thread->thread_.get_id()) ==
               runningCallers_.end();
    });
}

void TZelSimpleThreadManager::WaitStep(int milliseconds) {
    if (!InMainThread()) return;
    {
        std::unique_lock guard(callsLock_);
        const std::uint64_t unregistered = unregistered_;
        callsWake_.wait_for(guard, std::chrono::milliseconds(milliseconds),
                            [this, unregistered] { return !calls_.empty() || unregistered_ != unregistered; });
    }
    RunQueuedCalls();
}

void TZelSimpleThreadManager::Synchronize(const std::function<void()>& call) {
    if (InMainThread()) {
        call();
        return;
    }
    TQueuedCall item{call, std::this_thread::get_id()};
    {
        const std::lock_guard guard(callsLock_);
        calls_.push_back(&item);
    }
    callsWake_.notify_all();
    QMetaObject::invokeMethod(
        this, [this] { RunQueuedCalls(); }, Qt::QueuedConnection);
    std::unique_lock guard(callsLock_);
    callsWake_.wait(guard, [&item] { return item.Done; });
    if (item.Failure) std::rethrow_exception(item.Failure);
}

void TZelSimpleThreadManager::RunQueuedCalls() {
    for (;;) {
        TQueuedCall* item = nullptr;
        {
            const std::lock_guard guard(callsLock_);
            if (calls_.empty()) return;
            item = calls_.front();
            calls_.pop_front();
            runningCallers_.push_back(item->Caller);
        }
        std::exception_ptr failure;
        try {
            item->Call();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard guard(callsLock_);
            runningCallers_.erase(std::find(runningCallers_.begin(), runningCallers_.end(), item->Caller));
            item->Failure = failure;
            item->Done = true;
        }
        callsWake_.notify_all();
    }
}

void TZelSimpleThreadManager::EndSession(bool ending) {
    if (ending) AbortAll();
}

void TZelSimpleThreadManager::TimerTick() {
    const std::lock_guard guard(lock_);
    // Off while the handlers run, so that a handler that runs an event loop causes no nested tick.
    timer_.stop();
    const std::size_t count = threads_.size();
    for (std::size_t i = 0; i < count && i < threads_.size(); ++i) {
        const std::shared_ptr<TZelSimpleThread> thread = threads_[i];
        if (thread->Finished()) continue;
        thread->ShowOverlay(false);
        thread->DoProgress();
    }
    UpdateTimer();
}

void TZelSimpleThreadManager::UpdateTimer() {
    const std::lock_guard guard(lock_);
    if (threads_.empty()) {
        timer_.stop();
    } else if (!timer_.isActive()) {
        timer_.start();
    }
}

void TZelSimpleThreadManager::Reap() {
    std::vector<std::shared_ptr<TZelSimpleThread>> ended;
    {
        const std::lock_guard guard(lock_);
        ended.swap(ended_);
    }
    // An unregistered worker only returns from its thread; the join waits no longer than that.
    for (const auto& thread : ended) {
        if (thread->thread_.joinable()) thread->thread_.join();
    }
}
