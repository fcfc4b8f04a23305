// One step of the empty cell's random walk over the 4 x 4 board.
#pragma once

#include "game/gamerandom.h"

// Every position the walk reaches is solvable: each step is a legal move played
// on the board, so the shuffle is a sequence of moves away from where it began.
// Candidates are taken above, below, left, right, and none is ever excluded, so
// a step may undo the one before it. Exactly one random number per step.
// Precondition: 0 <= emptyCell <= 15. Returns the cell whose tile moves in.
inline int walkStep(int emptyCell, GameRandom &random)
{
    int candidates[4];
    int count = 0;
    if (emptyCell > 3)
        candidates[count++] = emptyCell - 4;
    if (emptyCell < 12)
        candidates[count++] = emptyCell + 4;
    if (emptyCell % 4 != 0)
        candidates[count++] = emptyCell - 1;
    if (emptyCell % 4 != 3)
        candidates[count++] = emptyCell + 1;
    return candidates[random.RandomBelow(count)];
}
