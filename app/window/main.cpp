// Fenwix: one instance per user, in the tray, until "Beenden", a log-off or a request of the system to end.

#include <exception>
#include <memory>
#include <optional>

#include <QApplication>
#include <QtGlobal>

#include "app/settings/settings_file.h"
#include "app/window/zel_data.h"
#include "app/window/zel_main.h"
#include "app/window/zel_session.h"
#include "foundation/zel_utils.h"
#include "rpc/zel_rpcclientmanager.h"
#include "ui/zel_folders.h"
#include "ui/zel_form.h"
#include "ui/zel_lang.h"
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

} // namespace

// The pictures of the static widget library; Qt's resource macro wants the global namespace.
static void InitPictures() {
    Q_INIT_RESOURCE(pictures);
}

int main(int argc, char* argv[]) {
    if (!IsFirstInstance(kInstanceName)) return 0;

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
                window = std::make_unique<TZelMain>(pool, DefaultSettingsPlace(GetSkinsFolder()));
            } catch (const std::exception& e) {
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
            status->SetTrayGeometry([&window] { return window->TrayIcon().geometry(); });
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
