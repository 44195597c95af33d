// Sleep and shut-down as the login manager announces them on the system bus.

#include <QDBusConnection>

#include "app/window/zel_session.h"

namespace {

constexpr auto kLoginService = "org.freedesktop.login1";
constexpr auto kLoginPath = "/org/freedesktop/login1";
constexpr auto kLoginInterface = "org.freedesktop.login1.Manager";

} // namespace

void WatchLoginManager(TZelSession& session) {
    // Without a system bus there is no sleep to follow.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    bus.connect(QString::fromLatin1(kLoginService), QString::fromLatin1(kLoginPath),
                QString::fromLatin1(kLoginInterface), QStringLiteral("PrepareForSleep"), &session,
                SLOT(PrepareForSleep(bool)));
    bus.connect(QString::fromLatin1(kLoginService), QString::fromLatin1(kLoginPath),
                QString::fromLatin1(kLoginInterface), QStringLiteral("PrepareForShutdown"), &session,
                SLOT(PrepareForShutdown(bool)));
}
