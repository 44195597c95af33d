#include "ui/rpcthread/zel_rpcsimplethread.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include "foundation/zel_utils.h"

namespace {

// Transfers are counted in 64 bits, the bar in 32.
std::int32_t ToBar(std::int64_t count) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

std::shared_ptr<TZelRpcSimpleThread> TZelRpcSimpleThread::Create(QObject* owner, QWidget* lockControl,
                                                                 TZelRpcClientManager& pool) {
    return Make<TZelRpcSimpleThread>(owner, lockControl, pool);
}

TZelRpcSimpleThread::TZelRpcSimpleThread(QObject* owner, QWidget* lockControl, TZelRpcClientManager& pool)
    : TZelSimpleThread(owner, lockControl), pool_(pool) {}

void TZelRpcSimpleThread::SetOnExecute(TRpcExecuteEvent handler) {
    if (!Suspended()) return;
    const std::lock_guard guard(clientLock_);
    onRpcExecute_ = std::move(handler);
}

void TZelRpcSimpleThread::SetTransferProgress(bool value) {
    if (!Suspended()) return;
    const std::lock_guard guard(clientLock_);
    transferProgress_ = value;
}

bool TZelRpcSimpleThread::HasClient() const {
    const std::lock_guard guard(clientLock_);
    return lease_.has_value();
}

void TZelRpcSimpleThread::Execute() {
    try {
        MarkStarted();
        SetSuccess(false);
        if (Finished() || pool_.Cancelled()) return;
        RunWithClient();
    } catch (...) {
        SetSuccess(false);
        StoreException(std::current_exception());
    }
    // However the job ended, its client goes back.
    GiveBack();
}

void TZelRpcSimpleThread::RunWithClient() {
    // No time limit: a worker waits as long as the others hold the pool, and an abort ends the wait.
    for (;;) {
        {
            const std::lock_guard guard(clientLock_);
            if (lease_.emplace(pool_)) break;
            lease_.reset();
        }
        if (Finished()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(kAcquireRetryMilliseconds));
    }
    if (Finished()) return;
    TZelRpcClient* client = nullptr;
    TZelJobState& state = State();
    bool transferProgress = false;
    {
        const std::lock_guard guard(clientLock_);
        transferProgress = transferProgress_;
        client = lease_->get();
    }
    if (transferProgress)
        client->SetWorkEvents({
            .OnWorkBegin =
                [&state](TZelRpcClient&, TZelWorkMode, std::int64_t workCountMax) {
                    state.SetPosition(0);
                    state.SetMax(ToBar(workCountMax));
                    if (state.GetShowRate()) state.SetRateStartCounter(PerfCounter());
                },
            .OnWork =
                [&state](TZelRpcClient&, TZelWorkMode, std::int64_t workCount) {
                    if (state.GetShowRate()) state.SetRateCounter(PerfCounter());
                    state.SetPosition(ToBar(workCount));
                },
            .OnWorkEnd =
                [&state](TZelRpcClient&, TZelWorkMode) {
                    if (state.GetShowRate()) state.SetRateCounter(PerfCounter());
                    state.SetPosition(state.GetMax());
                },
        });
    else
        client->ClearWorkEvents();
    DoExecute();
    SetSuccess(!Finished());
}

void TZelRpcSimpleThread::GiveBack() {
    const std::lock_guard guard(clientLock_);
    lease_.reset();
}

void TZelRpcSimpleThread::DoExecute() {
    TRpcExecuteEvent handler;
    TZelRpcClient* client = nullptr;
    {
        const std::lock_guard guard(clientLock_);
        handler = onRpcExecute_;
        if (lease_) client = lease_->get();
    }
    if (handler && client != nullptr) handler(State(), *client);
}

void TZelRpcSimpleThread::DoAbort() {
    const std::lock_guard guard(clientLock_);
    onRpcExecute_ = nullptr;
    if (!lease_) return;
    (*lease_)->ClearWorkEvents();
    (*lease_)->Abort();
}
