// The about box: opened from the menu, its parts, every way to close it; the program icon at its
// sizes.
#include "buildfacts.h"
#include "tests/common/expectedtexts.h"
#include "tests/common/modalwatch.h"
#include "tests/ui/formstate.h"
#include "ui/programicon.h"
#include "ui/tform1.h"
#include "ui/tform3.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <functional>

namespace {

struct AboutRun
{
    QPointer<TForm3> box;  // null once the box is destroyed
    bool opened = false;   // seen as the application's modal window
    bool closedBy = false; // the action closed it; otherwise it was forced shut
};

// Triggers "О программе" and, once its box is the modal window, runs `act`
// on it. A box that never shows or that `act` leaves open is shut so the test
// fails instead of hanging.
AboutRun runAbout(TForm1 &form, const std::function<void(TForm3 &)> &act)
{
    AboutRun run;
    ModalWatch<TForm3> watch([&](TForm3 &box) {
        run.box = &box;
        act(box);
        run.closedBy = !box.isVisible();
        if (box.isVisible())
            box.reject();
    });
    // The box opens from the event loop.
    form.N7->trigger();
    run.opened = watch.wait();
    return run;
}

enum class Closing { Escape, EnterOnButton, SpaceOnButton, ClickOnButton, TitleBar };

QImage argb(const QString &path)
{
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

// Pixels alone, in the form a pixmap keeps them, whatever screen scale they were drawn for.
QImage pixels(QImage image)
{
    image.setDevicePixelRatio(1);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QString rendered(int size)
{
    return QStringLiteral(TILVEX_RESOURCES_DIR "/icons/tilvex-%1.png").arg(size);
}

// The screen scale this run was started with (QT_SCALE_FACTOR), 1 without one.
qreal startedScale()
{
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    return factor.isEmpty() ? 1.0 : factor.toDouble();
}

} // namespace

Q_DECLARE_METATYPE(Closing)

class TestTForm3 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void opensFromMenu();
    void box();
    void labels_data();
    void labels();
    void closing_data();
    void closing();
    void windowsIcon_data();
    void windowsIcon();
    void desktopIcons_data();
    void desktopIcons();
    void programIcon();
};

void TestTForm3::init()
{
    useDefaultSettings();
}

void TestTForm3::opensFromMenu()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QWidget *parent = nullptr;
    bool modal = false;
    QString title;
    const AboutRun run = runAbout(form, [&](TForm3 &box) {
        parent = box.parentWidget();
        modal = box.isModal();
        title = box.windowTitle();
        box.Button1->click();
    });

    QVERIFY(run.opened);
    QVERIFY(run.closedBy);
    QCOMPARE(parent, &form);
    QVERIFY(modal);
    QCOMPARE(title, QStringLiteral("О программе"));
    // Made for one showing and destroyed when it ends.
    QVERIFY(run.box.isNull());
    QVERIFY(form.findChildren<TForm3 *>().isEmpty());
}

void TestTForm3::box()
{
    TForm3 box;
    QCOMPARE(box.size(), QSize(327, 191));
    QCOMPARE(box.minimumSize(), QSize(327, 191));
    QCOMPARE(box.maximumSize(), QSize(327, 191));
    QVERIFY(!(box.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(box.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(box.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(box.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(box.font().pixelSize(), 11);
    QVERIFY(box.layout() == nullptr);

    // The icon at the top-left of its box, not scaled to fill it: 32 x 32 on
    // the screen, from the render with as many pixels as the screen has there.
    QCOMPARE(box.devicePixelRatioF(), startedScale());
    QCOMPARE(box.Image1->geometry(), QRect(12, 16, 35, 35));
    QCOMPARE(box.Image1->alignment(), Qt::AlignLeft | Qt::AlignTop);
    QVERIFY(!box.Image1->hasScaledContents());
    const QPixmap shown = box.Image1->pixmap();
    QCOMPARE(shown.deviceIndependentSize(), QSizeF(32, 32));
    QCOMPARE(pixels(shown.toImage()), pixels(QImage(rendered(qRound(32 * startedScale())))));

    QCOMPARE(box.Panel1->geometry(), QRect(67, 112, 232, 2));
    QCOMPARE(box.Panel1->frameShape(), QFrame::HLine);
    QCOMPARE(box.Panel1->frameShadow(), QFrame::Sunken);

    QCOMPARE(box.Button1->geometry(), QRect(225, 152, 75, 25));
    QCOMPARE(box.Button1->text(), QStringLiteral("&Закрыть"));
    QVERIFY(box.Button1->isDefault());
    // The button comes first in the tab order, and nothing else takes the focus.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.focusWidget(), box.Button1);
    for (const QWidget *part : box.findChildren<QWidget *>()) {
        if (part != box.Button1)
            QCOMPARE(part->focusPolicy(), Qt::NoFocus);
    }
}

void TestTForm3::labels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");

    QTest::newRow("Label1: game") << "Label1"
                                  << "Игра" << QRect(68, 20, 41, 20) << 16 << true;
    QTest::newRow("Label2: title") << "Label2"
                                   << "ТИЛВЕКС" << QRect(70, 50, 114, 24) << 19 << true;
    QTest::newRow("Label3: programmed by")
        << "Label3"
        << "Запрограммировал" << QRect(68, 121, 100, 13) << 11 << false;
    QTest::newRow("Label5: credit") << "Label5" << QString::fromUtf8(BuildFacts::publisher)
                                    << QRect(70, 140, 85, 13) << 11 << false;
    QTest::newRow("Label4: first release") << "Label4"
                                           << "16.12.2026" << QRect(69, 160, 54, 13) << 11 << false;
}

void TestTForm3::labels()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, bounds);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);

    TForm3 box;
    const auto *label = box.findChild<QLabel *>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->font().pixelSize(), pixelSize);
    QCOMPARE(label->font().bold(), bold);
    // At its place and size, grown only where this machine's font is wider.
    QCOMPARE(label->pos(), bounds.topLeft());
    QCOMPARE(label->size(), bounds.size().expandedTo(label->sizeHint()));
    QVERIFY(QRect(QPoint(0, 0), box.size()).contains(label->geometry()));
}

void TestTForm3::closing_data()
{
    QTest::addColumn<Closing>("how");
    QTest::newRow("Esc") << Closing::Escape;
    QTest::newRow("Enter on the button") << Closing::EnterOnButton;
    QTest::newRow("Space on the button") << Closing::SpaceOnButton;
    QTest::newRow("click on the button") << Closing::ClickOnButton;
    QTest::newRow("title-bar button") << Closing::TitleBar;
}

void TestTForm3::closing()
{
    QFETCH(Closing, how);

    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // A game under way, so that a board put back in order would show.
    form.N2->trigger();
    QTRY_VERIFY(form.MenuVictoryPosition->isEnabled());
    const Cells before = cells(form);

    const AboutRun run = runAbout(form, [how](TForm3 &box) {
        switch (how) {
        case Closing::Escape:
            // Typed where the focus is, and passed up from the button.
            QTest::keyClick(box.Button1, Qt::Key_Escape);
            break;
        case Closing::EnterOnButton:
            QTest::keyClick(box.Button1, Qt::Key_Return);
            break;
        case Closing::SpaceOnButton:
            QTest::keyClick(box.Button1, Qt::Key_Space);
            break;
        case Closing::ClickOnButton:
            QTest::mouseClick(box.Button1, Qt::LeftButton);
            break;
        case Closing::TitleBar:
            box.close();
            break;
        }
    });

    QVERIFY(run.opened);
    QVERIFY(run.closedBy);
    QVERIFY(run.box.isNull());
    // The game goes on as it was, and the key did not reach the main window.
    QVERIFY(form.isVisible());
    QCOMPARE(cells(form), before);
    QVERIFY(form.MenuVictoryPosition->isEnabled());
    QCOMPARE(form.windowTitle(), ExpectedText::programTitle);
}

void TestTForm3::windowsIcon_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("ICO for the Windows executable")
        << QStringLiteral(TILVEX_RESOURCES_DIR "/tilvex.ico");
    QTest::newRow("PNG of the same picture") << QStringLiteral(TILVEX_RESOURCES_DIR "/tilvex.png");
}

// The executable's own icon: 32 x 32 in sixteen colours.
void TestTForm3::windowsIcon()
{
    QFETCH(QString, path);
    const QByteArray format = QFileInfo(path).suffix().toLatin1();
    if (!QImageReader::supportedImageFormats().contains(format))
        QSKIP("this Qt reads no such files; the Windows build checks the icon tilvex.exe carries");

    const QImage icon = argb(path);
    QCOMPARE(icon.size(), QSize(32, 32));
    for (const QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)})
        QCOMPARE(qAlpha(icon.pixel(corner)), 0);
    QCOMPARE(qAlpha(icon.pixel(16, 16)), 255);
    // The rim: black at the top, bottom and sides of the disc.
    for (const QPoint rim : {QPoint(16, 1), QPoint(16, 30), QPoint(1, 16), QPoint(30, 16)})
        QCOMPARE(icon.pixel(rim), qRgb(0, 0, 0));

    // An icon mask is all or nothing, and the palette holds sixteen colours.
    QSet<QRgb> colours;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb pixel = icon.pixel(x, y);
            QVERIFY2(qAlpha(pixel) == 0 || qAlpha(pixel) == 255,
                     qPrintable(QStringLiteral("partly transparent at %1,%2").arg(x).arg(y)));
            if (qAlpha(pixel) == 255)
                colours.insert(pixel);
        }
    }
    QVERIFY(colours.contains(qRgb(255, 255, 0)));
    QVERIFY(colours.size() <= 16);

    // Both files show one picture.
    QCOMPARE(icon, argb(QStringLiteral(TILVEX_RESOURCES_DIR "/tilvex.png")));
}

void TestTForm3::desktopIcons_data()
{
    QTest::addColumn<int>("size");
    for (const int size : BuildFacts::iconSizes)
        QTest::addRow("%dx%d", size, size) << size;
}

// The renders of the scalable icon. Points are given on a 256-pixel grid:
// the rim takes the disc's outer 15 pixels, the figure 1's stem spans 63 to 94
// across and 92 to 180 down, and the figures start 69 below the top.
void TestTForm3::desktopIcons()
{
    QFETCH(int, size);

    const QImage icon = argb(rendered(size));
    QCOMPARE(icon.size(), QSize(size, size));
    const auto at = [&](int x, int y) { return icon.pixel(x * size / 256, y * size / 256); };

    for (const QPoint corner : {QPoint(0, 0), QPoint(255, 0), QPoint(0, 255), QPoint(255, 255)})
        QCOMPARE(qAlpha(at(corner.x(), corner.y())), 0);
    const auto dark = [](QRgb pixel) { return qAlpha(pixel) > 192 && qGray(pixel) < 64; };
    QVERIFY2(dark(at(128, 4)), "the rim at the top");
    QVERIFY2(dark(at(4, 128)), "the rim at the left");
    QVERIFY2(dark(at(78, 136)), "the stem of the 1");
    const QRgb disc = at(128, 32);
    QVERIFY2(qAlpha(disc) == 255 && qRed(disc) > 224 && qGreen(disc) > 224 && qBlue(disc) < 32,
             "yellow between the rim and the figures");
}

// What every window and the taskbar button show: one render per size.
void TestTForm3::programIcon()
{
    const QIcon icon = ::programIcon();
    QList<QSize> expected;
    for (const int size : BuildFacts::iconSizes)
        expected << QSize(size, size);
    QCOMPARE(icon.availableSizes(), expected);
    for (const int size : BuildFacts::iconSizes) {
        QCOMPARE(pixels(icon.pixmap(QSize(size, size), 1.0).toImage()),
                 pixels(QImage(rendered(size))));
    }
}

QTEST_MAIN(TestTForm3)
#include "tst_tform3.moc"
