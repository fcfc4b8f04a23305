// What the X server holds of a window, whatever Qt has heard of it yet.
#include "platform/windowplace.h"
#include "platform/xcbreply_posix.h"

#include <QGuiApplication>
#include <QStringList>
#include <QTest>
#include <QWindow>

#include <cstdint>
#include <vector>

// Shows window at the main window's size and waits until the X server has mapped it.
static bool showOnServer(QWindow &window)
{
    window.resize(264, 302);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

class TestWindowPlaceX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowSystemImposesState_data();
    void windowSystemImposesState();
    void windowSystemResized();
};

void TestWindowPlaceX11::initTestCase()
{
    QVERIFY2(qtXcbConnection(), "needs an X server (tools/on-display xcb)");
}

void TestWindowPlaceX11::windowSystemImposesState_data()
{
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<bool>("imposes");
    QTest::newRow("none") << QStringList() << false;
    QTest::newRow("full screen") << QStringList{"_NET_WM_STATE_FULLSCREEN"} << true;
    QTest::newRow("maximised up and down") << QStringList{"_NET_WM_STATE_MAXIMIZED_VERT"} << true;
    QTest::newRow("maximised across") << QStringList{"_NET_WM_STATE_MAXIMIZED_HORZ"} << true;
    QTest::newRow("kept above") << QStringList{"_NET_WM_STATE_ABOVE"} << false;
    QTest::newRow("above and full screen")
        << QStringList{"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN"} << true;
}

void TestWindowPlaceX11::windowSystemImposesState()
{
    QFETCH(QStringList, states);
    QFETCH(bool, imposes);

    QWindow window;
    QVERIFY(showOnServer(window));
    QVERIFY(!::windowSystemImposesState(&window));

    // Set behind Qt's back, as a window manager does.
    xcb_connection_t *connection = qtXcbConnection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    std::vector<xcb_atom_t> atoms;
    for (const QString &state : states)
        atoms.push_back(xcbAtom(connection, state.toLatin1().constData()));
    if (!atoms.empty())
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id,
                            xcbAtom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                            std::uint32_t(atoms.size()), atoms.data());
    xcb_flush(connection);
    QCOMPARE(::windowSystemImposesState(&window), imposes);
}

void TestWindowPlaceX11::windowSystemResized()
{
    QWindow window;
    QVERIFY(showOnServer(window));
    QVERIFY(!::windowSystemResized(&window));

    // Resized behind Qt's back, as a window manager does; Qt's event loop does
    // not run until the first check is done.
    xcb_connection_t *connection = qtXcbConnection();
    const std::uint32_t size[] = {300, 200};
    xcb_configure_window(connection, static_cast<xcb_window_t>(window.winId()),
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_flush(connection);
    QVERIFY(::windowSystemResized(&window));

    QTRY_COMPARE(window.size(), QSize(300, 200));
    QVERIFY(!::windowSystemResized(&window));
}

QTEST_MAIN(TestWindowPlaceX11)
#include "tst_windowplace_x11.moc"
