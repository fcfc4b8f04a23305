// What the program's fixed-size dialogs share: their window flags and how their controls are
// placed.
#pragma once

#include <QRect>
#include <Qt>
#include <QtGlobal>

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
// left one. At a fractional scale it grows by a pixel where its right or
// bottom edge would lose its last device pixel, and it is placed again when
// its window moves to a screen of another scale. Precondition: control has
// its parent, font and text; the parent has its size and place, and the
// controls to the right are already placed.
void placeControl(QWidget *control, const char *name, const QRect &geometry);

// The length that makes a child starting start pixels from its window's left
// (or top) edge end on a whole device pixel, or past the middle of one, at
// scale. Qt paints a child in the device pixels its edges round to: an edge in
// the first half of a pixel loses that pixel, and the frame's last column or
// row lies in it (a field's right edge, a group box's bottom line at 125 %).
// One pixel more at such a scale moves the edge out of it.
int wholeLength(int start, int length, qreal scale);

// Grows each child of window that a layout places, as wholeLength says, at
// window's scale, now and whenever a layout moves or resizes it again.
// Call once the window's children exist.
void keepWholePixels(QWidget *window);

template <typename Control>
Control *placed(Control *control, const char *name, const QRect &geometry)
{
    placeControl(control, name, geometry);
    return control;
}
