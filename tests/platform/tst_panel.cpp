// The panel's click: a press and release of the left button on the panel.
#include "platform/panel.h"

#include <QSignalSpy>
#include <QTest>

// Presses and releases a mouse button on a 64 by 64 panel, one table row per case, and counts the
// clicked signals with a spy.
class TestPanel : public QObject
{
    Q_OBJECT

private slots:
    void click_data();
    void click();
};

void TestPanel::click_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("pressAt");
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<int>("clicks");

    const QPoint inside(30, 30);
    QTest::newRow("left press and release inside") << int(Qt::LeftButton) << inside << inside << 1;
    QTest::newRow("released on another spot inside")
        << int(Qt::LeftButton) << QPoint(2, 2) << QPoint(60, 60) << 1;
    // The panel covers 0 to 63 each way, so x 70 is off the panel though still within the window.
    QTest::newRow("dragged off before release")
        << int(Qt::LeftButton) << inside << QPoint(70, 30) << 0;
    QTest::newRow("right button") << int(Qt::RightButton) << inside << inside << 0;
    QTest::newRow("middle button") << int(Qt::MiddleButton) << inside << inside << 0;
}

void TestPanel::click()
{
    QFETCH(int, button);
    QFETCH(QPoint, pressAt);
    QFETCH(QPoint, releaseAt);
    QFETCH(int, clicks);

    QWidget window;
    window.resize(200, 200);
    Panel panel(&window);
    panel.setGeometry(0, 0, 64, 64);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy spy(&panel, &Panel::clicked);

    QTest::mousePress(&panel, Qt::MouseButton(button), {}, pressAt);
    // Goes to the panel even for a point outside it, as Qt sends a release to the widget that took
    // the press.
    QTest::mouseRelease(&panel, Qt::MouseButton(button), {}, releaseAt);
    QCOMPARE(spy.size(), clicks);

    // A release with no press before it is no click.
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, pressAt);
    // pressAt is inside the panel in every row, so only the missing press can keep the count
    // unchanged.
    QCOMPARE(spy.size(), clicks);
}

QTEST_MAIN(TestPanel)
#include "tst_panel.moc"
