#pragma once

// What the system tells the program about its session and its power: an end of the session (a request to end the
// program, or a shut-down that was announced or called off) and going to sleep and waking up. Signals arrive in the
// main thread.

#include <QObject>

class QSocketNotifier;

class TZelSession : public QObject {
    Q_OBJECT

public:
    explicit TZelSession(QObject* parent = nullptr);

Q_SIGNALS:
    // ending is false when an announced end was called off: the program then goes on.
    void EndSession(bool ending);
    void Suspend();
    void Resume();

private Q_SLOTS:
    // The login manager's announcements on the system bus.
    void PrepareForSleep(bool start);
    void PrepareForShutdown(bool start);

private:
    QSocketNotifier* requests_ = nullptr;
};
