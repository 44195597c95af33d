// FenwixRestart: started by Fenwix after an update; ends it, removes what the update left behind and starts the new
// Fenwix from its own folder. It has no window, no settings and no log, reads no command line and always ends with 0.

#include <chrono>

#include "platform/folders.h"
#include "platform/processes.h"
#include "restart/zel_restart.h"

int main() {
    // The program that started this one is about to be ended by it.
    platform::DetachFromStarter();
    try {
        RestartProgram(platform::ProgramFile().parent_path(), platform::ExecutableFileName("Fenwix"),
                       std::chrono::seconds(10));
    } catch (...) {
        // Nothing is reported: there is nobody to report to.
    }
    return 0;
}
