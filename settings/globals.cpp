// The three game settings in force for the whole run, and where they are kept.
#include "settings/globals.h"

namespace Globals {

// Before loading; loading always ends inside the range.
std::int32_t IterationCount = 7;
std::int32_t GenerateFromCurrent = 0;
bool ShowShuffling = false;

QString SettingsFileName;

SettingsRecord settings()
{
    return {IterationCount, GenerateFromCurrent, ShowShuffling};
}

void setSettings(const SettingsRecord &record)
{
    IterationCount = record.IterationCount;
    GenerateFromCurrent = record.GenerateFromCurrent;
    ShowShuffling = record.ShowShuffling;
}

} // namespace Globals
