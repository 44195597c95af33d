// Takes screenshots of the message dialog (each kind, details folded and unfolded), of both pages of the status
// window, of a tab being dragged and of the tray menu's logo from the screen itself, window frames included, for
// looking at them on a real display:
//   ui_screenshots OUTDIR [--skin FILE NAME]
// tests/ui/screenshots runs it under Xvfb with a window manager, with and without the skin and at three scales.

#include <deque>
#include <functional>
#include <iostream>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include "foundation/ansi.h"
#include "ui/zel_baritem.h"
#include "ui/zel_messagedlg.h"
#include "ui/zel_pagecontrol.h"
#include "ui/zel_skin.h"
#include "ui/zel_status.h"
#include "ui/zel_vclutils.h"

namespace {

struct Scene {
    QString name;
    std::function<QWidget*()> show;
    std::function<bool()> ready = [] { return true; };
};

std::unique_ptr<QWidget> current;

TZelMessageDlg* Message(TZelMessageDlgKind kind, bool expanded) {
    struct Texts {
        const char* title;
        const char* message;
        std::vector<TModalResult> buttons;
    };
    const Texts texts[] = {
        {"Verbindung erfolgreich", "Die Verbindung zum VOLANDRIX-Server wurde erfolgreich hergestellt.", {mrOk}},
        {"Aktualisierung verfügbar",
         "Es ist eine Aktualisierung für die Anwendung verfügbar. Soll diese heruntergeladen und installiert werden?",
         {mrYes, mrNo}},
        {"KRV-Archive manuell einrichten",
         "ACHTUNG: Die manuelle/nachträgliche Einrichtung von KRV-Archive verändert die bestehende VOLANDRIX und "
         "KRV-Wawi Konfiguration.",
         {mrOk, mrCancel}},
        {"Verbindung fehlgeschlagen",
         "Die Verbindung zur Datenbank konnte nicht hergestellt werden.\nFehlermeldung: Login failed for user 'sa'.",
         {mrRetry, mrAbort}},
    };
    const Texts& text = texts[kind];
    auto* dialog = new TZelMessageDlg;
    dialog->SetKind(kind);
    dialog->SetTitle(Utf8ToAnsi(text.title));
    dialog->SetMessageText(Utf8ToAnsi(text.message));
    dialog->SetDetails(
        Utf8ToAnsi("EZelRpcError (Fehlercode 12): Zeitüberschreitung beim Lesen der Antwort von "
                   "vx.example.org:9000 nach 30 Sekunden.\nAufruf: RpcItems.Get"));
    dialog->SetDetailsCaption("Details");
    for (std::size_t i = 0; i < text.buttons.size(); ++i) dialog->AddButton(text.buttons[i], i == 0);
    dialog->SetExpanded(expanded);
    dialog->show();
    return dialog;
}

// A page control in the middle of a tab drag: the third tab held over the first, the marker at its left edge.
QWidget* TabDrag() {
    auto* control = new TZelPageControl;
    control->SetAllowMoveTabs(true);
    for (const char* name : {"Einstellungen", "Synchronisation", "KRV-Archive", "Protokoll"})
        control->addTab(new QLabel(QString::fromUtf8(name)), QString::fromUtf8(name));
    control->resize(520, 160);
    control->show();
    QTimer::singleShot(300, control, [control] {
        QTabBar* bar = &control->TabBar();
        auto send = [bar](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, bar->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(bar, &event);
        };
        send(QEvent::MouseButtonPress, bar->tabRect(2).center(), Qt::LeftButton);
        send(QEvent::MouseMove, bar->tabRect(0).center(), Qt::LeftButton);
    });
    return control;
}

// The tray menu's first entries: the logo and a button that shows its shortcut.
QWidget* TrayMenu() {
    auto* menu = new QMenu;
    auto* logo = new TdxBarVolandrixLogo(menu);
    logo->setText("KRV-Fenwix");
    menu->addAction(logo);
    menu->addSeparator();
    auto* save = new TdxBarButtonEx(menu);
    save->SetCaption(QString::fromUtf8("Speichern und schließen"));
    save->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_S));
    menu->addAction(save);
    menu->addAction(QStringLiteral("Beenden"));
    menu->popup(QPoint(200, 200));
    return menu;
}

void Next(std::deque<Scene>& scenes, const QString& outDir, const QString& suffix) {
    current.reset();
    if (scenes.empty()) {
        QApplication::quit();
        return;
    }
    Scene scene = scenes.front();
    scenes.pop_front();
    current.reset(scene.show());
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [=, &scenes] {
        if (!scene.ready() || !current->isVisible()) return;
        poll->deleteLater();
        // Time for the window manager to frame and place the window.
        QTimer::singleShot(600, qApp, [=, &scenes] {
            const QRect frame = current->frameGeometry().adjusted(-12, -12, 12, 12);
            const QPixmap shot = current->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
            const QString file = QDir(outDir).filePath(scene.name + suffix + ".png");
            std::cout << (shot.save(file, "PNG") ? "saved " : "cannot save ") << file.toStdString() << "\n";
            Next(scenes, outDir, suffix);
        });
    });
    poll->start(50);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("KRV-Fenwix"));
    InitializeUIFonts();
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::cerr << "usage: ui_screenshots OUTDIR [--skin FILE NAME]\n";
        return 2;
    }
    QString suffix;
    if (args.size() >= 5 && args[2] == "--skin") {
        TZelSkinController::Instance().LoadSkin(args[3].toStdString(), args[4].toStdString());
        suffix = "-skin";
    }
    suffix += QStringLiteral("-%1").arg(qRound(app.devicePixelRatio() * 100));

    std::deque<Scene> scenes;
    const char* const kinds[] = {"information", "confirmation", "warning", "error"};
    for (int kind = mkInformation; kind <= mkError; ++kind)
        for (const bool expanded : {false, true})
            scenes.push_back({QStringLiteral("message-%1-%2").arg(kinds[kind], expanded ? "open" : "closed"),
                              [=] { return Message(static_cast<TZelMessageDlgKind>(kind), expanded); }});
    auto status = std::make_shared<TZelStatus*>(nullptr);
    scenes.push_back({"status-status",
                      [status] {
                          auto* window = new TZelStatus;
                          window->SetStatusText(Utf8ToAnsi("Nächster Abgleich in 4 Minuten"));
                          window->SetProgressMax(300);
                          window->SetProgressPosition(120);
                          window->SetProgressText("04:59");
                          window->FadeIn();
                          *status = window;
                          return window;
                      },
                      [status] { return (*status)->Opacity() == 255; }});
    scenes.push_back({"status-message",
                      [status] {
                          auto* window = new TZelStatus;
                          window->ShowNotification(
                              Utf8ToAnsi("Fehler beim Abgleich: Der Kontakt \"Müller & Söhne GmbH\" (Kunde 10482) "
                                         "konnte nicht gespeichert werden. Fehlermeldung: Zeitüberschreitung."));
                          *status = window;
                          return window;
                      },
                      [status] { return (*status)->Opacity() == 255; }});
    scenes.push_back({"pagecontrol-drag", TabDrag});
    scenes.push_back({"traymenu", TrayMenu});
    QTimer::singleShot(0, qApp, [&] { Next(scenes, args[1], suffix); });
    return QApplication::exec();
}
