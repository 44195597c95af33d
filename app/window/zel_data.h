#pragma once

// The process's non-visual part: its folders, the deployment's values, the tray pictures and the row colours of the
// trees. One instance lives from before the main window to after it.

#include <cstdint>
#include <filesystem>
#include <memory>

#include <QColor>
#include <QIcon>

#include "app/settings/deployment.h"
#include "platform/run_folder.h"

class TZelData {
public:
    // Reads the deployment file, removes the temporary folders that earlier runs left behind, makes the per-process
    // one, and makes the program folder the current one.
    TZelData();
    // Deletes the per-process temporary folder with everything in it.
    ~TZelData();
    TZelData(const TZelData&) = delete;
    TZelData& operator=(const TZelData&) = delete;

    [[nodiscard]] const std::filesystem::path& ProgramDir() const { return programDir_; }
    // The user's private temporary folder with "VOLANDRIX"; each process has a folder of its id below it.
    [[nodiscard]] const std::filesystem::path& TempRootDir() const { return tempRootDir_; }
    [[nodiscard]] const std::filesystem::path& TempDir() const { return tempDir_; }
    // Deletes the per-process temporary folder with everything in it, and the database library's files, once no
    // worker uses them any more.
    void RemoveTempDir() const;
    // The groupware client's folder: the deployment's, else the one its installer recorded; empty without either.
    [[nodiscard]] const std::filesystem::path& ClientInstallDir() const { return deployment_.ClientInstallDir; }
    [[nodiscard]] const TDeployment& Deployment() const { return deployment_; }

    // Index 0 inactive, 1 active.
    [[nodiscard]] const QIcon& TrayIcon(int index) const { return trayIcons_[index == 0 ? 0 : 1]; }

    QColor ContentOddColor;
    QColor ContentEvenColor;

    // False, after telling the user, on a system older than the program's libraries support; the program then
    // ends without starting its work.
    static bool CheckOperatingSystem();

    // The picture of a groupware group's work-space kind in the 16-pixel image list; -1 for an unknown kind.
    static int GetWorkSpaceImageIndex(std::int32_t workSpace);

private:
    std::filesystem::path programDir_;
    std::filesystem::path tempRootDir_;
    std::filesystem::path tempDir_;
    // Held while the program runs, so that no later run takes the folder for one left behind.
    std::unique_ptr<platform::RunFolder> runFolder_;
    TDeployment deployment_;
    QIcon trayIcons_[2];
};

// The one data module; set while it lives.
extern TZelData* ZelData;
