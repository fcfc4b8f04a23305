// Qt's own connection to the X server, and its atoms.
#include "platform/xcbreply_posix.h"

#include <QGuiApplication>

#include <cstring>

xcb_connection_t *qtXcbConnection()
{
    // Null before the application object exists, and on platforms other than X11.
    const auto *x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t xcbAtom(xcb_connection_t *connection, const char *name)
{
    // The 0 asks the server to create an atom that does not exist yet, so an unused name still
    // gets one.
    const auto reply = xcbReply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}
