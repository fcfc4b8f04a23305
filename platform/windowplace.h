// Where a window really is, as the window system tells it when asked.
#pragma once

#include <QPoint>

#include <chrono>

class QWindow;

// The top-left corner of window's frame on the screen, in the toolkit's
// coordinates. A window manager's news of a move can leave Qt believing the
// client sits where its frame was asked to go (KWin over Xwayland now and
// then tells so); where the window system can be asked where the client
// is, this asks it. Elsewhere it is Qt's own word.
// Precondition: window has a native window.
QPoint frameOrigin(const QWindow *window);

// Whether Qt's word on where window's frame is agrees with the window system's:
// it does not while news of a move the window system made is on its way, as
// when a window manager starts a state of its own by taking the frame away.
// Precondition: window has a native window.
bool placeNewsArrived(const QWindow *window);

// Whether the window system holds window maximised (even in one direction)
// or full screen, whatever Qt has heard of it yet: while Qt believes the
// window in a state of its own, a place read now is a step of that state,
// and news of it is on its way. Where the window system tells every state
// as it comes, Qt's word stands and this is false.
// Precondition: window has a native window.
bool windowSystemImposesState(const QWindow *window);

// Whether the window system holds window in another size than Qt believes
// (read at Qt's scale): news of a size is on its way, to Qt or from it.
// Where the window system tells every size as it comes, this is false.
// Precondition: window has a native window.
bool windowSystemResized(const QWindow *window);

// How long a window manager is given to go quiet after a request or a state
// of its own before the window's place is judged; one answers within a few
// milliseconds.
inline constexpr std::chrono::milliseconds WindowManagerQuietTime{150};

// Asks for window's frame at corner by way of a place a pixel off, so that
// Qt asks even where it believes the window already is.
void askFramePosition(QWindow *window, const QPoint &corner);
