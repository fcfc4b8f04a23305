// The X server connection Qt holds, and its replies, freed as libxcb wants.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// Qt's connection to the X server; null on any other window system.
xcb_connection_t *qtXcbConnection();

template <typename Reply> using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// Owns reply, which may be null (the request failed).
template <typename Reply> XcbReply<Reply> xcbReply(Reply *reply)
{
    return XcbReply<Reply>(reply, &std::free);
}
