// Windows announces log-off, shut-down, sleep and waking to every top-level window. A window of its own, hidden,
// hears them on the thread that made it, whose event loop dispatches the messages of all its windows. A
// message-only window would hear none of them: broadcasts pass it by.

#include "platform/session_end.h"

#include <memory>
#include <mutex>

#include "platform/windows/wide.h"

namespace platform {
namespace {

// Fixed, so that the window can be found by it.
constexpr const wchar_t* kWindowClass = L"FenwixSessionMessages";

std::mutex handlerLock;
std::shared_ptr<const std::function<void(SessionEvent)>> currentHandler;

void Notify(SessionEvent event) {
    std::shared_ptr<const std::function<void(SessionEvent)>> handler;
    {
        const std::lock_guard guard(handlerLock);
        handler = currentHandler;
    }
    if (!handler || !*handler) return;
    // An exception cannot pass through the system's call of the window procedure.
    try {
        (*handler)(event);
    } catch (...) {
    }
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_QUERYENDSESSION:
            // The program agrees; it ends in order once the end is certain.
            return TRUE;
        case WM_ENDSESSION:
            // The system may end the process as soon as this returns, so the handler ends the program here.
            Notify(wParam != FALSE ? SessionEvent::Ending : SessionEvent::EndCalledOff);
            return 0;
        case WM_POWERBROADCAST:
            if (wParam == PBT_APMSUSPEND) Notify(SessionEvent::Suspend);
            if (wParam == PBT_APMRESUMEAUTOMATIC) Notify(SessionEvent::Resume);
            return TRUE;
        default: return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

void CreateWatchWindow() {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    if (::RegisterClassExW(&windowClass) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        windows::ThrowLastError("Cannot register the window class for the session's messages");
    // Never shown: a pop-up without WS_VISIBLE, and not on the taskbar.
    if (::CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance,
                          nullptr) == nullptr)
        windows::ThrowLastError("Cannot create the window for the session's messages");
}

} // namespace

int SessionEndDescriptor() {
    return -1;
}

int TakeSessionEndRequests() {
    return 0;
}

void WatchSessionMessages(std::function<void(SessionEvent)> handler) {
    static std::once_flag created;
    std::call_once(created, CreateWatchWindow);
    const std::lock_guard guard(handlerLock);
    currentHandler = std::make_shared<const std::function<void(SessionEvent)>>(std::move(handler));
}

} // namespace platform
