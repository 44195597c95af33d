#include <QDBusConnection>
#include <QSocketNotifier>

#include "app/window/zel_session.h"
#include "platform/session_end.h"

namespace {

constexpr auto kLoginService = "org.freedesktop.login1";
constexpr auto kLoginPath = "/org/freedesktop/login1";
constexpr auto kLoginInterface = "org.freedesktop.login1.Manager";

} // namespace

TZelSession::TZelSession(QObject* parent) : QObject(parent) {
    // SIGTERM, SIGINT and SIGHUP end the program in order, as a log-off does.
    requests_ = new QSocketNotifier(platform::SessionEndDescriptor(), QSocketNotifier::Read, this);
    connect(requests_, &QSocketNotifier::activated, this, [this] {
        if (platform::TakeSessionEndRequests() > 0) Q_EMIT EndSession(true);
    });

    // Without a system bus there is no sleep to follow.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    bus.connect(QString::fromLatin1(kLoginService), QString::fromLatin1(kLoginPath),
                QString::fromLatin1(kLoginInterface), QStringLiteral("PrepareForSleep"), this,
                SLOT(PrepareForSleep(bool)));
    bus.connect(QString::fromLatin1(kLoginService), QString::fromLatin1(kLoginPath),
                QString::fromLatin1(kLoginInterface), QStringLiteral("PrepareForShutdown"), this,
                SLOT(PrepareForShutdown(bool)));
}

void TZelSession::PrepareForSleep(bool start) {
    if (start) {
        Q_EMIT Suspend();
    } else {
        Q_EMIT Resume();
    }
}

void TZelSession::PrepareForShutdown(bool start) {
    Q_EMIT EndSession(start);
}
