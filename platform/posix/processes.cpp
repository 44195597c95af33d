#include "platform/processes.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string_view>
#include <system_error>
#include <thread>

namespace platform {
namespace {

namespace fs = std::filesystem;

// The kernel names a program file that is no longer in place by appending this to its last path.
constexpr std::string_view kDeletedMark = " (deleted)";

// The state letter and the parent from /proc/<id>/stat; the program's name there may hold blanks and parentheses,
// so the fields are read after its last ')'.
bool ReadStat(std::int64_t id, char& state, std::int64_t& parent) {
    std::ifstream file("/proc/" + std::to_string(id) + "/stat");
    std::string text;
    if (!std::getline(file, text)) return false;
    const auto close = text.rfind(')');
    if (close == std::string::npos || close + 4 > text.size()) return false;
    state = text[close + 2];
    try {
        parent = std::stoll(text.substr(close + 4));
    } catch (...) {
        return false;
    }
    return true;
}

// A zombie has ended; only its parent's collection of the exit status is missing. Its first thread turns zombie
// while the others may still be ending, holding the process's files and locks: only when it is the last one left
// has the process let go of everything.
bool HasEnded(std::int64_t id) {
    if (::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH) return true;
    char state = 0;
    std::int64_t parent = 0;
    if (!ReadStat(id, state, parent)) return true;
    if (state != 'Z' && state != 'X') return false;
    std::error_code error;
    std::size_t threads = 0;
    for (auto entry = fs::directory_iterator("/proc/" + std::to_string(id) + "/task", error);
         !error && entry != fs::directory_iterator(); entry.increment(error))
        ++threads;
    return threads <= 1;
}

bool WaitForEnd(std::int64_t id, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!HasEnded(id)) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace

std::int64_t CurrentProcessId() noexcept {
    return ::getpid();
}

std::vector<ProcessEntry> ListProcesses() {
    std::vector<ProcessEntry> list;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        ProcessEntry process;
        try {
            process.Id = std::stoll(name);
        } catch (...) {
            continue;
        }
        std::error_code linkError;
        std::string target = fs::read_symlink(entry.path() / "exe", linkError).string();
        if (linkError || target.empty()) continue; // another user's process, or a kernel thread
        if (target.size() > kDeletedMark.size() && target.ends_with(kDeletedMark))
            target.resize(target.size() - kDeletedMark.size());
        process.ProgramName = fs::path(target).filename().string();
        char state = 0;
        if (!ReadStat(process.Id, state, process.ParentId) || state == 'Z') continue;
        list.push_back(std::move(process));
    }
    return list;
}

bool SameProgramName(std::string_view a, std::string_view b) {
    return a == b;
}

bool EndProcess(std::int64_t id, std::chrono::milliseconds grace) {
    if (id <= 0) return false;
    if (::kill(static_cast<pid_t>(id), SIGTERM) != 0) return errno == ESRCH;
    if (WaitForEnd(id, grace)) return true;
    if (::kill(static_cast<pid_t>(id), SIGKILL) != 0) return errno == ESRCH;
    return WaitForEnd(id, grace);
}

void DetachFromStarter() noexcept {
    // Fails only for a process that already leads its own group, which then has no starter to lose.
    // The new session has no terminal, so a closing terminal of the starter cannot end this process either.
    (void)::setsid();
}

bool DeleteFileWhenReleased(const fs::path& file) noexcept {
    // An open file does not keep its name from being removed here.
    std::error_code error;
    fs::remove(file, error);
    return !error;
}

} // namespace platform
