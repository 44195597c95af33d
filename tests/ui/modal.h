#pragma once

#include <functional>

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace test {

// Runs action on the modal window of type Dialog as soon as it is shown, from within its own event loop. A dialog
// that the action leaves open is closed after 20 seconds, so that a failing test ends instead of hanging.
template <class Dialog>
void WhenModal(std::function<void(Dialog&)> action) {
    auto* timer = new QTimer(qApp);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ticks, action = std::move(action)] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog != nullptr && dialog->isVisible() && *ticks >= 0) {
            *ticks = -1;
            action(*dialog);
        } else if (*ticks >= 0 && ++*ticks > 2000) {
            *ticks = -1;
        }
        if (*ticks < 0) {
            timer->stop();
            timer->deleteLater();
            QTimer::singleShot(20000, qApp, [] {
                if (auto* open = qobject_cast<Dialog*>(QApplication::activeModalWidget())) open->done(-1);
            });
        }
    });
    timer->start(10);
}

} // namespace test
