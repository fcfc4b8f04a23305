// One cell of the board: a panel that shows a tile's number, or hides as the empty cell.
#pragma once

#include "platform/panel.h"

#include <cstdint>

class Board;

class TPanel15 : public Panel
{
    Q_OBJECT

public:
    // Precondition: 0 <= cellIndex <= 15.
    TPanel15(Board &board, std::int32_t cellIndex, QWidget *parent);

    // Fixed position on the board, 0..15.
    const std::int32_t CellIndex;
    // Number of the tile this cell shows, 1..16; moves together with the caption.
    std::int32_t TileNumber = 0;

    // A move into the empty cell next to this tile, if there is one; on a
    // solved board, the offer of a new game.
    void Click() override;

    // Looks left, right, up, down, in that order, for the empty cell; writes
    // target only when it finds it.
    bool CanGoing(std::int32_t &target);

    // Moves this tile's caption and number to cell target and shows it; this
    // tile hides and keeps its own as leftovers. Precondition: 0 <= target <= 15.
    void DoGoing(std::int32_t target);

    // True when the whole board is solved; keeps the winning-position command
    // enabled exactly when it is not. Reads nothing of this tile.
    bool IsVictory();

private:
    Board &m_board;
};
