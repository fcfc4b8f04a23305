// The settings file: loading at start-up, the step count's range check, and
// saving what the settings dialog accepts.
#include "settings/settingsstore.h"

#include "platform/messagedialog.h"
#include "settings/globals.h"
#include "settings/settingsplace.h"
#include "settings/settingsrecord.h"

#include <QDir>

#include <optional>

namespace {

NativePath SettingsFile;
SettingsFolder SettingsFileFolder = SettingsFolder::Existing;

// A file cut short may hold a half-written record: none of its fields is
// trusted, not even a whole step count read before the cut.
constexpr SettingsRecord ShortFileSettings{Globals::MinIterationCount, 0, false};

} // namespace

void LoadSettings()
{
    const SettingsPlace place = currentSettingsPlace();
    LoadSettings(place.fileName,
                 place.perUser ? SettingsFolder::MadeOnSave : SettingsFolder::Existing);
}

void LoadSettings(const NativePath &file, SettingsFolder folder)
{
    setSettingsFile(file, folder);
    if (const std::optional<QByteArray> bytes = readSettingsFile(file, SettingsRecordSize))
        Globals::setSettings(decodeSettingsRecord(*bytes).value_or(ShortFileSettings));
    CheckIterations(false);
}

void setSettingsFile(const NativePath &file, SettingsFolder folder)
{
    SettingsFile = file;
    SettingsFileFolder = folder;
    Globals::SettingsFileName = file.toString();
}

bool CheckIterations(bool ShowError)
{
    if (Globals::IterationCount >= Globals::MinIterationCount &&
        Globals::IterationCount <= Globals::MaxIterationCount)
        return true;
    Globals::IterationCount = Globals::FallbackIterationCount;
    if (ShowError)
        messageDlg(QStringLiteral("Значение количества итераций должно быть целым числом от ") +
                       QString::number(Globals::MinIterationCount) + QStringLiteral(" до ") +
                       QString::number(Globals::MaxIterationCount),
                   MessageKind::Error);
    return false;
}

bool SaveSettings(bool ShowError)
{
    const bool saved = !SettingsFile.isEmpty() &&
                       writeSettingsFile(SettingsFile, encodeSettingsRecord(Globals::settings()),
                                         SettingsFileFolder);
    if (!saved && ShowError)
        messageDlg(QStringLiteral("Не могу сохранить файл инициализации \"") +
                       QDir::toNativeSeparators(Globals::SettingsFileName) + QLatin1Char('"'),
                   MessageKind::Error);
    return saved;
}
