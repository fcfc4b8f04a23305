// Which display server the program asks the toolkit to run on.
#include "platform/displayserver.h"

#include <QGuiApplication>
#include <QProcessEnvironment>

// The environment alone decides: choosePlatform exports a non-empty preference for Qt to read at
// start-up, and onWayland later reports the platform Qt loaded, which may be the fallback.
QByteArray preferredPlatform(const QProcessEnvironment &environment)
{
    if (environment.contains(QStringLiteral("QT_QPA_PLATFORM")) ||
        environment.value(QStringLiteral("DISPLAY")).isEmpty() ||
        environment.value(QStringLiteral("XDG_SESSION_TYPE")) != QLatin1String("wayland"))
        return {};
    // The variable holds a colon-separated list: "ubuntu:GNOME" splits into two entries and the
    // second matches, where comparing the whole string would fail.
    const QStringList desktops =
        environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':'));
    if (!desktops.contains(QLatin1String("GNOME"), Qt::CaseInsensitive))
        return {};
    // Wayland still, should Xwayland refuse the connection.
    return QByteArrayLiteral("xcb;wayland");
}

void choosePlatform()
{
    const QByteArray platform = preferredPlatform(QProcessEnvironment::systemEnvironment());
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
