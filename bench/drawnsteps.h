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

// One drawn step's repaints: from hidden and repainted, then to shown and
// repainted. from and to may be the same panel.
void hideAndShow(Panel &from, Panel &to);
