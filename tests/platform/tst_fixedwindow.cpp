// A modal window minimised on its own comes back; activating a window it blocks brings it back.
#include "platform/fixedwindow.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

class TestFixedWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void modalComesBack_data();
    void modalComesBack();
};

void TestFixedWindow::initTestCase()
{
    keepModalWindowsInFront();
}

void TestFixedWindow::modalComesBack_data()
{
    QTest::addColumn<bool>("ownerMinimised");
    // Minimised alone, it never stays away; minimised with the window it
    // blocks, as some window managers do, it comes back with that window.
    QTest::newRow("minimised alone") << false;
    QTest::newRow("minimised with its owner, then the owner activated") << true;
}

void TestFixedWindow::modalComesBack()
{
    QFETCH(bool, ownerMinimised);
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QDialog dialog(&owner);
    keepWindowSize(&dialog, {200, 100});
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(QApplication::activeModalWidget(), &dialog);

    if (ownerMinimised)
        owner.setWindowState(Qt::WindowMinimized);
    dialog.setWindowState(Qt::WindowMinimized);
    if (ownerMinimised) {
        QVERIFY(dialog.isMinimized());
        owner.setWindowState(Qt::WindowNoState);
        owner.activateWindow();
    }
    QTRY_VERIFY(!dialog.isMinimized() && dialog.isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), &dialog);
}

QTEST_MAIN(TestFixedWindow)
#include "tst_fixedwindow.moc"
