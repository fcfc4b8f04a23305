// A dialog's own title bar: where it is wanted, and what it offers and moves.
#include "platform/dialogform.h"
#include "platform/fixedwindow.h"
#include "platform/titlebar.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWindow>

// Checks when a dialog has to draw its own title bar and how that bar fits into it. The decision
// is tested through needsOwnTitleBar with plain values and no window. The other tests install the
// bar before showing the dialog; where the size is fixed too, keepWindowSize comes after the
// install and takes the client area's size, with the bar's height added on top.
class TestTitleBar : public QObject
{
    Q_OBJECT

private slots:
    void needed_data();
    void needed();
    void aboveTheClientArea_data();
    void aboveTheClientArea();
    void closeButtonAlone();
    void layoutKeepsClear();
};

void TestTitleBar::needed_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<bool>("wanted");

    QTest::newRow("Wayland, the toolkit's own frame") << "wayland" << QMargins(3, 30, 3, 3) << true;
    QTest::newRow("Wayland with EGL, the toolkit's own frame")
        << "wayland-egl" << QMargins(3, 30, 3, 3) << true;
    // The compositor draws one, or none is drawn at all.
    QTest::newRow("Wayland, no frame of the toolkit's") << "wayland" << QMargins() << false;
    // This frame has margins as well, yet no bar is wanted: it takes both a Wayland platform and a
    // frame that is not empty.
    QTest::newRow("X11 window manager's frame") << "xcb" << QMargins(1, 20, 1, 1) << false;
    QTest::newRow("X11 without a window manager") << "xcb" << QMargins() << false;
    QTest::newRow("offscreen") << "offscreen" << QMargins() << false;
}

void TestTitleBar::needed()
{
    QFETCH(QString, platform);
    QFETCH(QMargins, frame);
    QFETCH(bool, wanted);
    QCOMPARE(needsOwnTitleBar(platform, frame), wanted);
}

void TestTitleBar::aboveTheClientArea_data()
{
    QTest::addColumn<Qt::WindowFlags>("flags");
    QTest::newRow("a dialog's defaults") << QDialog().windowFlags();
    QTest::newRow("a fixed-size dialog's title bar") << DialogWindowFlags;
}

void TestTitleBar::aboveTheClientArea()
{
    QFETCH(Qt::WindowFlags, flags);
    QDialog dialog(nullptr, flags);
    auto *button = new QPushButton(QStringLiteral("OK"), &dialog);
    // Placed as if there were no bar; with a bar 24 high, y 189 would have to become 213.
    button->setGeometry(18, 189, 120, 25);
    const int height = installOwnTitleBar(&dialog);
    QVERIFY(height > 0);
    // A repeated install reports the same height and adds no second bar, or the size checked below
    // would be too tall.
    QCOMPARE(installOwnTitleBar(&dialog), height);
    QCOMPARE(ownTitleBarHeight(&dialog), height);
    keepWindowSize(&dialog, {290, 225});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // What the window system is told: no frame of its own, so no buttons of its own.
    QVERIFY(dialog.windowHandle()->flags() & Qt::FramelessWindowHint);
    QCOMPARE(dialog.size(), QSize(290, 225 + height));
    // The client area keeps its designed places below the bar.
    QCOMPARE(button->geometry(), QRect(18, 189 + height, 120, 25));
    // The fixed size must win over a later resize; the check retries because the correction may
    // need the event loop.
    dialog.resize(400, 400);
    QTRY_COMPARE(dialog.size(), QSize(290, 225 + height));
}

void TestTitleBar::closeButtonAlone()
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Настройка"));
    installOwnTitleBar(&dialog);
    keepWindowSize(&dialog, {290, 225});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy rejected(&dialog, &QDialog::rejected);

    const QList<QToolButton *> buttons = dialog.findChildren<QToolButton *>();
    // The bar has no name to look up here, so it is reached as the parent of the dialog's one tool
    // button.
    QCOMPARE(buttons.size(), 1);
    QWidget *bar = buttons.front()->parentWidget();
    // A double click on the bar is no maximise.
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
    QCOMPARE(dialog.windowState(), Qt::WindowNoState);
    QVERIFY(dialog.isVisible());

    QTest::mouseClick(buttons.front(), Qt::LeftButton);
    // Closing by the bar counts as rejecting the dialog, and is reported once.
    QCOMPARE(rejected.count(), 1);
    QVERIFY(!dialog.isVisible());
}

void TestTitleBar::layoutKeepsClear()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"),
                    QStringLiteral("Перемешаем ?"));
    const int height = installOwnTitleBar(&box);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const auto *label = box.findChild<QWidget *>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);
    // A message box places its children by a layout, not at fixed coordinates, so the layout
    // itself has to leave the bar's height free.
    QVERIFY(label->geometry().top() >= height);
}

QTEST_MAIN(TestTitleBar)
#include "tst_titlebar.moc"
