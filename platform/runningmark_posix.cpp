// The running mark where packages install the game: their tools need none.
#include "platform/runningmark.h"

void holdRunningMark(const QString &) {}
