// The settings file: loading at start-up, the step count's range check, and
// saving what the settings dialog accepts.
#pragma once

#include "settings/settingsfile.h"

// LoadSettings with CurrentSettingsPlace(); once, before any window exists.
void LoadSettings();

// SetSettingsFile(file, folder), then reads the settings from the file,
// silently: no readable regular file leaves them as they are, a short one
// gives 8, 0, false; then the step count goes through CheckIterations(false).
void LoadSettings(const NativePath &file, SettingsFolder folder = SettingsFolder::Existing);

// Makes file the one SaveSettings writes, shown as Globals::SettingsFileName.
void SetSettingsFile(const NativePath &file, SettingsFolder folder = SettingsFolder::Existing);

// True when Globals::IterationCount is in range; otherwise sets it to the
// fallback and, with ShowError, says so in the error dialog.
bool CheckIterations(bool ShowError);

// Writes the three settings to the settings file, on disk before it returns
// true. A failed save leaves the old nine bytes, and writes nothing once it
// has returned. On failure, with ShowError, names the file in the error dialog.
bool SaveSettings(bool ShowError);
