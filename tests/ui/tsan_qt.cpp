// Qt is not built for ThreadSanitizer: it locks with futexes that the sanitizer cannot see, so the allocations and
// copies that Qt makes under its own locks look like races. Reports from calls made inside Qt's libraries are
// therefore dropped; a race in our own code is still reported, whichever thread's stack passes through Qt. So is the
// call object that a worker hands the main thread through QMetaObject::invokeMethod: it is allocated in the worker
// and read by our code on the other side of Qt's event queue, whose lock the sanitizer does not see either.
// The sanitizer's own hook, hence the reserved name.
extern "C" const char* __tsan_default_suppressions(); // NOLINT(bugprone-reserved-identifier)

extern "C" const char* __tsan_default_suppressions() { // NOLINT(bugprone-reserved-identifier)
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Widgets.so.6\n"
           "called_from_lib:libQt6Test.so.6\n"
           "race:invokeMethod\n";
}
