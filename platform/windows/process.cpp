#include "platform/process.h"

// The shell's headers need windows.h before them.
#include "platform/windows/wide.h"

#include <shellapi.h>

#include <system_error>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Quotes one word so that SplitCommandLine (the start-up code of every Windows program) gives it back unchanged.
void AppendQuoted(std::wstring& line, const std::wstring& word) {
    if (!line.empty()) line += L' ';
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += word;
        return;
    }
    line += L'"';
    std::size_t slashes = 0;
    for (const wchar_t c : word) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped; elsewhere they stand as they are.
        line.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        line += c;
    }
    line.append(slashes * 2, L'\\');
    line += L'"';
}

// The program's name is split by other rules: quotes group it and backslashes are separators. It cannot hold a
// quote, so quoting it whole is always right.
void AppendProgram(std::wstring& line, const std::wstring& program) {
    line += L'"';
    line += program;
    line += L'"';
}

// A copy of this process's standard handle that the child may inherit; none when there is no such handle.
windows::Handle InheritableStdHandle(DWORD which) {
    HANDLE handle = ::GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {};
    HANDLE copy = nullptr;
    if (::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                          DUPLICATE_SAME_ACCESS) == 0)
        return {};
    return windows::Handle(copy);
}

} // namespace

struct ChildProcess::State {
    windows::Handle process;
    windows::Handle output; // read end of the output pipe
    bool detached = false;
};

ChildProcess::ChildProcess(const ProcessStart& start) : state_(std::make_unique<State>()) {
    std::wstring line;
    std::string program;
    if (start.Arguments.empty()) {
        const auto words = SplitCommandLine(start.CommandLine);
        if (!words.empty()) program = words.front();
        line = windows::Widen(start.CommandLine);
    } else {
        program = start.Arguments.front();
        AppendProgram(line, windows::Widen(program));
        for (std::size_t i = 1; i < start.Arguments.size(); ++i) AppendQuoted(line, windows::Widen(start.Arguments[i]));
    }
    if (program.empty()) throw std::system_error(ERROR_FILE_NOT_FOUND, std::system_category(), "No program to start");

    STARTUPINFOEXW info{};
    info.StartupInfo.cb = sizeof info;
    if (start.Hidden) {
        info.StartupInfo.dwFlags |= STARTF_USESHOWWINDOW;
        info.StartupInfo.wShowWindow = SW_HIDE;
    }

    // Only the handles listed here reach the child, so no child started at the same time by another thread holds
    // our pipe open.
    windows::Handle readEnd, writeEnd, input;
    std::vector<HANDLE> inherited;
    std::vector<char> attributeBuffer;
    if (start.CaptureOutput) {
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE readHandle = nullptr;
        HANDLE writeHandle = nullptr;
        if (::CreatePipe(&readHandle, &writeHandle, &inheritable, 0) == 0)
            windows::ThrowLastError("Cannot create a pipe");
        readEnd = windows::Handle(readHandle);
        writeEnd = windows::Handle(writeHandle);
        ::SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
        input = InheritableStdHandle(STD_INPUT_HANDLE);
        info.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
        info.StartupInfo.hStdInput = input.get();
        info.StartupInfo.hStdOutput = writeEnd.get();
        info.StartupInfo.hStdError = writeEnd.get();
        inherited.push_back(writeEnd.get());
        if (input) inherited.push_back(input.get());

        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attributeBuffer.resize(size);
        info.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
        if (::InitializeProcThreadAttributeList(info.lpAttributeList, 1, 0, &size) == 0)
            windows::ThrowLastError("Cannot start \"" + program + "\"");
        if (::UpdateProcThreadAttribute(info.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                        inherited.size() * sizeof(HANDLE), nullptr, nullptr) == 0) {
            ::DeleteProcThreadAttributeList(info.lpAttributeList);
            windows::ThrowLastError("Cannot start \"" + program + "\"");
        }
    }

    DWORD flags = CREATE_UNICODE_ENVIRONMENT;
    if (start.CaptureOutput) flags |= EXTENDED_STARTUPINFO_PRESENT;
    if (start.Hidden) flags |= CREATE_NO_WINDOW;
    const std::wstring workDir = start.WorkDir.empty() ? std::wstring() : fs::absolute(start.WorkDir).wstring();
    PROCESS_INFORMATION started{};
    const BOOL ok = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, start.CaptureOutput ? TRUE : FALSE, flags,
                                     nullptr, workDir.empty() ? nullptr : workDir.c_str(), &info.StartupInfo, &started);
    const DWORD error = ::GetLastError();
    if (info.lpAttributeList != nullptr) ::DeleteProcThreadAttributeList(info.lpAttributeList);
    if (ok == 0) windows::ThrowLastError("Cannot start \"" + program + "\"", error);
    ::CloseHandle(started.hThread);
    state_->process = windows::Handle(started.hProcess);
    state_->output = std::move(readEnd);
}

ChildProcess::~ChildProcess() {
    if (!state_) return;
    if (state_->process && !state_->detached && ::WaitForSingleObject(state_->process.get(), 0) == WAIT_TIMEOUT) Kill();
}

void ChildProcess::ReadAvailable(std::string& output) {
    if (!state_ || !state_->output) return;
    char buffer[65536];
    for (;;) {
        DWORD waiting = 0;
        // A pipe whose every writer has closed it fails here: nothing more can come.
        if (::PeekNamedPipe(state_->output.get(), nullptr, 0, nullptr, &waiting, nullptr) == 0 || waiting == 0) return;
        DWORD got = 0;
        if (::ReadFile(state_->output.get(), buffer, std::min<DWORD>(waiting, sizeof buffer), &got, nullptr) == 0 ||
            got == 0)
            return;
        output.append(buffer, got);
    }
}

bool ChildProcess::WaitFor(std::chrono::milliseconds limit) {
    if (!state_->process) return true;
    const auto count = std::max<std::chrono::milliseconds::rep>(0, limit.count());
    const DWORD timeout = static_cast<DWORD>(std::min<std::chrono::milliseconds::rep>(count, INFINITE - 1));
    return ::WaitForSingleObject(state_->process.get(), timeout) == WAIT_OBJECT_0;
}

void ChildProcess::Wait() {
    if (state_->process) ::WaitForSingleObject(state_->process.get(), INFINITE);
}

std::uint32_t ChildProcess::ExitCode() const {
    DWORD code = 0;
    if (!state_->process || ::GetExitCodeProcess(state_->process.get(), &code) == 0 || code == STILL_ACTIVE) return 0;
    return code;
}

void ChildProcess::Kill() {
    if (!state_->process || state_->detached) return;
    // The handle keeps the process object, so this can only ever hit our child, even when it has just ended.
    ::TerminateProcess(state_->process.get(), 1);
    ::WaitForSingleObject(state_->process.get(), INFINITE);
}

void ChildProcess::Detach() {
    // The system forgets an ended process once its last handle is closed; nothing else is to collect.
    state_->process.Reset();
    state_->detached = true;
}

bool OpenWithDefaultProgram(const std::string& target) {
    // The shell's "open" verb on the target itself: no command line is made from it.
    const auto wide = windows::Widen(target);
    const auto result =
        reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

} // namespace platform
