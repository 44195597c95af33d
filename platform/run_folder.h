#pragma once

// The folder of one run of the program for its temporary files. A run that is ended forcibly (as the restarter ends
// the program after an update) or that crashes cannot remove its folder, so a later run does: a lock file in the
// folder, which its run keeps open until it ends, tells the folder of a live run from one that was left behind,
// whatever has become of the run's process id since.

#include <cstdint>
#include <filesystem>

namespace platform {

class RunFolder {
public:
    // Makes dir with its missing levels, private to the user, and takes its lock. Throws std::system_error when it
    // cannot; the folder may then exist without a lock.
    explicit RunFolder(std::filesystem::path dir);
    // Gives up the lock and leaves the folder; Remove takes it away.
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& Path() const { return dir_; }

    // Deletes the folder with everything in it, and with it the lock. False when something could not be deleted.
    bool Remove() noexcept;

private:
    std::filesystem::path dir_;
    // A descriptor or a handle, whichever the system gives.
    std::intptr_t lock_ = -1;
};

// Deletes, with everything in it, each folder in root that a run left behind: one with a lock that nobody holds,
// and one without a lock (made by a version of the program that kept none) whose name is the id of no running
// process. Nothing else in root is touched. Never throws.
void RemoveAbandonedRunFolders(const std::filesystem::path& root) noexcept;

} // namespace platform
