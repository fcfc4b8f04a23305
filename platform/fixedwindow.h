// Windows of one fixed size that no window system can maximise for good.
#pragma once

class QSize;
class QWidget;

// Holds window's client area at size. The window system is told the size is
// fixed wherever that is safe; a maximised or full-screen state it imposes
// anyway is handed back at once, and any other change of size is undone.
// Call again with a new size to move the hold. Precondition: window is a
// top-level widget.
void KeepWindowSize(QWidget *window, const QSize &size);
