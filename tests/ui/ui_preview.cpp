// Shows a sample window through the language and skin layer, for looking at it on a real display:
//   ui_preview [--skin FILE NAME] [--lang FILE] [--open-menu] [--grab PNG]
// With --grab it writes the window, as drawn at the screen's scale, to PNG and ends.

#include "tests/ui/ui_preview.h"

#include <QApplication>
#include <QTimer>
#include <iostream>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitializeUIFonts();
    TZelLang lang;
    ZelLang = &lang;
    QString grab;
    bool openMenu = false;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--skin" && i + 2 < args.size()) {
            TZelSkinController::Instance().LoadSkin(args[i + 1].toStdString(), args[i + 2].toStdString());
            i += 2;
        } else if (args[i] == "--lang" && i + 1 < args.size()) {
            lang.LoadFromFile(args[++i].toStdString());
            lang.Apply();
            SetResStrings();
        } else if (args[i] == "--open-menu") {
            openMenu = true;
        } else if (args[i] == "--grab" && i + 1 < args.size()) {
            grab = args[++i];
        }
    }
    TZelPreview preview;
    preview.show();
    if (openMenu) {
        QTimer::singleShot(500, [&] { preview.fileMenu->popup(preview.mapToGlobal(QPoint(8, 24))); });
    }
    if (!grab.isEmpty()) {
        QTimer::singleShot(300, [&] {
            const bool saved = preview.grab().save(grab, "PNG");
            std::cout << (saved ? "saved " : "cannot save ") << grab.toStdString() << "\n";
            QApplication::quit();
        });
    }
    const int result = QApplication::exec();
    ZelLang = nullptr;
    return result;
}
