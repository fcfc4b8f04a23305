// Where Qt may load plugins from: the system's plugin folders, never the program's own.
#pragma once

#include <QString>

// Takes the program's own folder out of the folders Qt loads plugins from,
// before the application object exists: Qt adds it there as it builds that
// object, and a plugin anyone planted beside the program (an image format, an
// input method, a theme the system lacks) would run inside the game. A
// static Qt loads none at all. The embedded :/qt/etc/qt.conf keeps a qt.conf
// beside the program unread.
void keepPluginsInSystemFolders();

// The running program's file as the system names it; empty when unknown.
// Implemented per system (pluginfolders_posix.cpp, pluginfolders_win.cpp).
QString runningProgramFile();
