// Where the settings file lives: beside the program when the player may write
// there, otherwise in the player's own configuration folder.
#include "settings/settingsplace.h"

#include <QFile>

#include <climits>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString FileName = QStringLiteral("Tilvex.ini");

bool IsAbsolute(const QString &path)
{
    return path.startsWith(QLatin1Char('/'));
}

// base/rest with exactly one "/" between them.
QString Joined(QString base, const QString &rest)
{
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1Char('/') + rest;
}

// The folder of /proc/self/exe with its final "/"; empty when the kernel
// cannot name it (a path longer than PATH_MAX, no /proc). Neither argv[0]
// nor the working folder stands in for it: both can point anywhere.
QString ProgramFolder()
{
    char path[PATH_MAX + 1];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof path) || path[0] != '/')
        return {};
    // A replaced executable reads "... (deleted)": its folder is still right.
    const QByteArray bytes(path, length);
    return QFile::decodeName(bytes.left(bytes.lastIndexOf('/') + 1));
}

bool MayAccess(const QString &path, int mode)
{
    return faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) == 0;
}

} // namespace

SettingsPlace ChooseSettingsPlace(const SettingsPlaceFacts &facts)
{
    if (!facts.programFolder.isEmpty() && (facts.folderWritable || facts.fileWritable))
        return {facts.programFolder + FileName, false};

    QString config = facts.xdgConfigHome;
    if (!IsAbsolute(config)) {
        const QString home = IsAbsolute(facts.home)          ? facts.home
                             : IsAbsolute(facts.accountHome) ? facts.accountHome
                                                             : QString();
        if (home.isEmpty())
            return {};
        config = Joined(home, QStringLiteral(".config"));
    }
    return {Joined(config, QStringLiteral("tilvex/") + FileName), true};
}

SettingsPlaceFacts CurrentSettingsPlaceFacts()
{
    SettingsPlaceFacts facts;
    facts.programFolder = ProgramFolder();
    if (!facts.programFolder.isEmpty()) {
        facts.folderWritable = MayAccess(facts.programFolder, W_OK | X_OK);
        struct stat status;
        const QString file = facts.programFolder + FileName;
        facts.fileWritable = stat(QFile::encodeName(file).constData(), &status) == 0 &&
                             S_ISREG(status.st_mode) && MayAccess(file, R_OK | W_OK);
    }
    facts.xdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    facts.home = qEnvironmentVariable("HOME");
    if (const passwd *account = getpwuid(geteuid()); account && account->pw_dir)
        facts.accountHome = QFile::decodeName(account->pw_dir);
    return facts;
}

SettingsPlace CurrentSettingsPlace()
{
    return ChooseSettingsPlace(CurrentSettingsPlaceFacts());
}
