// Program start: the application, then the main window until it closes.
#include "platform/positionalshortcuts.h"
#include "settings/settingsstore.h"
#include "ui/programicon.h"
#include "ui/tform1.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The file's folder comes from the application object; no window exists yet.
    LoadSettings();
    // No application display name: Qt would append it to every window title.
    // Every window, the taskbar button among them, shows the program icon.
    app.setWindowIcon(QIcon(ProgramIconPath()));
    InstallPositionalShortcuts();
    TForm1 form;
    form.show();
    return app.exec();
}
