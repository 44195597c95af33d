#include "ui/zel_qttexts.h"

#include <QCoreApplication>
#include <array>
#include <cstring>

#include "foundation/ansi.h"
#include "jobbase/zel_lang.h"
#include "ui/zel_qstring.h"
#include "ui/zel_shortcuttext.h"

namespace {

struct TQtText {
    const char* Source; // Qt's English text
    const char* Key;
    const char* German; // UTF-8
};

// The context menu of single- and multi-line text boxes ("QLineEdit", "QWidgetTextControl").
constexpr std::array<TQtText, 8> kEditTexts = {{
    {"&Undo", "TZelData.QtUndo", "&Rückgängig"},
    {"&Redo", "TZelData.QtRedo", "&Wiederherstellen"},
    {"Cu&t", "TZelData.QtCut", "&Ausschneiden"},
    {"&Copy", "TZelData.QtCopy", "&Kopieren"},
    {"&Paste", "TZelData.QtPaste", "E&infügen"},
    {"Delete", "TZelData.QtDelete", "Löschen"},
    {"Select All", "TZelData.QtSelectAll", "Alles markieren"},
    {"Copy &Link Location", "TZelData.QtCopyLink", "&Linkadresse kopieren"},
}};

// Qt's key names and the index of the same key among the shortcut texts.
constexpr std::array<std::pair<const char*, int>, 19> kKeyNames = {{
    {"Backspace", 0}, {"Tab", 1},  {"Esc", 2},    {"Return", 3}, {"Enter", 3}, {"Space", 4},  {"PgUp", 5},
    {"PgDown", 6},    {"End", 7},  {"Home", 8},   {"Left", 9},   {"Up", 10},   {"Right", 11}, {"Down", 12},
    {"Ins", 13},      {"Del", 14}, {"Shift", 15}, {"Ctrl", 16},  {"Alt", 17},
}};

} // namespace

QString TZelQtTexts::translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                               int /*n*/) const {
    if (context == nullptr || sourceText == nullptr) return {};
    if (std::strcmp(context, "QLineEdit") == 0 || std::strcmp(context, "QWidgetTextControl") == 0) {
        for (const auto& text : kEditTexts) {
            if (std::strcmp(sourceText, text.Source) == 0)
                return AnsiToQString(ZelLangText(text.Key, Utf8ToAnsi(text.German)));
        }
    } else if (std::strcmp(context, "QShortcut") == 0) {
        for (const auto& [name, index] : kKeyNames) {
            if (std::strcmp(sourceText, name) != 0) continue;
            std::string caption = GetMenuKeyCap(index);
            if (index >= 15 && !caption.empty()) caption.pop_back(); // Qt adds its own "+"
            return AnsiToQString(caption);
        }
    }
    return {};
}

void InstallQtTexts() {
    static TZelQtTexts* installed = nullptr;
    if (installed != nullptr) return;
    installed = new TZelQtTexts(QCoreApplication::instance());
    QCoreApplication::installTranslator(installed);
}
