// The three game settings in force for the whole run, and where they are kept.
#pragma once

#include "settings/settingsrecord.h"

#include <QString>

#include <cstdint>

namespace Globals {

inline constexpr std::int32_t MinIterationCount = 8;
inline constexpr std::int32_t MaxIterationCount = 262144;
// Takes the place of a step count outside the range.
inline constexpr std::int32_t FallbackIterationCount = 32;

// Steps per new game; MinIterationCount..MaxIterationCount once loaded. Starts
// below the range so that a start without a settings file ends at the fallback.
extern std::int32_t IterationCount;
// 0: new games start from the winning arrangement; anything else: from the current board.
extern std::int32_t GenerateFromCurrent;
// Draw every step of the shuffle.
extern bool ShowShuffling;

// The three settings above as one value, so that they are read, written,
// remembered and put back together.
SettingsRecord settings();
void setSettings(const SettingsRecord &record);

// Full path of the settings file as the player is shown it, set with the file
// the settings are loaded from and saved to.
extern QString SettingsFileName;

} // namespace Globals
