#pragma once

// Word-wise delete keys in every text box of the program: Ctrl+Backspace removes the word left of the caret,
// Ctrl+Delete the word right of it. Only the blank separates words; tabs, line breaks and punctuation belong to
// them. The keys work in line edits (those inside spin boxes and editable combo boxes too) and in plain and rich
// text edits that are enabled, editable and focused; they are handled before any window or event filter of the
// text box sees them. Whether Ctrl is held is read from each key event, so a Ctrl released while another program
// had the focus leaves nothing behind.

#include <QString>

class QKeyEvent;
class QWidget;

// Installs the behaviour for the whole application (an event filter on it); main thread, once QApplication exists.
void InstallWordDeletePatch();
void RemoveWordDeletePatch();

// The key-down step for control: true when the key was a word delete and has been handled.
bool WordDeleteKeyDown(QWidget* control, const QKeyEvent& event);

// Text routines on positions counted from 1.
// The position of the nearest blank at or before n (n limited to the text's length), or 1 when there is none;
// 0 for an empty text or an n below 1.
int WordStartBefore(const QString& text, int n);
// The position of the nearest blank at or after a (a raised to 1), or length + 1 when there is none; an a beyond
// the text comes back unchanged.
int WordEndAfter(const QString& text, int a);
// The text without the positions from to to - 1 when 1 <= from < to; a result that is exactly one blank becomes
// empty. Otherwise the text as it is.
QString CutTextRange(const QString& text, int from, int to);
