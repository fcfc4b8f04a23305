// Where a window really is, as the window system tells it when asked.
#pragma once

#include <QPoint>

class QWindow;

// The top-left corner of window's frame on the screen, in the toolkit's
// coordinates. A window manager's news of a move can leave Qt believing the
// client sits where its frame was asked to go (KWin over Xwayland now and
// then tells so); where the window system can be asked where the client
// is, this asks it. Elsewhere it is Qt's own word.
// Precondition: window has a native window.
QPoint frameOrigin(const QWindow *window);
