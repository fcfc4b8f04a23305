// Where the settings file lives: beside the program when the player may write
// there, otherwise in the player's own configuration folder.
#pragma once

#include <QString>

// What the choice depends on, gathered once at start-up.
struct SettingsPlaceFacts
{
    // The running executable's folder, ending in "/"; empty when unknown.
    QString programFolder;
    // The player may add files to programFolder.
    bool folderWritable = false;
    // "Tilvex.ini" in programFolder is a regular file the player may read and write.
    bool fileWritable = false;
    // The variables as set, empty when unset.
    QString xdgConfigHome;
    QString home;
    // The home folder of the player's account; empty when there is no entry.
    QString accountHome;
};

struct SettingsPlace
{
    // An absolute path; empty when no folder at all is known.
    QString fileName;
    // The player's own file, whose folders may not exist before the first save.
    bool perUser = false;
};

// Beside the program when its folder is known and the player may write there;
// otherwise $XDG_CONFIG_HOME/tilvex/Tilvex.ini, or ~/.config/tilvex/Tilvex.ini
// when that is not an absolute path. A home that is not absolute is the
// account's; a relative path is never chosen.
SettingsPlace ChooseSettingsPlace(const SettingsPlaceFacts &facts);

// This process's facts: its executable as the kernel names it, the
// environment, its account, and access as its effective ids have it.
SettingsPlaceFacts CurrentSettingsPlaceFacts();

// ChooseSettingsPlace(CurrentSettingsPlaceFacts()).
SettingsPlace CurrentSettingsPlace();
