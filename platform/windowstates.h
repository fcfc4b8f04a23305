// Window states a window manager clears, told to Qt as cleared.
#pragma once

// Qt's X11 support takes no news from a window manager that clears a
// window's states by deleting their property (fluxbox does), and so misses
// the same state set again: the window stays full screen or maximised while
// Qt believes it is not. This puts an empty property back on each visible
// window of ours whose states were so deleted, which Qt reads as the news.
// Installs once; does nothing where states are not told by property.
void tellClearedWindowStates();
