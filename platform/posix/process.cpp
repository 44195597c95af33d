#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/process.h"

extern char** environ; // NOLINT(readability-redundant-declaration)

namespace platform {
namespace {

namespace fs = std::filesystem;

class SpawnSetup {
public:
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
        // The child starts with every signal at its default and none blocked, whatever this process changed.
        sigset_t all;
        sigfillset(&all);
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigdefault(&attributes, &all);
        ::posix_spawnattr_setsigmask(&attributes, &none);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
};

void Check(int error, const char* what) {
    if (error != 0) throw std::system_error(error, std::generic_category(), what);
}

} // namespace

struct ChildProcess::State {
    pid_t pid = -1;
    int pidFd = -1;  // readable once the child has ended
    int output = -1; // read end of the output pipe
    bool ended = false;
    int status = 0;

    bool Reap(bool block) {
        if (ended) return true;
        for (;;) {
            const pid_t got = ::waitpid(pid, &status, block ? 0 : WNOHANG);
            if (got == pid) return ended = true;
            if (got == 0) return false;
            if (errno != EINTR) {
                // Nothing left to wait for: someone else collected it.
                status = 0;
                return ended = true;
            }
        }
    }
};

ChildProcess::ChildProcess(const ProcessStart& start) : state_(std::make_unique<State>()) {
    auto words = start.Arguments.empty() ? SplitCommandLine(start.CommandLine) : start.Arguments;
    if (words.empty() || words.front().empty())
        throw std::system_error(ENOENT, std::generic_category(), "No program to start");
    // A relative program path means the caller's folder, not the working folder that the child gets.
    if (words.front().find('/') != std::string::npos) words.front() = fs::absolute(words.front()).string();

    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    if (!start.WorkDir.empty())
        Check(::posix_spawn_file_actions_addchdir_np(&setup.actions, start.WorkDir.c_str()), "posix_spawn");
    int pipeEnds[2] = {-1, -1};
    if (start.CaptureOutput) {
        // Both ends are closed on exec, so no other child started meanwhile holds the pipe open; the child gets
        // its copies through dup2.
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) Check(errno, "pipe");
        ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
        Check(::posix_spawn_file_actions_adddup2(&setup.actions, pipeEnds[1], STDOUT_FILENO), "posix_spawn");
        Check(::posix_spawn_file_actions_adddup2(&setup.actions, pipeEnds[1], STDERR_FILENO), "posix_spawn");
    }
    // The child inherits standard input, output and error only.
    Check(::posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1), "posix_spawn");

    const int error = ::posix_spawnp(&state_->pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
    if (start.CaptureOutput) ::close(pipeEnds[1]);
    if (error != 0) {
        if (start.CaptureOutput) ::close(pipeEnds[0]);
        throw std::system_error(error, std::generic_category(), "Cannot start \"" + words.front() + "\"");
    }
    state_->output = start.CaptureOutput ? pipeEnds[0] : -1;
    // The C library's declaration of pidfd_open lacks C linkage here, so the system call is made directly.
    state_->pidFd = static_cast<int>(::syscall(SYS_pidfd_open, state_->pid, 0));
    if (state_->pidFd >= 0) ::fcntl(state_->pidFd, F_SETFD, FD_CLOEXEC);
}

ChildProcess::~ChildProcess() {
    if (!state_) return;
    if (state_->pid > 0 && !state_->Reap(false)) Kill();
    if (state_->output >= 0) ::close(state_->output);
    if (state_->pidFd >= 0) ::close(state_->pidFd);
}

void ChildProcess::ReadAvailable(std::string& output) {
    if (!state_ || state_->output < 0) return;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(state_->output, buffer, sizeof buffer);
        if (got > 0) {
            output.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return; // nothing waiting (EAGAIN), or every writer has closed it
        }
    }
}

bool ChildProcess::WaitFor(std::chrono::milliseconds limit) {
    if (state_->Reap(false)) return true;
    if (state_->pidFd >= 0) {
        pollfd watch{state_->pidFd, POLLIN, 0};
        const int timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, limit.count()));
        if (::poll(&watch, 1, timeout) > 0) return state_->Reap(true);
        return state_->Reap(false);
    }
    // Kernels without process descriptors: look again every millisecond.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (state_->Reap(false)) return true;
    }
    return false;
}

void ChildProcess::Wait() {
    state_->Reap(true);
}

std::uint32_t ChildProcess::ExitCode() const {
    if (!state_->ended) return 0;
    if (WIFEXITED(state_->status)) return static_cast<std::uint32_t>(WEXITSTATUS(state_->status));
    if (WIFSIGNALED(state_->status)) return 128U + static_cast<std::uint32_t>(WTERMSIG(state_->status));
    return 0;
}

void ChildProcess::Kill() {
    if (state_->ended) return;
    // The pid is still ours to signal: it stays reserved until we collect the child.
    ::kill(state_->pid, SIGKILL);
    state_->Reap(true);
}

void ChildProcess::Detach() {
    if (!state_->ended) {
        std::thread([pid = state_->pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    state_->ended = true;
    state_->pid = -1;
}

bool OpenWithDefaultProgram(const std::string& target) {
    // Starting the opener without a shell and with the target as its own argument keeps the target's text from
    // being read as anything but a name.
    try {
        ChildProcess opener({.Arguments = {"xdg-open", target}});
        // The opener usually hands over and ends at once; one that stays is showing the target.
        if (!opener.WaitFor(std::chrono::seconds(3))) {
            opener.Detach();
            return true;
        }
        return opener.ExitCode() == 0;
    } catch (const std::system_error&) {
        return false;
    }
}

} // namespace platform
