// Window states a window manager clears by deleting their property, told to Qt.
#include "platform/windowstates.h"

#include "platform/xcbreply_posix.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

namespace {

// Watches the raw X events for the states property being deleted from one of this application's
// visible top-level windows, and recreates the property empty. The filter runs before Qt handles
// the event and writes on the connection it is given, Qt's own, so the append is queued ahead of
// any read Qt then makes. It returns false on every path, so Qt still gets the event.
class ClearedStates : public QObject, public QAbstractNativeEventFilter
{
public:
    ClearedStates(xcb_connection_t *connection, xcb_atom_t states)
        : QObject(qApp), m_connection(connection), m_states(states)
    {}

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != QByteArrayLiteral("xcb_generic_event_t"))
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks an event another client sent; masking it off lets both kinds match.
        if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        // The append itself is announced as a new value, not a deletion, so it cannot set this
        // filter off again.
        if (notify->atom != m_states || notify->state != XCB_PROPERTY_DELETE ||
            !isVisibleWindowOfOurs(notify->window))
            return false;
        // Appending nothing leaves whatever states the window manager has set
        // since, and makes the property exist: Qt reads it as it is.
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, notify->window, m_states,
                            XCB_ATOM_ATOM, 32, 0, nullptr);
        xcb_flush(m_connection);
        return false;
    }

private:
    static bool isVisibleWindowOfOurs(xcb_window_t id)
    {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (const QWindow *window : windows) {
            // handle() comes first because winId() would create a native window for one that has
            // none.
            if (window->handle() && window->isVisible() &&
                static_cast<xcb_window_t>(window->winId()) == id)
                return true;
        }
        return false;
    }

    xcb_connection_t *m_connection;
    xcb_atom_t m_states;
};

} // namespace

void tellClearedWindowStates()
{
    // Goes null when the application object destroys its child, so a later application can install
    // the filter again.
    static QPointer<ClearedStates> installed;
    if (installed || !qApp)
        return;
    xcb_connection_t *connection = qtXcbConnection();
    if (!connection)
        return;
    const xcb_atom_t states = xcbAtom(connection, "_NET_WM_STATE");
    if (states == XCB_ATOM_NONE)
        return;
    installed = new ClearedStates(connection, states);
    qApp->installNativeEventFilter(installed);
}
