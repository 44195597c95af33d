// Fenwix: one instance per user, in the tray, until "Beenden", a log-off or a request of the system to end.

#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QtGlobal>

#include "app/settings/settings_file.h"
#include "app/window/zel_data.h"
#include "app/window/zel_main.h"
#include "app/window/zel_session.h"
#include "app/window/zel_tray.h"
#include "foundation/ansi.h"
#include "foundation/zel_logfile.h"
#include "foundation/zel_utils.h"
#include "jobbase/zel_folders.h"
#include "jobbase/zel_lang.h"
#include "rpc/zel_rpcclientmanager.h"
#include "ui/zel_form.h"
#include "ui/zel_messagedlg.h"
#include "ui/zel_qttexts.h"
#include "ui/zel_simplethread.h"
#include "ui/zel_status.h"
#include "ui/zel_vclutils.h"

namespace {

// Chosen once; a second start of the same user finds it taken.
constexpr auto kInstanceName = "ED1A12E8-A986-4384-9156-14EC694D8C6A";

// An exception that leaves an event handler is shown, and the program goes on.
class TZelApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            if (ZelMain != nullptr) {
                ZelMain->ApplicationException(std::current_exception());
            }
            return true;
        }
    }
};

// What keeps the program from starting goes to standard error, where a terminal or a service manager shows it, and
// to the log; either may be out of reach, and neither may keep the reason from the other.
void ReportStartFailure(const std::string& reason) {
    const std::string line = "KRV-Fenwix cannot start: " + reason;
    std::cerr << (IsUtf8(line) ? line : AnsiToUtf8(line)) << std::endl;
    try {
        TZelLogFile log;
        log.SetDirectory(GetDataDir() / "Logs");
        log.SetActive(true);
        log.LogWithLevel(IsUtf8(line) ? Utf8ToAnsi(line) : line, llError);
    } catch (...) { // NOLINT(bugprone-empty-catch): standard error has it
    }
}

} // namespace

// The pictures of the static widget library; Qt's resource macro wants the global namespace.
static void InitPictures() {
    Q_INIT_RESOURCE(pictures);
}

int main(int argc, char* argv[]) {
    try {
        if (!IsFirstInstance(kInstanceName)) return 0;
    } catch (const std::exception& e) {
        ReportStartFailure(e.what());
        return 1;
    }

    TZelApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KRV-Fenwix"));
    // The program lives in the tray: closing its window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    InitPictures();
    InitializeUIFonts();
    InstallQtTexts();

    TZelRpcClientManager pool;
    auto threads = std::make_unique<TZelSimpleThreadManager>();
    SimpleThreadManager = threads.get();
    {
        TZelLang lang;
        ZelLang = &lang;
        {
            // A deployment file that cannot be read is shown like any other failure to start, not left to end the
            // process unexplained.
            std::optional<TZelData> data;
            std::unique_ptr<TZelMain> window;
            try {
                data.emplace();
                window = std::make_unique<TZelMain>(
                    pool, DefaultSettingsPlace(GetSkinsFolder(), data->Deployment().SystemPasswordIsNew));
            } catch (const std::exception& e) {
                ReportStartFailure(e.what());
                // The end of the session closes the message too: a log-off is never held up by it.
                TZelSession session;
                bool ended = false;
                QObject::connect(&session, &TZelSession::EndSession, [&ended](bool ending) {
                    if (!ending) return;
                    ended = true;
                    CloseAllDialogsForGood();
                });
                ShowMessageDlg("KRV-Fenwix", e.what(), mkError, {mrOk});
                return ended ? 0 : 1;
            }
            // The language is loaded with the settings, so the refusal speaks it.
            if (!TZelData::CheckOperatingSystem()) return 0;
            auto status = std::make_unique<TZelStatus>();
            ZelStatus = status.get();
            status->SetTrayGeometry([&window] { return window->Tray().Icon().geometry(); });
            status->ResetStatus(ZelLangText("TZelMain.Inactive", "KRV-Fenwix ist inaktiv."));

            window->ShowOrStart();
            if (!window->Terminating()) QApplication::exec();

            // The window stops the synchronisation and waits for every worker; the status window goes first.
            ZelStatus = nullptr;
            status.reset();
            window.reset();
        }
        ZelLang = nullptr;
    }
    threads.reset();
    return 0;
}
