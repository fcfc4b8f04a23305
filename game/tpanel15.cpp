// One cell of the board: a panel that shows a tile's number, or hides as the empty cell.
#include "game/tpanel15.h"

#include "game/board.h"

TPanel15::TPanel15(Board &board, std::int32_t cellIndex, QWidget *parent)
    : Panel(parent), CellIndex(cellIndex), m_board(board)
{}

bool TPanel15::IsVictory()
{
    return m_board.IsVictory();
}
