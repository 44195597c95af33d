#include "tests/support/test_support.h"

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "platform/environment.h"
#include "platform/socket.h"

namespace test {

TempDir::TempDir() {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("fenwix-test-" + std::to_string(random()) + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary test folder");
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string Message(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no exception";
}

PrivateHome::PrivateHome(const std::filesystem::path& folder)
    : home_("HOME", (folder / "home").string()),
      data_("XDG_DATA_HOME", folder.string()),
      config_("XDG_CONFIG_HOME", (folder / "config").string()),
      cache_("XDG_CACHE_HOME", (folder / "cache").string()),
      state_("XDG_STATE_HOME", (folder / "state").string()),
      runtime_("XDG_RUNTIME_DIR", (folder / "runtime").string()) {
    std::filesystem::create_directories(folder / "home");
    std::filesystem::create_directories(folder / "runtime");
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    platform::SetEnvironmentValue(name_, value);
}

ScopedEnv::~ScopedEnv() {
    platform::SetEnvironmentValue(name_, old_);
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int FreePort() {
    // The port is free again once the listener is gone.
    return platform::TcpListener(platform::AddressFamily::IPv4, 0).Port();
}

std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (const int byte : bytes) out += static_cast<char>(byte);
    return out;
}

} // namespace test
