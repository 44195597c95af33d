#include "ui/zel_form.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWindowStateChangeEvent>

#include "jobbase/zel_lang.h"

namespace {

bool dialogsClosed = false;

} // namespace

TZelForm::TZelForm(QWidget* parent) : QDialog(parent) {}

int TZelForm::exec() {
    if (dialogsClosed) return QDialog::Rejected;
    return QDialog::exec();
}

void CloseAllDialogsForGood() {
    dialogsClosed = true;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog != nullptr && dialog->isVisible()) dialog->done(QDialog::Rejected);
    }
}

bool DialogsClosedForGood() {
    return dialogsClosed;
}

bool TZelForm::event(QEvent* event) {
    if (event->type() == QEvent::Polish && !translated_) {
        translated_ = true;
        if (ZelLang != nullptr) ZelLang->TranslateForm(this);
    }
    return QDialog::event(event);
}

void TZelForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    // A window restored from the task bar or from full size may have been left where a screen used to be.
    const auto old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    if ((old & (Qt::WindowMinimized | Qt::WindowMaximized)) != 0 &&
        (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) == 0)
        MoveFullyOnScreen(this);
}

void CentreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen == nullptr) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
    MoveFullyOnScreen(window);
}

void MoveFullyOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    // Where the window is larger than the area, its top left corner stays visible.
    const int left = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int top = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    if (left != frame.left() || top != frame.top()) window->move(left, top);
}
