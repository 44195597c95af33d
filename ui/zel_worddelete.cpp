#include "ui/zel_worddelete.h"

#include <algorithm>
#include <optional>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// A text box that the keys may change: its text, the caret (or the start of the selection) and the end of the
// selection, counted in characters.
struct TTextBox {
    QLineEdit* Line = nullptr;
    QPlainTextEdit* Plain = nullptr;
    QTextEdit* Rich = nullptr;

    [[nodiscard]] QString Text() const {
        if (Line != nullptr) return Line->text();
        return Plain != nullptr ? Plain->toPlainText() : Rich->toPlainText();
    }
    [[nodiscard]] std::pair<int, int> Selection() const {
        if (Line != nullptr) {
            if (!Line->hasSelectedText()) return {Line->cursorPosition(), Line->cursorPosition()};
            return {Line->selectionStart(), Line->selectionEnd()};
        }
        const QTextCursor cursor = Plain != nullptr ? Plain->textCursor() : Rich->textCursor();
        return {cursor.selectionStart(), cursor.selectionEnd()};
    }

    // Writes the new text as one edit (one step to undo) and puts the caret at caret, within the text.
    void Replace(const QString& oldText, const QString& newText, int caret) const {
        if (newText != oldText) {
            // The new text is the old one with one range taken out, or empty.
            const qsizetype limit = std::min(oldText.size(), newText.size());
            qsizetype prefix = 0;
            while (prefix < limit && oldText[prefix] == newText[prefix]) ++prefix;
            qsizetype suffix = 0;
            while (suffix < limit - prefix &&
                   oldText[oldText.size() - 1 - suffix] == newText[newText.size() - 1 - suffix])
                ++suffix;
            const int from = static_cast<int>(prefix);
            const int to = static_cast<int>(oldText.size() - suffix);
            if (Line != nullptr) {
                Line->setSelection(from, to - from);
                Line->del();
            } else {
                QTextCursor cursor = Plain != nullptr ? Plain->textCursor() : Rich->textCursor();
                cursor.setPosition(from);
                cursor.setPosition(to, QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
            }
        }
        const int position = std::clamp(caret, 0, static_cast<int>(newText.size()));
        if (Line != nullptr) {
            Line->deselect();
            Line->setCursorPosition(position);
        } else {
            QTextCursor cursor = Plain != nullptr ? Plain->textCursor() : Rich->textCursor();
            cursor.setPosition(position);
            if (Plain != nullptr)
                Plain->setTextCursor(cursor);
            else
                Rich->setTextCursor(cursor);
        }
    }
};

// The text box behind the control that receives a key, when it may be changed.
std::optional<TTextBox> EditableTextBox(QWidget* control) {
    if (!control->isEnabled() || !control->hasFocus()) return std::nullopt;
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        if (line->isReadOnly()) return std::nullopt;
        return TTextBox{.Line = line};
    }
    // A spin box or combo box passes its keys on to its line edit itself. Date and time edits are left alone:
    // their text is made of fields that only their own keys keep valid.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
        if (spin->isReadOnly() || qobject_cast<QDateTimeEdit*>(spin) != nullptr) return std::nullopt;
        if (auto* line = spin->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
            return TTextBox{.Line = line};
        return std::nullopt;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (combo->lineEdit() == nullptr || combo->lineEdit()->isReadOnly()) return std::nullopt;
        return TTextBox{.Line = combo->lineEdit()};
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        if (plain->isReadOnly()) return std::nullopt;
        return TTextBox{.Plain = plain};
    }
    if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        if (rich->isReadOnly()) return std::nullopt;
        return TTextBox{.Rich = rich};
    }
    return std::nullopt;
}

bool IsBlank(const QString& text, int position) {
    return position >= 1 && position <= text.size() && text[position - 1] == u' ';
}

void DeleteWordBefore(const TTextBox& box) {
    const QString text = box.Text();
    const int n = static_cast<int>(text.size());
    if (n == 0) return;
    const auto [p, e] = box.Selection();
    QString result;
    int caret = 0;
    if (IsBlank(text, p)) {
        // A blank before the caret: the word before it goes with the blank in front of that word.
        const int start = WordStartBefore(text, p - 1);
        result = CutTextRange(text, start, e);
        caret = start;
    } else if (p < n && IsBlank(text, p + 1)) {
        const int start = WordStartBefore(text, p);
        result = CutTextRange(text, start, e + 1);
        caret = start;
    } else {
        const int start = WordStartBefore(text, p);
        if (IsBlank(text, start)) {
            result = CutTextRange(text, start + 1, e + 1);
            caret = start;
        } else {
            result = CutTextRange(text, start, e + 1);
            caret = 0;
        }
    }
    box.Replace(text, result, caret);
}

void DeleteWordAfter(const TTextBox& box) {
    const QString text = box.Text();
    const int n = static_cast<int>(text.size());
    const int p = box.Selection().first;
    if (p >= n) return;
    QString result;
    if (IsBlank(text, p))
        result = CutTextRange(text, p, WordEndAfter(text, p + 1));
    else if (IsBlank(text, p + 1))
        result = CutTextRange(text, p + 1, WordEndAfter(text, p + 2));
    else
        result = CutTextRange(text, p + 1, WordEndAfter(text, p));
    box.Replace(text, result, p);
}

class TWordDeleteFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        return WordDeleteKeyDown(static_cast<QWidget*>(watched), *static_cast<QKeyEvent*>(event));
    }
};

QPointer<TWordDeleteFilter> filter;

} // namespace

int WordStartBefore(const QString& text, int n) {
    const int length = static_cast<int>(text.size());
    if (length == 0 || n < 1) return 0;
    n = std::min(n, length);
    while (n > 1 && text[n - 1] != u' ') --n;
    return n;
}

int WordEndAfter(const QString& text, int a) {
    const int length = static_cast<int>(text.size());
    if (a > length) return a;
    a = std::max(a, 1);
    while (a < length && text[a - 1] != u' ') ++a;
    if (a == length && text[length - 1] != u' ') ++a;
    return a;
}

QString CutTextRange(const QString& text, int from, int to) {
    if (from < 1 || from >= to) return text;
    QString result = text.left(from - 1);
    if (to <= text.size()) result += text.mid(to - 1);
    if (result == QStringLiteral(" ")) result.clear();
    return result;
}

bool WordDeleteKeyDown(QWidget* control, const QKeyEvent& event) {
    if ((event.modifiers() & Qt::ControlModifier) == 0) return false;
    if (event.key() != Qt::Key_Backspace && event.key() != Qt::Key_Delete) return false;
    const std::optional<TTextBox> box = EditableTextBox(control);
    if (!box) return false;
    if (event.key() == Qt::Key_Backspace)
        DeleteWordBefore(*box);
    else
        DeleteWordAfter(*box);
    return true;
}

void InstallWordDeletePatch() {
    if (filter != nullptr || QCoreApplication::instance() == nullptr) return;
    filter = new TWordDeleteFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

void RemoveWordDeletePatch() {
    delete filter.data();
}
