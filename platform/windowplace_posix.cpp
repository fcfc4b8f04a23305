// Where a window really is, asked of the X server; Wayland keeps places to itself.
#include "platform/windowplace.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

QPoint clientOrigin(const QWindow *window)
{
    const QPoint believed = window->geometry().topLeft();
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window->handle())
        return believed;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
        xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, id, screen->root, 0, 0), nullptr),
        &std::free);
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
