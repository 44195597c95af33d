#include "ui/zel_shortcuttext.h"

#include <QAction>
#include <array>
#include <utility>

#include "foundation/ansi.h"
#include "jobbase/zel_lang.h"
#include "ui/zel_qstring.h"

namespace {

struct TKeyCap {
    const char* Key;
    const char* German; // UTF-8
};

constexpr std::array<TKeyCap, 18> kKeyCaps = {{
    {"TZelData.SmkcBkSp", "Rück"},
    {"TZelData.SmkcTab", "Tab"},
    {"TZelData.SmkcEsc", "Esc"},
    {"TZelData.SmkcEnter", "Eingabe"},
    {"TZelData.SmkcSpace", "Leertaste"},
    {"TZelData.SmkcPgUp", "Bild Auf"},
    {"TZelData.SmkcPgDn", "Bild Ab"},
    {"TZelData.SmkcEnd", "Ende"},
    {"TZelData.SmkcHome", "Pos 1"},
    {"TZelData.SmkcLeft", "Links"},
    {"TZelData.SmkcUp", "Nach oben"},
    {"TZelData.SmkcRight", "Rechts"},
    {"TZelData.SmkcDown", "Nach unten"},
    {"TZelData.SmkcIns", "Einfg"},
    {"TZelData.SmkcDel", "Entf"},
    {"TZelData.SmkcShift", "Umsch"},
    {"TZelData.SmkcCtrl", "Strg"},
    {"TZelData.SmkcAlt", "Alt"},
}};

// Windows virtual-key codes and the Qt keys they stand for, beyond letters, digits and function keys.
constexpr std::array<std::pair<int, int>, 16> kNamedKeys = {{
    {8, Qt::Key_Backspace},
    {9, Qt::Key_Tab},
    {13, Qt::Key_Return},
    {27, Qt::Key_Escape},
    {32, Qt::Key_Space},
    {33, Qt::Key_PageUp},
    {34, Qt::Key_PageDown},
    {35, Qt::Key_End},
    {36, Qt::Key_Home},
    {37, Qt::Key_Left},
    {38, Qt::Key_Up},
    {39, Qt::Key_Right},
    {40, Qt::Key_Down},
    {45, Qt::Key_Insert},
    {46, Qt::Key_Delete},
    {19, Qt::Key_Pause},
}};

// Keys that have no entry of their own but a name on the keyboard: the keypad's operators and a few others.
constexpr std::array<std::pair<int, const char*>, 10> kSpecialNames = {{
    {0x6A, "Num *"},
    {0x6B, "Num +"},
    {0x6D, "Num -"},
    {0x6E, "Num ,"},
    {0x6F, "Num /"},
    {0x13, "Pause"},
    {0x14, "Feststell"},
    {0x2C, "Druck"},
    {0x90, "Num"},
    {0x91, "Rollen"},
}};

} // namespace

std::string GetMenuKeyCap(int index) {
    if (index < 0 || index >= static_cast<int>(kKeyCaps.size())) return {};
    const auto& cap = kKeyCaps[static_cast<std::size_t>(index)];
    std::string text = ZelLangText(cap.Key, Utf8ToAnsi(cap.German));
    if (index >= 15) text += '+';
    return text;
}

std::string GetSpecialKeyName(TShortCut shortCut) {
    const int key = shortCut & 0xFF;
    for (const auto& [code, name] : kSpecialNames) {
        if (code == key) return name;
    }
    return {};
}

std::string LocalizedShortCutToText(TShortCut shortCut) {
    const int key = shortCut & 0xFF;
    std::string name;
    if (key == 8 || key == 9) {
        name = GetMenuKeyCap(key - 8);
    } else if (key == 13) {
        name = GetMenuKeyCap(3);
    } else if (key == 27) {
        name = GetMenuKeyCap(2);
    } else if (key >= 32 && key <= 40) {
        name = GetMenuKeyCap(key - 28);
    } else if (key == 45 || key == 46) {
        name = GetMenuKeyCap(key - 32);
    } else if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) {
        name = std::string(1, static_cast<char>(key));
    } else if (key >= 96 && key <= 105) {
        name = std::string(1, static_cast<char>(key - 48));
    } else if (key >= 112 && key <= 135) {
        name = "F" + std::to_string(key - 111);
    } else {
        name = GetSpecialKeyName(shortCut);
    }
    if (name.empty()) return {};
    std::string text;
    if ((shortCut & scShift) != 0) text += GetMenuKeyCap(15);
    if ((shortCut & scCtrl) != 0) text += GetMenuKeyCap(16);
    if ((shortCut & scAlt) != 0) text += GetMenuKeyCap(17);
    return text + name;
}

TShortCut ShortCutFromKeySequence(const QKeySequence& sequence) {
    if (sequence.isEmpty()) return 0;
    const QKeyCombination combination = sequence[0];
    const int key = combination.key();
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    int code = 0;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        code = (modifiers & Qt::KeypadModifier) ? 96 + (key - Qt::Key_0) : key;
    } else if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        code = key;
    } else if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        code = 112 + (key - Qt::Key_F1);
    } else if (key == Qt::Key_Enter) {
        code = 13;
    } else if (key == Qt::Key_Asterisk && (modifiers & Qt::KeypadModifier)) {
        code = 0x6A;
    } else if (key == Qt::Key_Plus && (modifiers & Qt::KeypadModifier)) {
        code = 0x6B;
    } else if (key == Qt::Key_Minus && (modifiers & Qt::KeypadModifier)) {
        code = 0x6D;
    } else if (key == Qt::Key_Slash && (modifiers & Qt::KeypadModifier)) {
        code = 0x6F;
    } else {
        for (const auto& [vk, qtKey] : kNamedKeys) {
            if (qtKey == key) code = vk;
        }
    }
    if (code == 0) return 0;
    int value = code;
    if (modifiers & Qt::ShiftModifier) value |= scShift;
    if (modifiers & Qt::ControlModifier) value |= scCtrl;
    if (modifiers & Qt::AltModifier) value |= scAlt;
    return static_cast<TShortCut>(value);
}

QKeySequence KeySequenceFromShortCut(TShortCut shortCut) {
    const int code = shortCut & 0xFF;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90)) {
        key = code;
    } else if (code >= 96 && code <= 105) {
        key = Qt::Key_0 + (code - 96);
        modifiers |= Qt::KeypadModifier;
    } else if (code >= 112 && code <= 135) {
        key = Qt::Key_F1 + (code - 112);
    } else {
        for (const auto& [vk, qtKey] : kNamedKeys) {
            if (vk == code) key = qtKey;
        }
    }
    if (key == 0) return {};
    if (shortCut & scShift) modifiers |= Qt::ShiftModifier;
    if (shortCut & scCtrl) modifiers |= Qt::ControlModifier;
    if (shortCut & scAlt) modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

QString LocalizedKeySequenceText(const QKeySequence& sequence) {
    return AnsiToQString(LocalizedShortCutToText(ShortCutFromKeySequence(sequence)));
}

QString ActionCaption(const QAction* action) {
    const QString text = action->text();
    const auto tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? text : text.left(tab);
}

QString CaptionWithShortCut(const QString& caption, const QKeySequence& sequence) {
    // A menu shows what follows a tab in the text as the shortcut and sizes its column for it, so the text there is
    // ours rather than Qt's own English one.
    const QString shortcut = LocalizedKeySequenceText(sequence);
    return shortcut.isEmpty() ? caption : caption + QLatin1Char('\t') + shortcut;
}

void SetActionCaption(QAction* action, const QString& caption) {
    action->setText(CaptionWithShortCut(caption, action->shortcut()));
}

void SetActionShortCut(QAction* action, const QKeySequence& sequence) {
    const QString caption = ActionCaption(action);
    action->setShortcut(sequence);
    SetActionCaption(action, caption);
}
