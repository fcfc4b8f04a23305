// Small helpers for tests that put settings files in place and read them back.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// The whole file, or nothing when it cannot be opened.
inline QByteArray ReadAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteAll(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The error dialog's text for a save that failed.
inline QString SaveError(const QString &fileName)
{
    return QStringLiteral("Не могу сохранить файл инициализации \"") +
           QDir::toNativeSeparators(fileName) + QLatin1Char('"');
}
