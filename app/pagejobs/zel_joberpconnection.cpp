#include "app/pagejobs/zel_joberpconnection.h"

TZelJobErpConnection::TZelJobErpConnection(const TErpConnectionSettings& settings, const TZelJobProgress& job) {
    // A job cancelled before this point aborts the connection at once, so the open below fails at once.
    abortOnCancel_.emplace(job.CancelToken(), std::function<void()>([this] { connection_.Abort(); }));
    connection_.Open(settings);
}

TZelJobErpConnection::~TZelJobErpConnection() {
    abortOnCancel_.reset();
    connection_.Close();
}
