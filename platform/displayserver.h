// Which display server the program asks the toolkit to run on.
#pragma once

#include <QByteArray>

class QProcessEnvironment;

// The QT_QPA_PLATFORM value the program runs with under environment, empty
// to leave the toolkit its own choice. GNOME's Wayland compositor places a
// dialog by a protocol of its own that the toolkit does not speak, and draws
// no title bars: there the program runs on X11 through Xwayland, where it
// places its dialogs itself and the compositor frames them, unless the
// player chose a platform or there is no Xwayland.
QByteArray preferredPlatform(const QProcessEnvironment &environment);

// Sets QT_QPA_PLATFORM to preferredPlatform of the program's environment.
// Call before the application object is made.
void choosePlatform();

// Whether the program runs as a Wayland client. Call once the application
// object is made.
bool onWayland();
