// A panel as assistive technology sees it: a push button named by its caption.
#include "platform/panel.h"

#include <QAccessible>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>

class TestAccessiblePanel : public QObject
{
    Q_OBJECT

private slots:
    void shownPanel();
    void hiddenPanel();
    void modalDialogBlocksOtherWindows();
};

void TestAccessiblePanel::shownPanel()
{
    QWidget window;
    window.resize(200, 200);
    Panel panel(&window);
    panel.setGeometry(0, 0, 64, 64);
    panel.setText(QStringLiteral("7"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicks(&panel, &Panel::clicked);

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&panel);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("7"));
    QVERIFY(!iface->state().invisible);
    // Still no keyboard focus: the arrow keys stay out of play.
    QVERIFY(!iface->state().focusable);
    QCOMPARE(iface->parent()->object(), &window);

    panel.setText(QStringLiteral("12"));
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("12"));

    QAccessibleActionInterface *action = iface->actionInterface();
    QVERIFY(action);
    QCOMPARE(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    QVERIFY(action->keyBindingsForAction(QAccessibleActionInterface::pressAction()).isEmpty());
    action->doAction(QAccessibleActionInterface::pressAction());
    // The press returns first and clicks from the event loop.
    QCOMPARE(clicks.size(), 0);
    QTRY_COMPARE(clicks.size(), 1);
    action->doAction(QAccessibleActionInterface::setFocusAction());
    QVERIFY(!panel.hasFocus());
}

void TestAccessiblePanel::hiddenPanel()
{
    QWidget window;
    window.resize(200, 200);
    Panel panel(&window);
    panel.setText(QStringLiteral("16"));
    panel.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicks(&panel, &Panel::clicked);

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&panel);
    QVERIFY(iface->state().invisible);
    QCOMPARE(iface->text(QAccessible::Name), QString());
    QVERIFY(iface->actionInterface()->actionNames().isEmpty());
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());

    // A press that was queued while the panel showed is dropped once it hides.
    panel.show();
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    panel.hide();
    // A click posted after both presses marks when they would have run.
    QSignalSpy marker(&window, &QObject::objectNameChanged);
    QMetaObject::invokeMethod(
        &window, [&window] { window.setObjectName(QStringLiteral("done")); }, Qt::QueuedConnection);
    QTRY_COMPARE(marker.size(), 1);
    QCOMPARE(clicks.size(), 0);
}

void TestAccessiblePanel::modalDialogBlocksOtherWindows()
{
    QWidget window;
    window.resize(200, 200);
    Panel outside(&window);
    window.show();
    QDialog dialog;
    dialog.resize(100, 100);
    Panel inside(&dialog);
    dialog.setModal(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy outsideClicks(&outside, &Panel::clicked);
    QSignalSpy insideClicks(&inside, &Panel::clicked);

    QAccessibleInterface *blocked = QAccessible::queryAccessibleInterface(&outside);
    QVERIFY(blocked->actionInterface()->actionNames().isEmpty());
    blocked->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QAccessible::queryAccessibleInterface(&inside)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(insideClicks.size(), 1);
    QCOMPARE(outsideClicks.size(), 0);
}

QTEST_MAIN(TestAccessiblePanel)
#include "tst_accessiblepanel.moc"
