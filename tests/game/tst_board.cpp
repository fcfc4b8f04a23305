// The board: building it, the winning arrangement, the winning test and the font.
#include "boardfixture.h"

#include "game/board.h"
#include "game/tpanel15.h"

#include <QAction>
#include <QTest>
#include <QWidget>

// Checks the board through the tiles' public state. Every case makes its own BoardFixture, so no
// arrangement or command state carries over, and each _data slot feeds its rows to the slot it is
// named after.
class TestBoard : public QObject
{
    Q_OBJECT

private slots:
    void builtSolved();
    void font_data();
    void font();
    void isVictory_data();
    void isVictory();
    void setVictoryPositionRestoresWithoutPainting();
};

void TestBoard::builtSolved()
{
    BoardFixture f;
    for (int i = 0; i < 16; ++i) {
        const TPanel15 *tile = f.board.Tiles[i];
        QCOMPARE(tile->CellIndex, i);
        QCOMPARE(tile->TileNumber, i + 1);
        QCOMPARE(tile->text(), QString::number(i + 1));
        QCOMPARE(tile->isHidden(), i == 15);
        // Cells run row by row, four to a row of 64-pixel tiles: cell 6 sits at x = 2 * 64 = 128,
        // y = 1 * 64 = 64.
        QCOMPARE(tile->geometry(), QRect((i % 4) * 64, (i / 4) * 64, 64, 64));
        QCOMPARE(tile->focusPolicy(), Qt::NoFocus);
        QCOMPARE(tile->parentWidget(), &f.window);
    }
    QCOMPARE(f.board.form(), &f.window);
}

void TestBoard::font_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("pixelSize");

    // A QFont sized in points reports pixelSize -1, and one sized in pixels reports pointSize -1,
    // so the -1 also tells which unit was set.
    QTest::newRow("installed in capitals: the list's spelling, 16 pt")
        << QStringList{"Arial", "ALGERIAN", "Algerian"} << "ALGERIAN" << 16 << -1;
    QTest::newRow("only a longer name: window font")
        << QStringList{"Algerian Bold", "Arial"} << "MS Sans Serif" << -1 << 11;
    QTest::newRow("no fonts at all: window font") << QStringList{} << "MS Sans Serif" << -1 << 11;
}

void TestBoard::font()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, family);
    QFETCH(int, pointSize);
    QFETCH(int, pixelSize);

    // The font names come from the row, not from the system, and family() returns the name asked
    // for, so the result does not depend on what the machine has installed.
    BoardFixture f(installed);
    for (const TPanel15 *tile : f.board.Tiles) {
        QCOMPARE(tile->font().family(), family);
        QCOMPARE(tile->font().pointSize(), pointSize);
        QCOMPARE(tile->font().pixelSize(), pixelSize);
    }
}

void TestBoard::isVictory_data()
{
    QTest::addColumn<Cells>("cells");
    QTest::addColumn<int>("leftover"); // the hidden cell's number
    QTest::addColumn<bool>("victory");

    QTest::newRow("solved") << solved << 16 << true;
    // Every number in its place: only the hidden cell 14 tells it apart.
    QTest::newRow("cell 14 hidden, keeping 15 from the tile that left it")
        << Cells{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 15} << 15 << false;
    QTest::newRow("last two swapped")
        << Cells{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14, 0} << 16 << false;
    // Hidden cell 4 keeps the 5 that also shows in cell 0, so the numbers go wrong at the very
    // first cell.
    QTest::newRow("first cell wrong")
        << Cells{5, 2, 3, 4, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1} << 5 << false;
}

void TestBoard::isVictory()
{
    QFETCH(Cells, cells);
    QFETCH(int, leftover);
    QFETCH(bool, victory);

    // Starting from both states shows that IsVictory sets the command itself, on a win as well as
    // on a miss, rather than leaving it as it was.
    for (bool enabledBefore : {false, true}) {
        BoardFixture f;
        f.arrange(cells, leftover);
        f.command.setEnabled(enabledBefore);
        // Called on any tile: it looks at the whole board, not at itself.
        QCOMPARE(f.board.Tiles[7]->IsVictory(), victory);
        QCOMPARE(f.command.isEnabled(), !victory);
    }
}

void TestBoard::setVictoryPositionRestoresWithoutPainting()
{
    BoardFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // The empty cell is 10 here, so restoring has to show that tile again and hide the one in cell
    // 15.
    f.arrange({6, 5, 2, 4, 9, 1, 3, 8, 10, 7, 0, 12, 13, 14, 11, 15});
    f.command.setEnabled(true);

    // Paint events that arrange left pending wait for the event loop, so a count above 0 right
    // after the call would mean it painted synchronously.
    TileEventCounter paints(f.board, QEvent::Paint);

    f.board.SetVictoryPosition();
    QCOMPARE(paints.count, 0);
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(f.board.Tiles[i]->TileNumber, i + 1);
        QCOMPARE(f.board.Tiles[i]->text(), QString::number(i + 1));
        QCOMPARE(f.board.Tiles[i]->isHidden(), i == 15);
    }
    QVERIFY(f.command.isEnabled()); // the caller decides about the command
    QTRY_VERIFY(paints.count > 0);  // the normal painting shows it
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestBoard)
#include "tst_board.moc"
