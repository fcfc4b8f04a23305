// Where a window really is: Windows tells Qt every move as it is.
#include "platform/windowplace.h"

#include <QWindow>

QPoint frameOrigin(const QWindow *window)
{
    return window->framePosition();
}

bool windowSystemImposesState(const QWindow *)
{
    return false;
}

bool windowSystemResized(const QWindow *)
{
    return false;
}
