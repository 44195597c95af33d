#pragma once

// What a long job sees of the thread that runs it: progress to report, a cancel mark to poll between steps, and a
// token to hang a std::stop_callback on, which interrupts a wait (a database, a download) the moment the job is
// cancelled, so that no thread has to poll. No widget and no Qt, so every job is built and tested without a display;
// TZelSimpleThread hands its job a TZelJobProgress, and a job's own tests hand it a TZelJobState.

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>

// The progress of one job, as the wait overlay and the progress handlers are given it (a copy).
struct TZelSimpleThreadProgress {
    std::string Caption;               // first line of the overlay, bold
    std::string Detail;                // second text of the overlay, beside the wait picture
    std::int32_t Position = 0;         //
    std::int32_t Max = 100;            //
    std::int64_t RateStartCounter = 0; // PerfCounter at the start of a measured transfer; 0: none
    std::int64_t RateCounter = 0;      // latest PerfCounter of that transfer; 0: none

    friend bool operator==(const TZelSimpleThreadProgress&, const TZelSimpleThreadProgress&) = default;
};

class TZelJobProgress {
public:
    // Each setter may be called from any thread; a value equal to the stored one changes nothing.
    virtual void SetCaption(std::string_view text) = 0;
    virtual void SetDetail(std::string_view text) = 0;
    virtual void SetPosition(std::int32_t value) = 0;
    virtual void SetMax(std::int32_t value) = 0;
    virtual void SetRateStartCounter(std::int64_t value) = 0;
    virtual void SetRateCounter(std::int64_t value) = 0;
    [[nodiscard]] virtual std::int32_t GetPosition() const = 0;
    [[nodiscard]] virtual std::int32_t GetMax() const = 0;
    // Whether the overlay shows a transfer rate; a transfer only takes the counter readings then.
    [[nodiscard]] virtual bool GetShowRate() const = 0;
    // Set once the job has been cancelled (or its end has been handled), or asked to stop after its current step;
    // long work polls it between steps to stop early.
    [[nodiscard]] virtual bool Finished() const = 0;
    // Stops once the job is cancelled; a std::stop_callback on it runs in the cancelling thread, and its end waits
    // for a callback that is running. Not stopped by a request to stop after the current step, which lets the step
    // finish.
    [[nodiscard]] virtual std::stop_token CancelToken() const = 0;

protected:
    TZelJobProgress() = default;
    ~TZelJobProgress() = default;
    TZelJobProgress(const TZelJobProgress&) = default;
    TZelJobProgress& operator=(const TZelJobProgress&) = default;
};

// The thread-safe store behind TZelJobProgress: the progress, the rate option, a mark that something changed since
// the overlay last took it, and the cancel mark.
class TZelJobState final : public TZelJobProgress {
public:
    void SetCaption(std::string_view text) override;
    void SetDetail(std::string_view text) override;
    void SetPosition(std::int32_t value) override;
    void SetMax(std::int32_t value) override;
    void SetRateStartCounter(std::int64_t value) override;
    void SetRateCounter(std::int64_t value) override;
    [[nodiscard]] std::int32_t GetPosition() const override;
    [[nodiscard]] std::int32_t GetMax() const override;
    [[nodiscard]] bool GetShowRate() const override;
    [[nodiscard]] bool Finished() const override { return finished_ || stopAfterStep_; }
    [[nodiscard]] std::stop_token CancelToken() const override { return cancel_.get_token(); }

    void SetShowRate(bool value);
    // All fields at one moment.
    [[nodiscard]] TZelSimpleThreadProgress Snapshot() const;
    [[nodiscard]] bool Changed() const { return changed_; }
    void ClearChanged() { changed_ = false; }
    // Sets the cancel mark and runs the callbacks on the cancel token; returns whether it was set already.
    bool Cancel();
    [[nodiscard]] bool Cancelled() const { return finished_; }
    // Lets the job end at its next look at Finished, without aborting what it waits on: a pass ends after the
    // contact that it is writing, so that none is left half written.
    void StopAfterStep() { stopAfterStep_ = true; }

private:
    template <class T>
    void Store(T& field, const T& value);

    mutable std::mutex lock_;
    TZelSimpleThreadProgress progress_;
    bool showRate_ = false;
    // A new thread counts as changed, so that its first overlay and progress report come without a setter.
    std::atomic<bool> changed_{true};
    std::atomic<bool> finished_{false};
    std::atomic<bool> stopAfterStep_{false};
    std::stop_source cancel_;
};

// The message of a failure that a job ended with, as a dialog, the status window and the log show it.
std::string ExceptionText(const std::exception_ptr& exception);
