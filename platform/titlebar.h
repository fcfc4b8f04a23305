// A dialog's own title bar, where the toolkit would draw one that offers to minimise and maximise.
#pragma once

#include <QMargins>
#include <QStringView>

class QWidget;

// True where the toolkit draws title bars itself (Wayland without server-side
// decorations: a window of the program already shown has a frame of the
// toolkit's own), and its title bar would offer minimise and maximise buttons
// that a fixed-size dialog must not have. referenceFrame: the frame margins of
// a window of the program already shown, none when there is none.
bool needsOwnTitleBar(QStringView platformName, const QMargins &referenceFrame);
// The same for dialog, judged from its owner's window or else any window shown.
bool needsOwnTitleBar(const QWidget *dialog);

// Puts a title bar of ours above dialog's client area: the caption and a close
// button; dragging it moves the window. The dialog becomes frameless. A
// dialog laid out by a layout keeps it clear of the bar; the children of one
// without a layout move down below the bar when it is first shown. Returns the
// bar's height; calling it again changes nothing. Precondition: dialog is a
// top-level widget not yet shown.
int installOwnTitleBar(QWidget *dialog);
// The height of dialog's own title bar, 0 when it has none.
int ownTitleBarHeight(const QWidget *dialog);
