// One cell of the board: a panel that shows a tile's number, or hides as the empty cell.
#include "game/tpanel15.h"

#include "game/board.h"
#include "game/newgame.h"
#include "platform/messagedialog.h"

#include <cassert>

// A click goes through CanGoing, which finds a hidden neighbour on the shared board, to DoGoing,
// which hides this panel and shows its tile there. Being hidden is all that marks the empty cell.
// Victory is checked only after a move, and an accepted dialog starts the shuffle.
TPanel15::TPanel15(Board &board, std::int32_t cellIndex, QWidget *parent)
    : Panel(parent), CellIndex(cellIndex), m_board(board)
{}

bool TPanel15::IsVictory()
{
    return m_board.IsVictory();
}

void TPanel15::Click()
{
    Panel::Click();
    std::int32_t target;
    if (!CanGoing(target))
        return;
    DoGoing(target);
    if (IsVictory() && messageDlg(QStringLiteral("Победа !\rПеремешаем ?"),
                                  MessageKind::Confirmation) == MessageResult::Ok)
        NewGame(m_board);
}

bool TPanel15::CanGoing(std::int32_t &target)
{
    const std::int32_t i = CellIndex;
    const auto empty = [this](std::int32_t cell) { return m_board.Tiles[cell]->isHidden(); };
    // The column test keeps a move from wrapping between rows: cell 4 is in column 0, so cell 3,
    // at the end of the row above, is not tried.
    if (i % 4 != 0 && empty(i - 1))
        target = i - 1;
    else if (i % 4 != 3 && empty(i + 1))
        target = i + 1;
    else if (i / 4 != 0 && empty(i - 4))
        target = i - 4;
    else if (i / 4 != 3 && empty(i + 4))
        target = i + 4;
    else
        return false;
    return true;
}

void TPanel15::DoGoing(std::int32_t target)
{
    assert(target >= 0 && target < 16);
    TPanel15 *to = m_board.Tiles[target];
    hide();
    to->setText(text());
    to->TileNumber = TileNumber;
    to->show();
}
