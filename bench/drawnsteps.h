// Drawn steps without the walk: bare panels, and the hide-and-show one step does.
#pragma once

#include "platform/panel.h"

#include <QWidget>

#include <vector>

// Bare panels side by side in a plain window, drawn as a tile of the board
// is: in its font, with a two-digit caption.
struct BarePanels
{
    // Precondition: count > 0.
    explicit BarePanels(int count);

    QWidget window;
    std::vector<Panel *> panels;
};

// Shows the window and lets its first paint and the display server's replies
// settle, so that the steps measured after it pay for none of them. False when
// the window was never exposed.
bool showAndSettle(QWidget &window);

// One drawn step's repaints: from hidden and repainted, then to shown and
// repainted. from and to may be the same panel.
void hideAndShow(Panel &from, Panel &to);
