// Small helpers for tests that put settings files in place and read them back.
#pragma once

#include "settings/globals.h"
#include "settings/settingsfile.h"
#include "settings/settingsstore.h"
#include "tests/common/messagerecorder.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// The whole file, or nothing when it cannot be opened.
inline QByteArray readBytes(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What a save of 262144, 0, false to a file answered, and each error dialog
// it showed as "text|hex", hex the file's bytes while the dialog was up.
struct NotedSave
{
    bool saved = false;
    QStringList dialogs;
};

inline NotedSave saveNotingDialogs(const QString &fileName)
{
    setSettingsFile(NativePath::fromString(fileName));
    Globals::setSettings({262144, 0, false});
    QStringList bytes;
    const MessageRecorder recorder(MessageResult::Ok, [&bytes, &fileName] {
        bytes << QString::fromLatin1(readBytes(fileName).toHex());
    });
    NotedSave noted;
    noted.saved = SaveSettings(true);
    for (qsizetype i = 0; i < recorder.texts.size(); ++i)
        noted.dialogs << recorder.texts[i] + QLatin1Char('|') + bytes.value(i);
    return noted;
}
