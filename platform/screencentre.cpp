// Placing a window in the middle of the screen.
#include "platform/screencentre.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

void CentreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QWindow *handle = window->windowHandle();
    const QSize outer = window->size().grownBy(handle ? handle->frameMargins() : QMargins());
    const QRect area = screen->availableGeometry();
    // A window's position is its frame's top-left corner.
    window->move(area.x() + (area.width() - outer.width()) / 2,
                 area.y() + (area.height() - outer.height()) / 2);
}
