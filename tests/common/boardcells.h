// The board as tests read and compare it: tile numbers by cell, 0 for the empty cell.
#pragma once

#include "game/board.h"
#include "game/tpanel15.h"

#include <array>

using Cells = std::array<int, 16>;

inline const Cells solved{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};

// What board shows: a hidden tile's cell is the empty one, whatever number it keeps.
inline Cells boardCells(const Board &board)
{
    Cells result{};
    for (int i = 0; i < 16; ++i)
        result[i] = board.Tiles[i]->isHidden() ? 0 : board.Tiles[i]->TileNumber;
    return result;
}
