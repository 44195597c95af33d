#pragma once

// Shortcut texts in the language in force ("Strg+S", "Umsch+Einfg"). Every shortcut that the user interface shows
// comes from here; the key names are looked up on every call, so a language switch shows in every text built
// afterwards.

#include <cstdint>
#include <string>

#include <QKeySequence>
#include <QString>

class QAction;

// A shortcut as a 16-bit value: the Windows virtual-key code in the low byte, 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt.
using TShortCut = std::uint16_t;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

// The key names 0 (Backspace) to 17 (Alt); the modifiers 15 to 17 end in "+". Any other index: empty.
std::string GetMenuKeyCap(int index);
// The keyboard's own name of a key that has no entry of its own; empty when there is none.
std::string GetSpecialKeyName(TShortCut shortCut);
// Shift, Ctrl, Alt in that order, then the key; empty when the key has no name, modifiers or not.
std::string LocalizedShortCutToText(TShortCut shortCut);

// The 16-bit value of the first key of a Qt key sequence, and back; 0 and an empty sequence when the key has no
// virtual-key code.
TShortCut ShortCutFromKeySequence(const QKeySequence& sequence);
QKeySequence KeySequenceFromShortCut(TShortCut shortCut);
QString LocalizedKeySequenceText(const QKeySequence& sequence);

// Gives an action its shortcut and shows it in menus in the language in force (the text after the tab). The
// action's caption stays its own; a later translation of the caption keeps the shortcut's text.
void SetActionShortCut(QAction* action, const QKeySequence& sequence);
// The caption of an action without the shortcut's text.
QString ActionCaption(const QAction* action);
// A menu entry's text: the caption, then after a tab the shortcut's text in the language in force.
QString CaptionWithShortCut(const QString& caption, const QKeySequence& sequence);
// Writes caption and the shortcut's text in the language in force into an action's text.
void SetActionCaption(QAction* action, const QString& caption);
