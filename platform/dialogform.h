// What the program's fixed-size dialogs share: their window flags and how their controls are
// placed.
#pragma once

#include <QRect>
#include <Qt>

class QWidget;

// A title bar with the system menu and a close button: a fixed-size dialog
// offers no minimise, no maximise and no help button.
inline constexpr Qt::WindowFlags DialogWindowFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowCloseButtonHint;

// Names control and puts it at geometry in its parent. A label, check box or
// radio button grows to its text, as it would in a designer, so a wider
// substitute font does not clip it; it stops short of the next control on
// its rows and keeps as much room from its parent's right edge as from the
// left one. Precondition: control has its parent, font and text; the parent
// has its size and the controls to the right are already placed.
void placeControl(QWidget *control, const char *name, const QRect &geometry);

template <typename Control>
Control *placed(Control *control, const char *name, const QRect &geometry)
{
    placeControl(control, name, geometry);
    return control;
}
