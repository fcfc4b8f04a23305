// Where the settings file lives: beside a portable copy when the player may
// write there, otherwise in the player's own folder.
#pragma once

#include "settings/settingsfile.h"

struct SettingsPlace
{
    // Empty when no folder at all is known.
    NativePath fileName;
    // The player's own file, whose folders may not exist before the first save.
    bool perUser = false;
};

// Beside a copy that was not installed when its folder is known and the player
// may write the folder or the file there; otherwise in the player's own folder.
SettingsPlace chooseSettingsPlace(const SettingsPlaceFacts &facts);

// chooseSettingsPlace(currentSettingsPlaceFacts()).
SettingsPlace currentSettingsPlace();
