// Windows of one fixed size that no window system can maximise, minimise or resize for good.
#pragma once

#include <QMargins>
#include <QSize>

#include <optional>

class QWidget;

// Holds window's client area at size. The window system is told the size is
// fixed wherever that is safe; a maximised or full-screen state it imposes
// anyway is handed back at once, so that it puts the window back where it was,
// and any other change of size is undone. A dialog whose title bar the toolkit
// would draw itself, with minimise and maximise buttons (Wayland without
// server-side decorations), gets one of its own instead, above its client
// area, with a close button alone. Call again with a new size to move the
// hold. Precondition: window is a top-level widget, and a dialog is not yet
// shown when this is first called for it.
void keepWindowSize(QWidget *window, const QSize &size);

// Holds window's outer size, its frame included, at outer where the frame
// leaves room for a client area of content; otherwise the client area grows
// to content, and the window with it. The frame counted is the window
// system's own (see budgetFrame), taken once it has settled. Otherwise as
// keepWindowSize.
void keepOuterSize(QWidget *window, const QSize &outer, const QSize &content);

// The client area that makes a window outer pixels within frame, grown just
// enough to hold content. Without a frame that can be counted (one a
// compositor draws and keeps to itself) it is content high and outer wide.
QSize fittedClientSize(QSize outer, std::optional<QMargins> frame, QSize content);

// The frame around window's client area as a size fixed at scale 1 counts it:
// a window manager's frame keeps its device pixels whatever the toolkit's
// scale, a frame the toolkit draws itself scales with the window. Empty when a
// Wayland compositor draws a frame the client cannot measure. Precondition:
// window is a top-level widget.
std::optional<QMargins> budgetFrame(const QWidget *window);

// While a modal window is open, a window it blocks that becomes active (a
// click on it, the taskbar) brings the modal window back in front, out of a
// minimised state too. Call once, after the application object exists.
void keepModalWindowsInFront();
