// A held handler: what a screen reader or a queued menu command asks for waits for its end.
#include "platform/foldedtrigger.h"
#include "platform/inputhold.h"
#include "platform/panel.h"

#include <QAccessible>
#include <QAction>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Each way a run reaches the program's own code from the event loop; the
// run bumps count.
struct Ways
{
    QWidget window;
    Panel panel{&window};
    QAction action;
    int count = 0;

    Ways()
    {
        window.resize(100, 100);
        panel.setGeometry(0, 0, 64, 64);
        QObject::connect(&panel, &Panel::clicked, [this] { ++count; });
        connectFolded(&action, &window, [this] { ++count; });
    }
};

using Arm = std::function<void(Ways &)>;

} // namespace

Q_DECLARE_METATYPE(Arm)

class TestInputHold : public QObject
{
    Q_OBJECT

private slots:
    void putOffUntilTheHoldEnds_data();
    void putOffUntilTheHoldEnds();
    void runsAtOnceWithoutAHold();
    void putOffRunsKeepTheirOrder();
    void goneContextDropsTheRun();
};

void TestInputHold::putOffUntilTheHoldEnds_data()
{
    QTest::addColumn<Arm>("arm");
    // Queued before the hold; a keepAlive may deliver the queued call.
    QTest::newRow("menu command queued before the hold")
        << Arm([](Ways &ways) { ways.action.trigger(); });
    QTest::newRow("screen reader pressing a tile") << Arm([](Ways &ways) {
        QAccessibleInterface *tile = QAccessible::queryAccessibleInterface(&ways.panel);
        tile->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    });
    // Reached directly from a call a keepAlive delivered.
    QTest::newRow("handler called during the hold")
        << Arm([](Ways &ways) { whenInputFree(&ways.window, [&ways] { ++ways.count; }); });
}

void TestInputHold::putOffUntilTheHoldEnds()
{
    QFETCH(Arm, arm);
    Ways ways;
    ways.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ways.window));

    std::optional<InputHold> hold(std::in_place);
    QVERIFY(InputHold::active());
    arm(ways);
    // Whatever the window system's own answer lets through, queued calls included.
    QCoreApplication::sendPostedEvents();
    hold->keepAlive();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(ways.count, 0);

    hold.reset();
    QVERIFY(!InputHold::active());
    QCOMPARE(ways.count, 0); // from the event loop, not inside the held handler
    QTRY_COMPARE(ways.count, 1);
}

void TestInputHold::runsAtOnceWithoutAHold()
{
    int count = 0;
    QObject context;
    whenInputFree(&context, [&count] { ++count; });
    QCOMPARE(count, 1);
}

void TestInputHold::putOffRunsKeepTheirOrder()
{
    QObject context;
    QString order;
    {
        InputHold hold;
        for (const char *name : {"a", "b", "c"})
            whenInputFree(&context, [&order, name] { order += QLatin1String(name); });
    }
    QTRY_COMPARE(order, QStringLiteral("abc"));
}

void TestInputHold::goneContextDropsTheRun()
{
    int count = 0;
    QObject kept;
    {
        InputHold hold;
        auto gone = std::make_unique<QObject>();
        whenInputFree(gone.get(), [&count] { count += 10; });
        whenInputFree(&kept, [&count] { ++count; });
        // Destroyed while the hold still lives: its run is never queued.
        gone.reset();
    }
    QTRY_COMPARE(count, 1);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(count, 1);
}

QTEST_MAIN(TestInputHold)
#include "tst_inputhold.moc"
