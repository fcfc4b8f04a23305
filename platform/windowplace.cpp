// Asking the window system for a window's place.
#include "platform/windowplace.h"

#include <QWindow>

void askFramePosition(QWindow *window, const QPoint &corner)
{
    window->setFramePosition(corner + QPoint(0, 1));
    window->setFramePosition(corner);
}

bool placeNewsArrived(const QWindow *window)
{
    return frameOrigin(window) == window->framePosition();
}
