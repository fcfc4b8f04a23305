// An action's handler run from the event loop, its triggers folded while one waits.
#include "platform/foldedtrigger.h"

#include "platform/inputhold.h"

#include <QAction>

#include <memory>

void connectFolded(QAction *action, QObject *context, std::function<void()> handler)
{
    auto waiting = std::make_shared<bool>(false);
    QObject::connect(action, &QAction::triggered, context, [context, waiting, handler] {
        if (*waiting)
            return;
        *waiting = true;
        QMetaObject::invokeMethod(
            context,
            [context, waiting, handler] {
                // A hold's keepAlive may deliver the queued run: it waits for the hold's end.
                whenInputFree(context, [waiting, handler] {
                    *waiting = false;
                    handler();
                });
            },
            Qt::QueuedConnection);
    });
}
