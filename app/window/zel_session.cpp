#include "app/window/zel_session.h"

#include <QSocketNotifier>

TZelSession::TZelSession(QObject* parent) : QObject(parent) {
    // Where the end is requested through a descriptor (SIGTERM, SIGINT and SIGHUP), the program ends in order, as
    // at a log-off.
    const int descriptor = platform::SessionEndDescriptor();
    if (descriptor >= 0) {
        requests_ = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        connect(requests_, &QSocketNotifier::activated, this, [this] {
            if (platform::TakeSessionEndRequests() > 0) Q_EMIT EndSession(true);
        });
    }
    // Where the system announces the end, sleep and waking as messages instead.
    platform::WatchSessionMessages([this](platform::SessionEvent event) { Deliver(event); });
    WatchLoginManager(*this);
}

TZelSession::~TZelSession() {
    // The watch outlives this object; its messages now go nowhere.
    platform::WatchSessionMessages([](platform::SessionEvent) {});
}

void TZelSession::Deliver(platform::SessionEvent event) {
    switch (event) {
        case platform::SessionEvent::Ending: Q_EMIT EndSession(true); break;
        case platform::SessionEvent::EndCalledOff: Q_EMIT EndSession(false); break;
        case platform::SessionEvent::Suspend: Q_EMIT Suspend(); break;
        case platform::SessionEvent::Resume: Q_EMIT Resume(); break;
    }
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
