// Where a window really is, asked of the X server; Wayland keeps places to itself.
#include "platform/windowplace.h"

#include "platform/xcbreply_posix.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Asks the X server itself for a window's place, states and size, waiting for each reply, so that
// callers can compare them with what Qt believes. Without a connection, a native window or a
// reply, the place falls back to Qt's own and the questions about state and size answer false.
// frameOrigin takes the client's place found here and steps back by the frame's margins.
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
    // Rounded to the nearest: 301 device pixels at scale 1.5 become 201.
    return {int(std::lround(reply->dst_x / scale)), int(std::lround(reply->dst_y / scale))};
}

} // namespace

bool windowSystemImposesState(const QWindow *window)
{
    xcb_connection_t *connection = qtXcbConnection();
    if (!connection || !window->handle())
        return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    // Atoms keep their numbers while the X server runs, so they are looked up once, at the first
    // call to get this far.
    static const xcb_atom_t states = xcbAtom(connection, "_NET_WM_STATE");
    static const std::array<xcb_atom_t, 3> imposed{
        xcbAtom(connection, "_NET_WM_STATE_FULLSCREEN"),
        xcbAtom(connection, "_NET_WM_STATE_MAXIMIZED_VERT"),
        xcbAtom(connection, "_NET_WM_STATE_MAXIMIZED_HORZ")};
    // Reads without deleting (the first 0), and at most 32 atoms.
    const auto property = xcbReply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id, states, XCB_ATOM_ATOM, 0, 32), nullptr));
    // A window without the property still gets a reply, with format 0.
    if (!property || property->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(property.get()));
    // The length comes in bytes: 8 of them are two atoms.
    const int count = xcb_get_property_value_length(property.get()) / int(sizeof(xcb_atom_t));
    return std::any_of(atoms, atoms + count, [](xcb_atom_t atom) {
        // A zero atom counts as no state, even if an entry of imposed were zero too.
        return atom != XCB_ATOM_NONE &&
               std::find(imposed.begin(), imposed.end(), atom) != imposed.end();
    });
}

bool windowSystemResized(const QWindow *window)
{
    xcb_connection_t *connection = qtXcbConnection();
    if (!connection || !window->handle())
        return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const auto geometry =
        xcbReply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    if (!geometry)
        return false;
    // As Qt reads the X server's size: at a fractional scale a device pixel
    // more or less is the same size to it.
    const qreal scale = window->devicePixelRatio();
    // At scale 1.5, widths of 1000 and 1001 both round to 667 and so count as equal.
    return QSize(qRound(geometry->width / scale), qRound(geometry->height / scale)) !=
           window->geometry().size();
}

QPoint frameOrigin(const QWindow *window)
{
    // With a frame 4 wide at the left and 30 high at the top, a client at (104, 130) gives (100,
    // 100).
    const QMargins frame = window->frameMargins();
    return clientOrigin(window) - QPoint(frame.left(), frame.top());
}
