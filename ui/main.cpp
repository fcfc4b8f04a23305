// Program start: the application, then the main window until it closes.
#include "platform/displayserver.h"
#include "platform/fixedwindow.h"
#include "platform/pluginfolders.h"
#include "platform/positionalshortcuts.h"
#include "platform/runningmark.h"
#include "platform/toolkittexts.h"
#include "settings/settingsstore.h"
#include "ui/programicon.h"
#include "ui/tform1.h"

#include "buildfacts.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    keepPluginsInSystemFolders();
    choosePlatform();
    // The installer finds a running game by it, to have it closed first.
    holdRunningMark(QString::fromLatin1(BuildFacts::appId));
    QApplication app(argc, argv);
    // The number field's context menu and Qt's other texts follow the player's
    // language; the game's own texts and its dialogs' captions are not Qt's.
    installToolkitTranslation();
    // Before any window: the settings are in force when the first one is built.
    LoadSettings();
    // No application display name: Qt would append it to every window title.
    // Every window, the taskbar button among them, shows the program icon.
    app.setWindowIcon(programIcon());
    // Ties the windows to the installed desktop entry, whose icon Wayland docks show.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(BuildFacts::appId));
    installPositionalShortcuts();
    keepModalWindowsInFront();
    TForm1 form;
    form.show();
    const int status = app.exec();
    // Qt 6.4's Wayland client can deadlock tearing down its event thread (the
    // main thread waits for it while it waits in libwayland for a read the
    // main thread prepared), so the closed game never ended. Nothing is kept
    // at exit, so there the process ends without tearing Qt down.
    if (onWayland()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
