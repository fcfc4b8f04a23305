// Placing a window in the middle of the screen, its frame counted.
#pragma once

class QWidget;

// Centres window's frame on its screen's free area. Until the window has
// settled (framed by the window system, active, and where it belongs) it is
// centred again whenever its frame, size or place turn out other than they
// were when it was put there; before a window manager frames a window, its
// owner's frame stands in for its own. Later moves are the player's. Where
// clients cannot place their windows (Wayland) this asks and watches nothing.
// Precondition: window is a top-level widget.
void centreOnScreen(QWidget *window);
