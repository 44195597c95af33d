// Shows a window whose page is locked by a running worker, for looking at the wait overlay on a real display:
//   worker_preview [--skin FILE NAME] [--rate] [--grab PNG]
// With --grab it writes the window, as drawn at the screen's scale, to PNG once the overlay is up, and ends.

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "foundation/zel_utils.h"
#include "ui/zel_simplethread.h"
#include "ui/zel_skin.h"
#include "ui/zel_vclutils.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitializeUIFonts();
    QString grab;
    bool rate = false;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--skin" && i + 2 < args.size()) {
            TZelSkinController::Instance().LoadSkin(args[i + 1].toStdString(), args[i + 2].toStdString());
            i += 2;
        } else if (args[i] == "--rate") {
            rate = true;
        } else if (args[i] == "--grab" && i + 1 < args.size()) {
            grab = args[++i];
        }
    }
    TZelSimpleThreadManager manager;
    SimpleThreadManager = &manager;

    QWidget form;
    form.setWindowTitle(QStringLiteral("KRV-Fenwix"));
    auto* outer = new QVBoxLayout(&form);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget(&form);
    page->setObjectName(QStringLiteral("MainPanel"));
    page->setAutoFillBackground(true);
    outer->addWidget(page);
    auto* layout = new QVBoxLayout(page);
    auto* server = new QGroupBox(QStringLiteral("Groupware-Server"), page);
    auto* fields = new QFormLayout(server);
    fields->addRow(QStringLiteral("Server:"), new QLineEdit(QStringLiteral("groupware.example.de"), server));
    fields->addRow(QStringLiteral("Benutzer:"), new QLineEdit(QStringLiteral("admin"), server));
    fields->addRow(QString(), new QCheckBox(QStringLiteral("Verschlüsselte Verbindung"), server));
    layout->addWidget(server);
    auto* tree = new QTreeWidget(page);
    tree->setHeaderLabels({QStringLiteral("Kontaktgruppe"), QStringLiteral("Kontakte")});
    for (const char* name : {"Kunden", "Lieferanten", "Interessenten", "Partner"}) {
        tree->addTopLevelItem(new QTreeWidgetItem({QString::fromUtf8(name), QStringLiteral("128")}));
    }
    layout->addWidget(tree);
    form.resize(640, 440);
    form.show();

    std::atomic<bool> stop{false};
    auto worker = TZelSimpleThread::Create(&form, page);
    worker->SetShowRate(rate);
    worker->SetCaption(rate ? "Update wird heruntergeladen" : "Kontakte werden abgeglichen");
    worker->SetDetail(rate ? "FenwixSetup_1_2_0.exe vom Server des Herstellers"
                           : "Lieferanten werden mit dem Groupware-Server abgeglichen: 96 von 256");
    worker->SetOnExecute([&stop, rate](TZelJobProgress& job) {
        const std::int64_t start = PerfCounter();
        job.SetMax(rate ? 8 << 20 : 256);
        for (int i = 0; !stop && !job.Finished(); ++i) {
            if (rate) {
                job.SetRateStartCounter(start);
                job.SetRateCounter(PerfCounter());
                job.SetPosition(std::min(8 << 20, (i + 1) * 60000));
            } else {
                job.SetPosition(std::min(256, 96 + i / 10));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    worker->Resume();

    if (!grab.isEmpty()) {
        QTimer::singleShot(1800, [&] {
            const bool saved = form.grab().save(grab, "PNG");
            if (!saved) std::cerr << "cannot write " << grab.toStdString() << '\n';
            stop = true;
            manager.AbortAll();
            QApplication::exit(saved ? 0 : 1);
        });
    }
    const int result = QApplication::exec();
    stop = true;
    manager.AbortAll();
    SimpleThreadManager = nullptr;
    return result;
}
