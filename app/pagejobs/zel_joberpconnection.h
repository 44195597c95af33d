#pragma once

// The ERP connection of one job, aborted as soon as the job is cancelled: a cancelled job never waits for the
// time-out of a server that has gone silent, so the program can end at once after it.

#include <functional>
#include <optional>
#include <stop_token>

#include "app/erp/erp_connection.h"
#include "jobbase/zel_jobprogress.h"

class TZelJobErpConnection {
public:
    // Opens the connection; throws the connection's error (EErpAborted once the job is cancelled).
    TZelJobErpConnection(const TErpConnectionSettings& settings, const TZelJobProgress& job);
    ~TZelJobErpConnection();
    TZelJobErpConnection(const TZelJobErpConnection&) = delete;
    TZelJobErpConnection& operator=(const TZelJobErpConnection&) = delete;

    TErpConnection& operator*() { return connection_; }
    TErpConnection* operator->() { return &connection_; }

private:
    TErpConnection connection_;
    // Declared after the connection, so that it is gone, and no abort runs any more, before the connection goes.
    std::optional<std::stop_callback<std::function<void()>>> abortOnCancel_;
};
