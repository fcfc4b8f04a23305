// The three game settings in force for the whole run.
#include "settings/globals.h"

namespace Globals {

// The values in force when there is no settings file.
std::int32_t IterationCount = 32;
std::int32_t GenerateFromCurrent = 0;
bool ShowShuffling = false;

} // namespace Globals
