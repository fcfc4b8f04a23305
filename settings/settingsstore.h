// The settings file: loading at start-up, the step count's range check, and
// saving what the settings dialog accepts.
#pragma once

#include <QString>

// Whether SaveSettings may make the file's missing folders (the player's own
// configuration folder) or must find its folder in place (beside the program).
enum class SettingsFolder { Existing, MadeOnSave };

// LoadSettings with CurrentSettingsPlace(); once, before any window exists.
void LoadSettings();

// Remembers fileName as Globals::SettingsFileName and reads the settings from
// it, silently: no readable regular file leaves them as they are, a short one
// gives 8, 0, false; then the step count goes through CheckIterations(false).
void LoadSettings(const QString &fileName, SettingsFolder folder = SettingsFolder::Existing);

// True when Globals::IterationCount is in range; otherwise sets it to the
// fallback and, with ShowError, says so in the error dialog.
bool CheckIterations(bool ShowError);

// Writes the three settings to Globals::SettingsFileName, on disk before it
// returns true. A failed save leaves the old nine bytes, and writes nothing
// once it has returned. On failure, with ShowError, names the file in the
// error dialog.
bool SaveSettings(bool ShowError);
