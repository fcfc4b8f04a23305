// Hearing from the window system without input: X11's _NET_WM_PING, Wayland's xdg_wm_base.ping.
#include "platform/inputhold.h"

#include <QCoreApplication>

void answerLivenessChecks()
{
    // Qt answers both pings as it reads them. Excluded input stays queued in
    // order, WM_DELETE_WINDOW and xdg_toplevel.close among it; what else runs
    // (paints, moves, queued calls) reaches the program's own code only
    // through whenInputFree.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
