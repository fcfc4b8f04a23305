// A panel as assistive technology sees it: a push button named by its caption.
#include "platform/panel.h"
#include "platform/panelgrid.h"

#include <QAccessible>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>

// Drives panels through Qt's accessibility interfaces instead of the mouse: the tests build real
// windows, query the interface of a Panel or PanelGrid, and compare role, name, state and actions
// with what the widgets show. A press requested through doAction() is carried out later by the
// event loop, so the tests watch Panel::clicked with a QSignalSpy and let events run before they
// count. A panel on its own reports as a button, while one inside a grid reports as a table cell.
class TestAccessiblePanel : public QObject
{
    Q_OBJECT

private slots:
    void shownPanel();
    void hiddenPanel();
    void modalDialogBlocksOtherWindows();
    void gridIsATable();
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
    // The interface fetched before the change must give the new caption, so the name has to be
    // read from the panel on each query, not kept from the first one.
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("12"));

    QAccessibleActionInterface *action = iface->actionInterface();
    QVERIFY(action);
    QCOMPARE(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    QVERIFY(action->keyBindingsForAction(QAccessibleActionInterface::pressAction()).isEmpty());
    action->doAction(QAccessibleActionInterface::pressAction());
    // The press returns first and clicks from the event loop.
    QCOMPARE(clicks.size(), 0);
    QTRY_COMPARE(clicks.size(), 1);
    // Focus is not among the listed actions; a client that asks for it anyway must not move the
    // keyboard focus to the panel.
    action->doAction(QAccessibleActionInterface::setFocusAction());
    QVERIFY(!panel.hasFocus());
}

void TestAccessiblePanel::hiddenPanel()
{
    QWidget window;
    window.resize(200, 200);
    Panel panel(&window);
    // The panel does have a caption, so the empty name expected below can only come from its being
    // hidden.
    panel.setText(QStringLiteral("16"));
    panel.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicks(&panel, &Panel::clicked);

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&panel);
    QVERIFY(iface->state().invisible);
    QCOMPARE(iface->text(QAccessible::Name), QString());
    QVERIFY(iface->actionInterface()->actionNames().isEmpty());
    // Requested while the panel is hidden, this press must not linger and click once the panel is
    // shown below.
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());

    // A press that was queued while the panel showed is dropped once it hides.
    panel.show();
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // No events run between the request and this call, so the press is still waiting when the
    // panel hides. The check therefore has to be made when the press is delivered, not only when
    // it is requested.
    panel.hide();
    // A click posted after both presses marks when they would have run.
    QSignalSpy marker(&window, &QObject::objectNameChanged);
    QMetaObject::invokeMethod(
        &window, [&window] { window.setObjectName(QStringLiteral("done")); }, Qt::QueuedConnection);
    QTRY_COMPARE(marker.size(), 1);
    // Zero is conclusive only after the marker has run; tested earlier, it would also pass with a
    // press still waiting.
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
    // The dialog has no parent, so it takes application-wide modality to block the other window.
    // It is set before show() because changing it on a visible window has no effect.
    dialog.setModal(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy outsideClicks(&outside, &Panel::clicked);
    QSignalSpy insideClicks(&inside, &Panel::clicked);

    QAccessibleInterface *blocked = QAccessible::queryAccessibleInterface(&outside);
    QVERIFY(blocked->actionInterface()->actionNames().isEmpty());
    blocked->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Requested after the blocked press, so when this click arrives a press queued for the outside
    // panel would already have had its turn.
    QAccessible::queryAccessibleInterface(&inside)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(insideClicks.size(), 1);
    QCOMPARE(outsideClicks.size(), 0);
}

void TestAccessiblePanel::gridIsATable()
{
    // The board as a player left it, by cell in reading order; 0 is the empty cell.
    const QList<int> shown{5, 1, 2, 3, 9, 6, 7, 4, 0, 10, 11, 8, 13, 14, 15, 12};
    constexpr int side = 40;
    QWidget window;
    window.resize(200, 200);
    PanelGrid grid(4, 4, QSize(side, side), &window);
    // The offset inside the window exposes a cell rectangle that is computed relative to the wrong
    // widget.
    grid.setGeometry(10, 20, 4 * side, 4 * side);
    // Made in an order other than the cells', so no index comes from it.
    QList<Panel *> panels(16);
    for (int cell : {15, 3, 0, 7, 12, 1, 9, 4, 14, 2, 11, 5, 8, 13, 6, 10}) {
        panels[cell] = new Panel(&grid);
        panels[cell]->setGeometry((cell % 4) * side, (cell / 4) * side, side, side);
        // The empty cell's panel carries the caption 16 but is hidden, so its expected empty name
        // cannot come from an empty caption.
        panels[cell]->setText(QString::number(shown[cell] ? shown[cell] : 16));
        panels[cell]->setVisible(shown[cell] != 0);
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&grid);
    QVERIFY(table && table->tableInterface());
    QCOMPARE(table->role(), QAccessible::Table);
    QCOMPARE(table->tableInterface()->rowCount(), 4);
    QCOMPARE(table->tableInterface()->columnCount(), 4);
    QCOMPARE(table->childCount(), 16);
    // One row past the end and one column before the start: both must give null, not a
    // neighbouring cell.
    QVERIFY(!table->tableInterface()->cellAt(4, 0));
    QVERIFY(!table->tableInterface()->cellAt(0, -1));

    for (int index = 0; index < 16; ++index) {
        const int row = index / 4;
        const int column = index % 4;
        QAccessibleInterface *cell = table->tableInterface()->cellAt(row, column);
        QVERIFY(cell);
        QCOMPARE(cell->object(), panels[index]);
        // These compare pointers: the table lookup, the child list and the index must all lead to
        // the same interface object, numbered row by row, so index 6 is row 1, column 2.
        QCOMPARE(table->child(index), cell);
        QCOMPARE(table->indexOfChild(cell), index);
        QCOMPARE(cell->parent(), table);
        QCOMPARE(cell->role(), QAccessible::Cell);
        QCOMPARE(cell->text(QAccessible::Name),
                 shown[index] ? QString::number(shown[index]) : QString());
        QAccessibleTableCellInterface *place = cell->tableCellInterface();
        QVERIFY(place);
        QCOMPARE(place->rowIndex(), row);
        QCOMPARE(place->columnIndex(), column);
        QCOMPARE(place->rowExtent(), 1);
        QCOMPARE(place->columnExtent(), 1);
        QCOMPARE(place->table(), table);
        // Every cell, the empty one too, is on screen at its place.
        QVERIFY(!cell->state().invisible);
        // For index 9 this is a 40 by 40 square at (40, 80) within the grid, turned into screen
        // coordinates, which accessibility rectangles use.
        const QRect box(grid.mapToGlobal(QPoint(column * side, row * side)), QSize(side, side));
        QCOMPARE(cell->rect(), box);
        QCOMPARE(table->childAt(box.center().x(), box.center().y()), cell);
        // Holds both ways: a numbered tile must offer an action, and the empty cell must offer
        // none.
        QCOMPARE(cell->actionInterface()->actionNames().isEmpty(), shown[index] == 0);
    }

    // A tile keeps its press; the empty cell has none.
    QSignalSpy tileClicks(panels[9], &Panel::clicked);
    QSignalSpy emptyClicks(panels[8], &Panel::clicked);
    table->tableInterface()->cellAt(2, 1)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    table->tableInterface()->cellAt(2, 0)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(tileClicks.size(), 1);
    QCOMPARE(emptyClicks.size(), 0);
}

QTEST_MAIN(TestAccessiblePanel)
#include "tst_accessiblepanel.moc"
