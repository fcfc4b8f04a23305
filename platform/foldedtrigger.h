// An action's handler run from the event loop, its triggers folded while one waits.
#pragma once

#include <functional>

class QAction;
class QObject;

// Each trigger of action queues handler to run from the event loop, unless a
// run already waits there. A held key's auto-repeats that queued up while the
// program was busy then make one run, not one each, and a key pressed after
// them is handled before that run. handler runs only while context lives.
void connectFolded(QAction *action, QObject *context, std::function<void()> handler);
