// Where the settings file lives: beside the program when the player may write
// there, otherwise in the player's own folder.
#include "settings/settingsplace.h"

SettingsPlace ChooseSettingsPlace(const SettingsPlaceFacts &facts)
{
    if (!facts.programFolder.isEmpty() && (facts.folderWritable || facts.fileWritable))
        return {facts.programFolder.joined(SettingsFileBaseName), false};
    if (facts.perUserFolder.isEmpty())
        return {};
    return {facts.perUserFolder.joined(SettingsFileBaseName), true};
}

SettingsPlace CurrentSettingsPlace()
{
    return ChooseSettingsPlace(CurrentSettingsPlaceFacts());
}
