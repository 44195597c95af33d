#include "app/window/zel_data.h"

#include <filesystem>
#include <string>
#include <system_error>

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>

#include "app/erp/erp_connection.h"
#include "foundation/ansi.h"
#include "foundation/zel_utils.h"
#include "jobbase/zel_lang.h"
#include "platform/run_folder.h"
#include "platform/system_info.h"
#include "ui/zel_messagedlg.h"

TZelData* ZelData = nullptr;

namespace {

// The tray picture: a rounded square with the program's letter, grey while inactive and blue while active.
QIcon MakeTrayIcon(const QColor& fill) {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(fill.darker(140), size / 16.0));
        painter.setBrush(fill);
        const qreal margin = size / 16.0;
        painter.drawRoundedRect(QRectF(margin, margin, size - 2 * margin, size - 2 * margin), size / 5.0, size / 5.0);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(size * 11 / 16);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("F"));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

TZelData::TZelData() {
    tempRootDir_ = GetTempDir() / "VOLANDRIX";
    // Runs that were ended forcibly, as the restarter ends the program after an update, or that crashed left their
    // folders, the downloaded setup program among them.
    platform::RemoveAbandonedRunFolders(tempRootDir_);
    tempDir_ = tempRootDir_ / std::to_string(QCoreApplication::applicationPid());
    try {
        runFolder_ = std::make_unique<platform::RunFolder>(tempDir_);
    } catch (const std::system_error&) {
        // The folder is made again where it is needed; a later run's clean-up then goes by the process id.
    }

    programDir_ = GetProgramDir();
    std::error_code ignored;
    std::filesystem::current_path(programDir_, ignored);

    deployment_ = LoadDeployment();
    // A folder that the deployment names wins over the one that the client's installer recorded.
    if (deployment_.ClientInstallDir.empty())
        deployment_.ClientInstallDir = platform::InstalledProductFolder("VOLANDRIX").value_or(std::filesystem::path());

    trayIcons_[0] = MakeTrayIcon(QColor(0x80, 0x80, 0x80));
    trayIcons_[1] = MakeTrayIcon(QColor(0x1e, 0x6f, 0xc8));
    ZelData = this;
}

TZelData::~TZelData() {
    ZelData = nullptr;
    RemoveTempDir();
}

void TZelData::RemoveTempDir() const {
    RemoveErpLibraryFiles();
    if (runFolder_)
        runFolder_->Remove();
    else
        DeleteDirectory(tempDir_, true);
}

bool TZelData::CheckOperatingSystem() {
    if (platform::OperatingSystemSupported()) return true;
    ShowMessageDlg(
        ZelLangText("TZelData.InvalidOperatingSystemTitle", "Ungültiges Betriebssystem"_ansi),
        ZelLangText("TZelData.InvalidOperatingSystem", "Dieses Programm benötigt mindestens Windows 10!"_ansi),
        mkInformation, {mrOk});
    return false;
}

int TZelData::GetWorkSpaceImageIndex(std::int32_t workSpace) {
    return workSpace >= 0 && workSpace <= 4 ? 5 + workSpace : -1;
}
