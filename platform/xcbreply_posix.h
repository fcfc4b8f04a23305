// The X server connection Qt holds, its atoms, and its replies, freed as libxcb wants.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// Qt's connection to the X server; null on any other window system.
xcb_connection_t *qtXcbConnection();

// The atom named name on connection; XCB_ATOM_NONE when the server does not answer.
xcb_atom_t xcbAtom(xcb_connection_t *connection, const char *name);

template <typename Reply> using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// Owns reply, which may be null (the request failed).
template <typename Reply> XcbReply<Reply> xcbReply(Reply *reply)
{
    return XcbReply<Reply>(reply, &std::free);
}
