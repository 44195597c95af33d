#include "app/pagejobs/zel_joberpconnection.h"

#include <chrono>

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(20);

} // namespace

TZelJobErpConnection::TZelJobErpConnection(const TErpConnectionSettings& settings, const TZelJobProgress& job)
    : watcher_([this, &job](const std::stop_token& stop) {
          while (!stop.stop_requested()) {
              if (job.Finished()) {
                  connection_.Abort();
                  return;
              }
              std::this_thread::sleep_for(kPollInterval);
          }
      }) {
    // Should this throw, the watcher is stopped and joined before the connection goes, as members are.
    connection_.Open(settings);
}

TZelJobErpConnection::~TZelJobErpConnection() {
    watcher_.request_stop();
    if (watcher_.joinable()) watcher_.join();
    connection_.Close();
}
