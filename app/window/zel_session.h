#pragma once

// What the system tells the program about its session and its power: an end of the session (a request to end the
// program, or a shut-down that was announced or called off) and going to sleep and waking up. Signals arrive in the
// main thread. EndSession(true) is emitted while the system waits for the program: whoever handles it ends the
// program's work in order before returning, since the process may be ended right after.

#include <QObject>

#include "platform/session_end.h"

class QSocketNotifier;

class TZelSession : public QObject {
    Q_OBJECT

public:
    explicit TZelSession(QObject* parent = nullptr);
    ~TZelSession() override;
    TZelSession(const TZelSession&) = delete;
    TZelSession& operator=(const TZelSession&) = delete;

Q_SIGNALS:
    // ending is false when an announced end was called off: the program then goes on.
    void EndSession(bool ending);
    void Suspend();
    void Resume();

private Q_SLOTS:
    // The login manager's announcements, where the system has one on its bus.
    void PrepareForSleep(bool start);
    void PrepareForShutdown(bool start);

private:
    void Deliver(platform::SessionEvent event);

    QSocketNotifier* requests_ = nullptr;
};

// Connects the login manager's sleep and shut-down announcements to session's slots, where the system's bus has a
// login manager; does nothing elsewhere. Defined by the one of zel_session_dbus.cpp and zel_session_nobus.cpp that
// the build takes.
void WatchLoginManager(TZelSession& session);
