// The settings file beside the program: loading at start-up, the step count's
// range check, and saving what the settings dialog accepts.
#include "settings/settingsstore.h"

#include "platform/messagedialog.h"
#include "settings/globals.h"
#include "settings/settingsrecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString DefaultSettingsFileName()
{
    return QDir(QCoreApplication::applicationDirPath())
        .absoluteFilePath(QStringLiteral("Tilvex.ini"));
}

void LoadSettings()
{
    LoadSettings(DefaultSettingsFileName());
}

void LoadSettings(const QString &fileName)
{
    Globals::SettingsFileName = fileName;

    // Opening a named pipe would wait for a writer, and a folder or device
    // holds no settings: anything but a regular file counts as no file.
    QFile file(fileName);
    if (QFileInfo(fileName).isFile() && file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.read(SettingsRecordSize);
        if (const std::optional<SettingsRecord> record = DecodeSettingsRecord(bytes)) {
            Globals::IterationCount = record->IterationCount;
            Globals::GenerateFromCurrent = record->GenerateFromCurrent;
            Globals::ShowShuffling = record->ShowShuffling;
        } else {
            Globals::IterationCount = Globals::MinIterationCount;
            Globals::GenerateFromCurrent = 0;
            Globals::ShowShuffling = false;
        }
    }
    CheckIterations(false);
}

bool CheckIterations(bool ShowError)
{
    if (Globals::IterationCount >= Globals::MinIterationCount &&
        Globals::IterationCount <= Globals::MaxIterationCount)
        return true;
    Globals::IterationCount = Globals::FallbackIterationCount;
    if (ShowError)
        MessageDlg(QStringLiteral("Значение количества итераций должно быть целым числом от ") +
                       QString::number(Globals::MinIterationCount) + QStringLiteral(" до ") +
                       QString::number(Globals::MaxIterationCount),
                   MessageKind::Error);
    return false;
}

bool SaveSettings(bool ShowError)
{
    const QByteArray bytes = EncodeSettingsRecord(
        {Globals::IterationCount, Globals::GenerateFromCurrent, Globals::ShowShuffling});

    // A folder, pipe or device in the file's place, or behind a link there,
    // is no settings file: QSaveFile would put a regular file in its place,
    // even in place of a device a link points to.
    const QFileInfo target(Globals::SettingsFileName);

    // The new bytes go to a file beside the old one, which they replace only
    // once all are written, so a failed save leaves the old settings whole.
    // In Qt 6.4 commit() misses a failure of its own final flush: flush
    // first, and an uncommitted file is discarded.
    QSaveFile file(Globals::SettingsFileName);
    file.setDirectWriteFallback(true);
    const bool saved = (!target.exists() || target.isFile()) && file.open(QIODevice::WriteOnly) &&
                       file.write(bytes) == bytes.size() && file.flush() && file.commit();

    if (!saved && ShowError)
        MessageDlg(QStringLiteral("Не могу сохранить файл инициализации \"") +
                       QDir::toNativeSeparators(Globals::SettingsFileName) + QLatin1Char('"'),
                   MessageKind::Error);
    return saved;
}
