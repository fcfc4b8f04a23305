// Where the settings file lives: beside a portable copy when the player may
// write there, otherwise in the player's own folder.
#include "settings/settingsplace.h"

SettingsPlace chooseSettingsPlace(const SettingsPlaceFacts &facts)
{
    if (!facts.installed && !facts.programFolder.isEmpty() &&
        (facts.folderWritable || facts.fileWritable))
        return {facts.programFolder.joined(SettingsFileBaseName), false};
    if (facts.perUserFolder.isEmpty())
        return {};
    return {facts.perUserFolder.joined(SettingsFileBaseName), true};
}

SettingsPlace currentSettingsPlace()
{
    return chooseSettingsPlace(currentSettingsPlaceFacts());
}
