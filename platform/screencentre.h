// Placing a window in the middle of the screen, where every window and message box opens.
#pragma once

class QWidget;

// Centres window's frame on its screen's free area. The frame counts where the
// window system already reports it; before the window first shows, that is
// the window alone. Precondition: window is a top-level widget.
void CentreOnScreen(QWidget *window);
