#pragma once

#include <cstdint>

#include "app/update/zel_update.h"
#include "ui/zel_jobprogress.h"

// The updater's view of the worker that runs it: its progress, and whether it was cancelled.
class TJobUpdateProgress final : public TZelUpdateProgress {
public:
    explicit TJobUpdateProgress(TZelJobProgress& job) : job_(job) {}
    void SetMax(std::int32_t value) override { job_.SetMax(value); }
    void SetPosition(std::int32_t value) override { job_.SetPosition(value); }
    [[nodiscard]] bool Finished() const override { return job_.Finished(); }

private:
    TZelJobProgress& job_;
};
