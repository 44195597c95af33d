// A system without a login manager on a bus announces sleep and shut-down as session messages, if at all.

#include "app/window/zel_session.h"

void WatchLoginManager(TZelSession& /*session*/) {}
