// The settings file beside the program: loading at start-up, the step count's
// range check, and saving what the settings dialog accepts.
#pragma once

#include <QString>

// "Tilvex.ini" in the running executable's own folder.
// Precondition: a QCoreApplication exists.
QString DefaultSettingsFileName();

// LoadSettings(DefaultSettingsFileName()); once, before any window exists.
void LoadSettings();

// Remembers fileName as Globals::SettingsFileName and reads the settings from
// it, silently: no readable regular file leaves them as they are, a short one
// gives 8, 0, false; then the step count goes through CheckIterations(false).
void LoadSettings(const QString &fileName);

// True when Globals::IterationCount is in range; otherwise sets it to the
// fallback and, with ShowError, says so in the error dialog.
bool CheckIterations(bool ShowError);

// Writes the three settings to Globals::SettingsFileName; the old file stays
// whole unless all nine bytes reached the new one. On failure, with
// ShowError, names the file in the error dialog.
bool SaveSettings(bool ShowError);
