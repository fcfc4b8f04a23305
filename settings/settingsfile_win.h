// The settings file on Windows: where it lives, reading its first bytes and
// replacing it, through the system's own file calls.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What the choice of place depends on, gathered once at start-up.
struct WindowsSettingsPlaceFacts
{
    // The running program's folder, ending in "\" or ":"; empty when unknown.
    QString programFolder;
    // The player may add files to programFolder.
    bool folderWritable = false;
    // "Tilvex.ini" in programFolder is a plain file the player may read and write.
    bool fileWritable = false;
    // The player's roaming application data folder; empty when unknown.
    QString appData;
};

struct WindowsSettingsPlace
{
    QString fileName;
    // The player's own file, whose folder may not exist before the first save.
    bool perUser = false;
};

// The folder part of a program's file name: everything up to its last "\" or
// ":", which stays; "/" does not count. Empty when there is neither.
QString ProgramFolderOf(const QString &moduleFileName);

// Beside the program when its folder is known and the player may write there;
// otherwise appData\Tilvex\Tilvex.ini; nothing when neither is known.
WindowsSettingsPlace ChooseWindowsSettingsPlace(const WindowsSettingsPlaceFacts &facts);

// This process's facts: its module file name, however long, a probe file in
// its folder, and the player's known folders.
WindowsSettingsPlaceFacts CurrentWindowsSettingsPlaceFacts();

// Up to size bytes from the start of the file; nothing when it is not a plain
// file or cannot be opened at once (another program holding it, say).
std::optional<QByteArray> ReadSettingsHead(const QString &fileName, qsizetype size);

// Replaces the file with bytes, on disk before it returns true: through a new
// file beside it, or, where the folder takes no new file, by updating the file
// in place. A failure leaves the old bytes. makeFolders: make the missing folders.
bool WriteSettingsFile(const QString &fileName, const QByteArray &bytes, bool makeFolders);
