// Placing a dialog's controls: text controls grow to their text, within their room.
#include "platform/dialogform.h"
#include "platform/formfont.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>

namespace {

// Passes a label, check box or push button to placed() with a designed rectangle that may be too
// narrow for its text, then checks the resulting geometry. Labels and check boxes may widen to the
// right until a margin or a neighbour stops them; position, height and the push button's size stay
// as designed. The full text here overruns the room, while the rows that need a fitting caption
// take its first 30 characters.
const QString LongText =
    QStringLiteral("A caption far too long for the room it was drawn in, and longer still");

} // namespace

class TestDialogForm : public QObject
{
    Q_OBJECT

private slots:
    void placing_data();
    void placing();
};

void TestDialogForm::placing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    // A control already placed to the right; empty for none.
    QTest::addColumn<QRect>("neighbour");
    QTest::addColumn<QRect>("designed");
    // The placed width: exact when above 0, else at least the text's own.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rightmost");

    // A null rectangle tells placing() to create no neighbour.
    const QRect nowhere;
    // The parent is 300 wide and the control 20 in: 20 columns are left free on
    // the right, so column 279 is the last it may take.
    QTest::newRow("short label keeps its width")
        << "label"
        << "OK" << nowhere << QRect(20, 10, 100, 13) << 100 << 119;
    // The text's width depends on the font, so 0 asks for a minimum measured at run time instead
    // of a fixed number.
    QTest::newRow("long label grows to its text")
        << "label" << LongText.left(30) << nowhere << QRect(20, 10, 40, 13) << 0 << 279;
    // 300 - 20 - 20 leaves 260 columns, and 20 + 260 - 1 makes 279 the last one.
    QTest::newRow("long label stops at its right margin")
        << "label" << LongText << nowhere << QRect(20, 10, 40, 13) << 260 << 279;
    // The neighbour covers rows 8 to 28 and the label rows 10 to 22, so they overlap and the label
    // must end at column 149, just before 150.
    QTest::newRow("long label stops before the next control")
        << "label" << LongText << QRect(150, 8, 40, 21) << QRect(20, 10, 40, 13) << 130 << 149;
    QTest::newRow("a control on other rows leaves it be")
        << "label" << LongText << QRect(150, 40, 40, 21) << QRect(20, 10, 40, 13) << 260 << 279;
    QTest::newRow("check box grows, not taller")
        << "check" << LongText.left(30) << nowhere << QRect(20, 10, 40, 17) << 0 << 279;
    QTest::newRow("push button keeps its size")
        << "button" << LongText << nowhere << QRect(20, 10, 75, 25) << 75 << 94;
}

void TestDialogForm::placing()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QRect, neighbour);
    QFETCH(QRect, designed);
    QFETCH(int, width);
    QFETCH(int, rightmost);

    QWidget parent;
    parent.setFont(formFont());
    parent.resize(300, 100);
    // The neighbour has to exist before placed() runs in order to limit the width. The parent owns
    // and deletes it.
    if (!neighbour.isNull())
        (new QWidget(&parent))->setGeometry(neighbour);
    QWidget *control = nullptr;
    int indicator = 0;
    if (kind == QLatin1String("label")) {
        control = new QLabel(text, &parent);
    } else if (kind == QLatin1String("check")) {
        control = new QCheckBox(text, &parent);
        // The box and the gap after it take up width before the text starts, so the minimum for a
        // check box includes both.
        indicator = control->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                    control->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    } else {
        control = new QPushButton(text, &parent);
    }
    placed(control, "Control", designed);

    QCOMPARE(control->objectName(), QStringLiteral("Control"));
    QCOMPARE(control->pos(), designed.topLeft());
    QCOMPARE(control->height(), designed.height());
    if (width > 0)
        QCOMPARE(control->width(), width);
    else
        QVERIFY(control->width() >= indicator + control->fontMetrics().horizontalAdvance(text));
    QVERIFY(control->geometry().right() <= rightmost);
}

QTEST_MAIN(TestDialogForm)
#include "tst_dialogform.moc"
