// The three game settings in force for the whole run.
#pragma once

#include <cstdint>

namespace Globals {

// Steps per new game; accepted range 8..262144.
extern std::int32_t IterationCount;
// 0: new games start from the winning arrangement; anything else: from the current board.
extern std::int32_t GenerateFromCurrent;
// Draw every step of the shuffle.
extern bool ShowShuffling;

} // namespace Globals
