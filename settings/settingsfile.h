// The settings file as the system keeps it: its path, the facts that place it,
// reading its head and replacing it. Each system implements this header once
// (settingsfile_posix.cpp, settingsfile_win.cpp); the rules around it are portable.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

// A path in the system's own form, handed to its calls untouched. Never
// round-tripped through QString, which would change a name that the text
// encoding cannot hold (a folder named in Latin-1 on a UTF-8 system).
class NativePath
{
public:
    NativePath() = default;
    // The system's own units: a POSIX path's bytes; on Windows the UTF-16 code
    // units of the path, two bytes each in the host's order.
    static NativePath fromNative(QByteArray units) { return NativePath(std::move(units)); }
    // A path given as text: by a test, or by a setting that is text already.
    static NativePath fromString(const QString &path);

    const QByteArray &native() const { return m_native; }
    bool isEmpty() const { return m_native.isEmpty(); }
    // For the player's eyes, with the system's separators; units the text
    // encoding cannot hold are shown replaced.
    QString toString() const;
    // This path, one separator unless it already ends in one, and child.
    // Precondition: child is a relative path of ASCII names separated by "/".
    NativePath joined(QStringView child) const;

    friend bool operator==(const NativePath &, const NativePath &) = default;

private:
    explicit NativePath(QByteArray units) : m_native(std::move(units)) {}
    QByteArray m_native;
};

// The settings file's name in whichever folder holds it.
inline constexpr QStringView SettingsFileBaseName = u"Tilvex.ini";

// What the choice of the settings file's place depends on, as this process
// finds it at start-up.
struct SettingsPlaceFacts
{
    // The folder of the running executable, ending in a separator; empty when
    // the system cannot name a folder that holds it.
    NativePath programFolder;
    // The player may add files to programFolder.
    bool folderWritable = false;
    // The settings file in programFolder is a regular file the player may
    // read and write.
    bool fileWritable = false;
    // The player's own folder for the file, ending in a separator, which need
    // not exist before the first save; empty when the player has none.
    NativePath perUserFolder;
    // The install's mark lies beside the program: nothing is written there,
    // whoever runs it (root and administrators included).
    bool installed = false;
};

// This process's facts.
SettingsPlaceFacts currentSettingsPlaceFacts();

// Whether a save may make the file's missing folders (the player's own folder)
// or must find its folder in place (beside the program).
enum class SettingsFolder { Existing, MadeOnSave };

// The first size bytes of the file, fewer when it is shorter or a read fails
// part way. Nothing when there is no regular file there (none, a folder, a
// pipe, a device), it cannot be opened, or another program is writing it: a
// load never reads a record half written. Never waits for a pipe or device
// swapped in, and for a writer only a short while.
std::optional<QByteArray> readSettingsFile(const NativePath &file, qsizetype size);

// Puts bytes in the file's place and returns true once they are on disk:
// a new file takes the old one's name, or, where the folder takes no new
// file, the file is overwritten in place. True also when only the folder's own
// sync fails after the new file took the name: the file holds the new bytes.
// False means the old bytes are there whole, and nothing is written once it
// has returned; a file marked read-only is never replaced. A link at the path
// stays and the file it leads to takes the bytes; on Windows a reparse point
// is no regular file, read or written.
bool writeSettingsFile(const NativePath &file, QByteArrayView bytes, SettingsFolder folder);
