// Centring on a real X server, beside what a window manager does to the window meanwhile.
#include "platform/screencentre.h"
#include "platform/windowplace.h"
#include "platform/xcbreply_posix.h"

#include <QEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {

// Asks the window manager to minimise window, as a title bar's button or a
// taskbar does: from outside the game.
void minimiseFromOutside(QWidget *window)
{
    xcb_connection_t *connection = qtXcbConnection();
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window->winId());
    event.type = xcbAtom(connection, "WM_CHANGE_STATE");
    event.data.data32[0] = 3; // IconicState
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
}

// Has the window it watches minimised once, a moment after it first is
// active: while its place is still being checked, and before Qt, which hears
// late that a window lost the focus, takes it for inactive.
class MinimiseWhenActive : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate && !m_done) {
            m_done = true;
            auto *window = static_cast<QWidget *>(watched);
            QTimer::singleShot(WindowManagerQuietTime / 2, window,
                               [window] { minimiseFromOutside(window); });
        }
        return false;
    }

private:
    bool m_done = false;
};

// How far the window's frame sits from its screen's free area's centre, in half pixels.
int offCentre(const QWidget &window)
{
    const QRect frame = window.frameGeometry();
    const QRect area = window.screen()->availableGeometry();
    return std::max(std::abs(2 * frame.x() + frame.width() - 2 * area.x() - area.width()),
                    std::abs(2 * frame.y() + frame.height() - 2 * area.y() - area.height()));
}

} // namespace

class TestScreenCentreX11 : public QObject
{
    Q_OBJECT

private slots:
    void minimisedWhileChecked();
};

void TestScreenCentreX11::minimisedWhileChecked()
{
    QWidget window;
    window.resize(290, 225);
    centreOnScreen(&window);
    MinimiseWhenActive minimiser;
    window.installEventFilter(&minimiser);
    window.show();
    QTRY_VERIFY(window.isMinimized());

    // The check comes once the window manager has been quiet for a moment; a
    // request to move would bring the window back.
    QVERIFY2(!QTest::qWaitFor([&] { return !window.isMinimized(); },
                              10 * WindowManagerQuietTime.count()),
             "the window came back from minimised by itself");

    window.showNormal();
    window.activateWindow();
    QTRY_VERIFY(window.isActiveWindow());
    QTRY_VERIFY2(offCentre(window) <= 2,
                 qPrintable(QStringLiteral("%1 half-pixels off centre").arg(offCentre(window))));
}

QTEST_MAIN(TestScreenCentreX11)
#include "tst_screencentre_x11.moc"
