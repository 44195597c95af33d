#include "jobbase/zel_jobprogress.h"

template <class T>
void TZelJobState::Store(T& field, const T& value) {
    const std::lock_guard guard(lock_);
    if (field == value) return;
    field = value;
    changed_ = true;
}

void TZelJobState::SetCaption(std::string_view text) {
    Store(progress_.Caption, std::string(text));
}
void TZelJobState::SetDetail(std::string_view text) {
    Store(progress_.Detail, std::string(text));
}
void TZelJobState::SetPosition(std::int32_t value) {
    Store(progress_.Position, value);
}
void TZelJobState::SetMax(std::int32_t value) {
    Store(progress_.Max, value);
}
void TZelJobState::SetRateStartCounter(std::int64_t value) {
    Store(progress_.RateStartCounter, value);
}
void TZelJobState::SetRateCounter(std::int64_t value) {
    Store(progress_.RateCounter, value);
}

std::int32_t TZelJobState::GetPosition() const {
    const std::lock_guard guard(lock_);
    return progress_.Position;
}

std::int32_t TZelJobState::GetMax() const {
    const std::lock_guard guard(lock_);
    return progress_.Max;
}

bool TZelJobState::GetShowRate() const {
    const std::lock_guard guard(lock_);
    return showRate_;
}

void TZelJobState::SetShowRate(bool value) {
    const std::lock_guard guard(lock_);
    showRate_ = value;
}

TZelSimpleThreadProgress TZelJobState::Snapshot() const {
    const std::lock_guard guard(lock_);
    return progress_;
}

bool TZelJobState::Cancel() {
    if (finished_.exchange(true)) return true;
    cancel_.request_stop();
    return false;
}

std::string ExceptionText(const std::exception_ptr& exception) {
    try {
        if (exception) std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown exception";
    }
    return {};
}
