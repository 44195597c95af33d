#pragma once

// A job started in one way everywhere: a worker with a caption and a detail for its wait overlay runs the work and
// hands the work's result, or its failure, to continuations in the main thread. The worker is made by the caller
// (a plain TZelSimpleThread or one that borrows a groupware client) and may be given further options first; the
// work is called with the job's progress and whatever else that worker hands its work.
//
// The result crosses threads whole: the worker publishes it under a lock once the work has returned, and OnDone
// takes it. A cancelled worker runs OnDone while its work may still go on, so the result may be absent then.
//
// OnDone runs before OnFailed, as the worker's terminate handler runs before its exception handler, and neither
// runs once the worker's owner has gone. Nothing here needs a widget beyond the worker's own lock control, which
// may be none.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "jobbase/zel_jobprogress.h"
#include "ui/zel_simplethread.h"

template <class T = void>
struct TZelJob {
    std::string Caption;
    std::string Detail;
    // Where the bar stands, of 100, until the work reports a position of its own; half way says "under way".
    std::int32_t Position = 50;
    bool ShowCancel = true;
    // Main thread, once the work has returned, failed or been cancelled: whether it succeeded, and its result. A
    // work that fills its result in place hands over what it filled before a failure too.
    std::conditional_t<std::is_void_v<T>, std::function<void(bool success)>,
                       std::function<void(bool success, std::optional<T> result)>>
        OnDone;
    // Main thread, after OnDone, when the work threw.
    std::function<void(const std::exception_ptr& failure)> OnFailed;
};

namespace zel_job_detail {

template <class T>
class TResultSlot {
public:
    void Publish(T value) {
        const std::lock_guard lock(lock_);
        value_ = std::move(value);
    }
    [[nodiscard]] std::optional<T> Take() {
        const std::lock_guard lock(lock_);
        return std::exchange(value_, std::nullopt);
    }

private:
    std::mutex lock_;
    std::optional<T> value_;
};

template <>
class TResultSlot<void> {};

} // namespace zel_job_detail

// Sets the job on the suspended thread and resumes it; returns the thread. The work either returns the result or,
// called with a T& after its other arguments, fills it in place.
template <class T, class Thread, class Work>
std::shared_ptr<Thread> StartJob(std::shared_ptr<Thread> thread, TZelJob<T> job, Work work) {
    auto slot = std::make_shared<zel_job_detail::TResultSlot<T>>();
    thread->SetCaption(job.Caption);
    thread->SetDetail(job.Detail);
    thread->SetShowCancel(job.ShowCancel);
    thread->SetMax(100);
    thread->SetPosition(job.Position);
    thread->SetOnExecute([slot, work = std::move(work)](TZelJobProgress& progress, auto&... with) {
        if constexpr (std::is_void_v<T>) {
            work(progress, with...);
        } else if constexpr (std::is_invocable_v<const Work&, TZelJobProgress&, decltype(with)..., T&>) {
            T value{};
            try {
                work(progress, with..., value);
            } catch (...) {
                slot->Publish(std::move(value));
                throw;
            }
            slot->Publish(std::move(value));
        } else {
            slot->Publish(work(progress, with...));
        }
    });
    if (job.OnDone) {
        thread->SetOnTerminate([slot, done = std::move(job.OnDone)](TZelSimpleThread& /*worker*/, bool success) {
            if constexpr (std::is_void_v<T>) {
                done(success);
            } else {
                done(success, slot->Take());
            }
        });
    }
    if (job.OnFailed) {
        thread->SetOnException([failed = std::move(job.OnFailed)](
                                   TZelSimpleThread& /*worker*/, const TZelSimpleThreadProgress& /*progress*/,
                                   const std::exception_ptr& failure) { failed(failure); });
    }
    thread->Resume();
    return thread;
}
