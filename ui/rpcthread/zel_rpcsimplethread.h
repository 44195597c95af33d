#pragma once

// The worker of every groupware job: a TZelSimpleThread that borrows a client from the pool before the job runs,
// waiting for one while all are lent, hands it to the job, turns the client's transfer events into progress, and
// gives it back however the job ends. An abort while the job is inside a call aborts that client, so the call
// fails at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "rpc/zel_rpcclientmanager.h"
#include "ui/zel_simplethread.h"

class TZelRpcSimpleThread : public TZelSimpleThread {
public:
    // The job: it must not keep the client beyond its own return.
    using TRpcExecuteEvent = std::function<void(TZelJobProgress& job, TZelRpcClient& client)>;

    // How long the worker sleeps between two tries to borrow a client.
    static constexpr int kAcquireRetryMilliseconds = 25;

    // A suspended worker that borrows from pool; the pool outlives every worker.
    static std::shared_ptr<TZelRpcSimpleThread> Create(QObject* owner, QWidget* lockControl,
                                                       TZelRpcClientManager& pool);

    // Takes effect only while the worker is suspended.
    void SetOnExecute(TRpcExecuteEvent handler);
    // Whether the client's transfers set the progress (on by default). A job that reports a position of its own,
    // such as a pass among its contacts, turns it off, so that the bytes of each call do not overwrite it. Takes
    // effect only while the worker is suspended.
    void SetTransferProgress(bool value);

    // Whether the worker holds a borrowed client at this moment.
    [[nodiscard]] bool HasClient() const;

protected:
    TZelRpcSimpleThread(QObject* owner, QWidget* lockControl, TZelRpcClientManager& pool);
    void Execute() override;
    void DoExecute() override;
    void DoAbort() override;

private:
    friend class TZelSimpleThread;

    void RunWithClient();
    // Ends the lease under the worker's lock.
    void GiveBack();

    TZelRpcClientManager& pool_;
    // Taken around borrowing, giving back and aborting the client, outside the pool's lock; so an abort sees either
    // no client or one that is still lent, never one that another worker may have borrowed since.
    mutable std::mutex clientLock_;
    std::optional<TZelRpcClientLease> lease_; // guarded by clientLock_; set only while it holds a client
    TRpcExecuteEvent onRpcExecute_;           // guarded by clientLock_
    bool transferProgress_ = true;            // guarded by clientLock_
};
