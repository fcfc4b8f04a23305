// A new game: a random walk of the empty cell, its progress shown in the window caption.
#pragma once

class Board;

// Walks Globals::IterationCount steps from the winning arrangement or, when
// Globals::GenerateFromCurrent is set, from the current board. Runs to its end
// without processing queued input; only the caption and, with
// Globals::ShowShuffling, each step's two tiles are drawn meanwhile.
void NewGame(Board &board);
