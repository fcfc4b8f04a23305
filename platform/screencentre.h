// Placing a window in the middle of the screen, its frame counted.
#pragma once

class QWidget;

// Centres window's frame on its screen's free area. Before the window system
// has framed a window that belongs to another, the other's frame stands in
// for its own, and the window is centred again once its own frame is known,
// until it first becomes active (later moves are the player's). A window of
// its own keeps its frame's top-left corner where it is put, and only its
// size is uncounted until framed. Precondition: window is a top-level widget.
void CentreOnScreen(QWidget *window);
