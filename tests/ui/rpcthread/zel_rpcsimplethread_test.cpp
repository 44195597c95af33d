#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "rpc/zel_rpcclientmanager.h"
#include "tests/rpc/loopback.h"
#include "tests/ui/worker_fixture.h"
#include "ui/rpcthread/zel_rpcsimplethread.h"

namespace {

using test::RunEventsFor;
using test::WaitForMain;

// What the main-thread handlers of one worker saw.
struct Ends {
    int Terminates = 0;
    int Exceptions = 0;
    bool Success = false;

    void Attach(TZelSimpleThread& thread) {
        thread.SetOnTerminate([this](TZelSimpleThread&, bool success) {
            ++Terminates;
            Success = success;
        });
        thread.SetOnException(
            [this](TZelSimpleThread&, const TZelSimpleThreadProgress&, const std::exception_ptr&) { ++Exceptions; });
    }
};

// An RPCP server that answers every call with a body of the given size.
struct AnsweringServer {
    explicit AnsweringServer(std::size_t bodySize)
        : server([bodySize](TZelNetStream& connection) {
              test::RpcpRequest request;
              while (test::ReadRpcpRequest(connection, request)) {
                  test::WriteRpcpResponse(connection, 200, std::string(bodySize, 'x'));
              }
          }) {}
    test::LoopbackServer server;
};

// A server that accepts, reads the request and never answers.
struct SilentServer {
    SilentServer()
        : server([this](TZelNetStream& connection) {
              test::RpcpRequest request;
              if (test::ReadRpcpRequest(connection, request)) {
                  requested = true;
                  test::ReadRpcpRequest(connection, request); // until the server goes
              }
          }) {}
    std::atomic<bool> requested{false};
    test::LoopbackServer server;
};

class RpcSimpleThread : public test::WorkerTest {
protected:
    void UsePort(std::uint16_t port, std::int32_t poolSize = TZelRpcPoolSettings::kDefaultPoolSize) {
        TZelRpcPoolSettings settings;
        settings.Host = "127.0.0.1";
        settings.Port = port;
        settings.PoolSize = poolSize;
        pool_.Configure(settings);
    }

    std::shared_ptr<TZelRpcSimpleThread> Start(TZelRpcSimpleThread::TRpcExecuteEvent job, Ends& ends) {
        auto thread = TZelRpcSimpleThread::Create(form_.get(), lock_, pool_);
        ends.Attach(*thread);
        thread->SetOnExecute(std::move(job));
        thread->Resume();
        return thread;
    }

    // Destroyed after the manager of the fixture has waited for every worker.
    TZelRpcClientManager pool_;
};

TEST_F(RpcSimpleThread, TheJobGetsAPooledClientAndItsTransfersBecomeProgress) {
    AnsweringServer answering(300000);
    UsePort(answering.server.Port());
    std::atomic<TZelRpcClient*> used{nullptr};
    TZelSimpleThreadProgress after;
    Ends ends;
    auto thread = TZelRpcSimpleThread::Create(form_.get(), lock_, pool_);
    ends.Attach(*thread);
    thread->SetShowRate(true);
    thread->SetOnExecute([&](TZelJobProgress& job, TZelRpcClient& client) {
        used = &client;
        std::string response;
        client.Call("RpcInfo.GetVersion", "", response);
        after = thread->State().Snapshot();
        if (response.size() != 300000) throw std::runtime_error("short answer");
        (void)job;
    });
    thread->Resume();
    ASSERT_TRUE(WaitForMain([&] { return ends.Terminates == 1; }));
    EXPECT_TRUE(ends.Success);
    EXPECT_EQ(ends.Exceptions, 0);
    EXPECT_EQ(after.Max, 300000) << "the answer's size";
    EXPECT_EQ(after.Position, 300000) << "the end of the transfer fills the bar";
    EXPECT_GT(after.RateStartCounter, 0);
    EXPECT_GT(after.RateCounter, 0);
    ASSERT_TRUE(WaitForMain([&] { return !Manager().HasThreads(); }));
    EXPECT_EQ(pool_.ActiveCount(), 0);
    EXPECT_EQ(pool_.IdleCount(), 1) << "a live connection is kept for the next job";
    TZelRpcClient* next = pool_.Acquire();
    EXPECT_EQ(next, used.load());
    pool_.Release(next);
}

TEST_F(RpcSimpleThread, AJobWithAPositionOfItsOwnKeepsItThroughItsCalls) {
    AnsweringServer answering(300000);
    UsePort(answering.server.Port());
    TZelSimpleThreadProgress after;
    Ends ends;
    auto thread = TZelRpcSimpleThread::Create(form_.get(), lock_, pool_);
    ends.Attach(*thread);
    thread->SetTransferProgress(false);
    thread->SetOnExecute([&](TZelJobProgress& job, TZelRpcClient& client) {
        job.SetMax(30);
        job.SetPosition(12); // the thirteenth of thirty contacts
        std::string response;
        client.Call("RpcInfo.GetVersion", "", response);
        client.Call("RpcInfo.GetVersion", "", response);
        after = thread->State().Snapshot();
    });
    thread->Resume();
    ASSERT_TRUE(WaitForMain([&] { return ends.Terminates == 1; }));
    EXPECT_TRUE(ends.Success);
    EXPECT_EQ(after.Max, 30);
    EXPECT_EQ(after.Position, 12);
}

TEST_F(RpcSimpleThread, AWorkerWaitsForAFreeClientAndStartsWhenOneIsGivenBack) {
    pool_.Configure({.PoolSize = 1});
    TZelRpcClient* held = pool_.Acquire();
    ASSERT_NE(held, nullptr);
    std::atomic<bool> ran{false};
    Ends ends;
    auto thread = Start([&](TZelJobProgress&, TZelRpcClient&) { ran = true; }, ends);
    RunEventsFor(200);
    EXPECT_FALSE(ran) << "no client free";
    EXPECT_FALSE(thread->HasClient());
    pool_.Release(held);
    ASSERT_TRUE(WaitForMain([&] { return ends.Terminates == 1; }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(ends.Success);
}

TEST_F(RpcSimpleThread, AbortingAWaitingWorkerRunsNoJobAndBorrowsNothing) {
    pool_.Configure({.PoolSize = 1});
    TZelRpcClient* held = pool_.Acquire();
    std::atomic<bool> ran{false};
    Ends ends;
    auto thread = Start([&](TZelJobProgress&, TZelRpcClient&) { ran = true; }, ends);
    RunEventsFor(100);
    Manager().AbortAll();
    EXPECT_FALSE(Manager().HasThreads());
    EXPECT_FALSE(ran);
    EXPECT_EQ(ends.Terminates, 1);
    EXPECT_FALSE(ends.Success);
    EXPECT_EQ(pool_.ActiveCount(), 1) << "only the test's own client";
    pool_.Release(held);
}

TEST_F(RpcSimpleThread, AbortAllEndsACallToASilentServer) {
    SilentServer silent;
    UsePort(silent.server.Port());
    std::atomic<bool> callFailed{false};
    Ends ends;
    auto thread = Start(
        [&](TZelJobProgress&, TZelRpcClient& client) {
            std::string response;
            try {
                client.Call("RpcInfo.GetVersion", "", response);
            } catch (...) {
                callFailed = true;
                throw;
            }
        },
        ends);
    ASSERT_TRUE(WaitForMain([&] { return silent.requested.load(); }));
    Manager().AbortAll();
    EXPECT_FALSE(Manager().HasThreads());
    EXPECT_TRUE(callFailed);
    EXPECT_NE(thread->ExceptionObject(), nullptr) << "the transport's failure is kept";
    EXPECT_EQ(ends.Terminates, 1);
    EXPECT_FALSE(ends.Success);
    RunEventsFor(50);
    EXPECT_EQ(ends.Exceptions, 0) << "an aborted job reports no failure";
    EXPECT_EQ(pool_.ActiveCount(), 0);
    EXPECT_EQ(pool_.IdleCount(), 0) << "the aborted client is freed, not kept";
    EXPECT_TRUE(lock_->isEnabled());
}

TEST_F(RpcSimpleThread, AJobThatFailsStillGivesItsClientBack) {
    Ends ends;
    auto thread =
        Start([](TZelJobProgress&, TZelRpcClient&) { throw std::runtime_error("Item id (7) not found"); }, ends);
    ASSERT_TRUE(WaitForMain([&] { return ends.Exceptions == 1; }));
    EXPECT_EQ(ends.Terminates, 1);
    EXPECT_FALSE(ends.Success);
    ASSERT_TRUE(WaitForMain([&] { return !Manager().HasThreads(); }));
    EXPECT_EQ(pool_.ActiveCount(), 0);
}

TEST_F(RpcSimpleThread, ACancelledPoolEndsTheWorkerAtOnce) {
    pool_.CancelAll();
    std::atomic<bool> ran{false};
    Ends ends;
    auto thread = Start([&](TZelJobProgress&, TZelRpcClient&) { ran = true; }, ends);
    ASSERT_TRUE(WaitForMain([&] { return ends.Terminates == 1; }));
    EXPECT_FALSE(ends.Success);
    EXPECT_FALSE(ran);
    RunEventsFor(50);
    EXPECT_EQ(ends.Exceptions, 0);
    EXPECT_EQ(thread->ExceptionObject(), nullptr);
}

TEST_F(RpcSimpleThread, TheJobIsFixedOnceResumed) {
    std::atomic<int> ran{0};
    Ends ends;
    auto thread = Start([&](TZelJobProgress&, TZelRpcClient&) { ran = 1; }, ends);
    thread->SetOnExecute([&](TZelJobProgress&, TZelRpcClient&) { ran = 2; });
    ASSERT_TRUE(WaitForMain([&] { return ends.Terminates == 1; }));
    EXPECT_EQ(ran, 1);
}

} // namespace
