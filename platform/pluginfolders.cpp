// Where Qt may load plugins from: the system's plugin folders, never the program's own.
#include "platform/pluginfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

#ifdef QT_STATIC
constexpr bool StaticQt = true;
#else
constexpr bool StaticQt = false;
#endif

} // namespace

void keepPluginsInSystemFolders()
{
    const QString folder = QFileInfo(runningProgramFile()).canonicalPath();
    // Building the application object adds the program's folder, then replays
    // onto that list only what was taken out of the list it held before. So
    // the folder goes into the earlier list first, through the variable Qt
    // reads for it, and is taken out again; the player's own variable stays.
    const QByteArray variable = "QT_PLUGIN_PATH";
    const bool wasSet = qEnvironmentVariableIsSet(variable.constData());
    const QByteArray players = qgetenv(variable.constData());
    // A folder whose name holds the list's separator cannot go through it,
    // and stays among Qt's plugin folders.
    if (!folder.isEmpty() && !folder.contains(QDir::listSeparator())) {
        QByteArray paths = QFile::encodeName(folder);
        if (!players.isEmpty())
            paths += QFile::encodeName(QString(QDir::listSeparator())) + players;
        qputenv(variable.constData(), paths);
    }
    QStringList kept = QCoreApplication::libraryPaths();
    kept.removeAll(folder);
    // A static Qt has every plugin the program uses built in: none is loaded.
    if (StaticQt)
        kept.clear();
    QCoreApplication::setLibraryPaths(kept);
    if (wasSet)
        qputenv(variable.constData(), players);
    else
        qunsetenv(variable.constData());
}
