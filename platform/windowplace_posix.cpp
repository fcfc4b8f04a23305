// Where a window really is, asked of the X server; Wayland keeps places to itself.
#include "platform/windowplace.h"

#include "platform/xcbreply_posix.h"

#include <QGuiApplication>
#include <QWindow>

#include <cmath>

namespace {

QPoint clientOrigin(const QWindow *window)
{
    const QPoint believed = window->geometry().topLeft();
    xcb_connection_t *connection = qtXcbConnection();
    if (!connection || !window->handle())
        return believed;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const auto reply = xcbReply(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, screen->root, 0, 0), nullptr));
    if (!reply)
        return believed;
    // The X server counts device pixels; Qt's scale divides them.
    const qreal scale = window->devicePixelRatio();
    return {int(std::lround(reply->dst_x / scale)), int(std::lround(reply->dst_y / scale))};
}

} // namespace

QPoint frameOrigin(const QWindow *window)
{
    const QMargins frame = window->frameMargins();
    return clientOrigin(window) - QPoint(frame.left(), frame.top());
}
