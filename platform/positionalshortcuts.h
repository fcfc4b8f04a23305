// Ctrl shortcuts by key position, so they work under layouts that type no Latin letters.
#pragma once

#include <QtGlobal>

// The letter key (Qt::Key_A to Qt::Key_Z) that a US keyboard has at the key
// with this native scan code, or 0 for any other key. The scan code is the
// one the system reports: under Linux, X11's and Wayland's keycode (the evdev
// code + 8); under Windows, the keyboard's set-1 code, 0x100 added for an
// extended key.
int usLetterAtScanCode(quint32 nativeScanCode);

// Lets Ctrl+<key> trigger the shortcut of the key's US letter when the layout
// in force types no Latin letter with it (a Russian layout alone, say), as
// desktop players expect shortcuts to follow the key. Latin layouts keep Qt's
// own matching, Dvorak-like ones included, and so do layout sets in which Qt
// finds a Latin letter in another group. Idempotent.
// Precondition: a QApplication exists.
void installPositionalShortcuts();
