// Playing: which clicks move a tile, the victory prompt and its answers, the accessible press.
#include "boardfixture.h"
#include "game/newgame.h"
#include "platform/messagedialog.h"
#include "settings/globals.h"
#include "tests/common/expectedtexts.h"
#include "tests/common/messagerecorder.h"

#include <QAccessible>
#include <QTest>

Q_DECLARE_METATYPE(Cells)
Q_DECLARE_METATYPE(MessageResult)

namespace {

// Clicks a cell where the player would: at its place in the window, so that a
// click on the empty cell lands on whatever lies beneath it.
void clickCell(BoardFixture &f, int cell)
{
    const TPanel15 *tile = f.board.Tiles[cell];
    QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {},
                      tile->mapTo(&f.window, tile->rect().center()));
}

using ExpectedText::victoryQuestion;

} // namespace

class TestMoves : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void clicks_data();
    void clicks();
    void moveBackPromptsAndCancelGoesOn_data();
    void moveBackPromptsAndCancelGoesOn();
    void okStartsNewGame_data();
    void okStartsNewGame();
    void accessiblePress();
};

void TestMoves::init()
{
    Globals::setSettings({32, 0, false});
}

void TestMoves::clicks_data()
{
    QTest::addColumn<Cells>("start");
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("goesTo"); // -1: nothing changes

    const Cells corner{0, 3, 9, 1, 14, 2, 12, 7, 10, 5, 6, 15, 13, 11, 4, 8};
    QTest::newRow("corner: from the right") << corner << 1 << 0;
    QTest::newRow("corner: from below") << corner << 4 << 0;
    QTest::newRow("corner: diagonal") << corner << 5 << -1;
    QTest::newRow("corner: two away in the row") << corner << 2 << -1;
    QTest::newRow("corner: two away in the column") << corner << 8 << -1;
    QTest::newRow("corner: the empty cell") << corner << 0 << -1;
    QTest::newRow("corner: far corner") << corner << 15 << -1;

    const Cells rightEdge{8, 3, 9, 1, 14, 2, 12, 0, 10, 5, 6, 15, 13, 11, 4, 7};
    QTest::newRow("right edge: from the left") << rightEdge << 6 << 7;
    QTest::newRow("right edge: from above") << rightEdge << 3 << 7;
    QTest::newRow("right edge: from below") << rightEdge << 11 << 7;
    QTest::newRow("right edge: start of the next row") << rightEdge << 8 << -1;
    QTest::newRow("right edge: diagonal") << rightEdge << 10 << -1;
    QTest::newRow("right edge: two away in the row") << rightEdge << 5 << -1;

    const Cells leftEdge{8, 3, 9, 1, 0, 2, 12, 14, 10, 5, 6, 15, 13, 11, 4, 7};
    QTest::newRow("left edge: from the right") << leftEdge << 5 << 4;
    QTest::newRow("left edge: end of the row above") << leftEdge << 3 << -1;

    const Cells middle{8, 3, 9, 1, 14, 2, 12, 7, 10, 0, 6, 15, 13, 11, 4, 5};
    QTest::newRow("middle: from the left") << middle << 8 << 9;
    QTest::newRow("middle: from the right") << middle << 10 << 9;
    QTest::newRow("middle: from above") << middle << 5 << 9;
    QTest::newRow("middle: from below") << middle << 13 << 9;
    QTest::newRow("middle: diagonal above") << middle << 4 << -1;
    QTest::newRow("middle: diagonal below") << middle << 14 << -1;
    QTest::newRow("middle: two away in the row") << middle << 11 << -1;
    QTest::newRow("middle: two away in the column") << middle << 1 << -1;
    QTest::newRow("middle: the empty cell") << middle << 9 << -1;

    for (int cell = 0; cell < 16; ++cell) {
        const int goesTo = cell == 11 || cell == 14 ? 15 : -1;
        QTest::addRow("solved: cell %d", cell) << solved << cell << goesTo;
    }
}

void TestMoves::clicks()
{
    QFETCH(Cells, start);
    QFETCH(int, cell);
    QFETCH(int, goesTo);

    BoardFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.arrange(start);
    const bool startSolved = start == solved;
    f.command.setEnabled(!startSolved);
    MessageRecorder prompter(MessageResult::Cancel);
    // The panel's own click comes first and always; the empty cell gets none.
    QList<Cells> boardsAtClick;
    QObject::connect(f.board.Tiles[cell], &Panel::clicked, [&] { boardsAtClick << f.cells(); });

    clickCell(f, cell);

    QCOMPARE(boardsAtClick, start[cell] != 0 ? QList<Cells>{start} : QList<Cells>{});
    Cells expected = start;
    if (goesTo >= 0)
        std::swap(expected[cell], expected[goesTo]);
    QCOMPARE(f.cells(), expected);
    for (const TPanel15 *tile : f.board.Tiles) {
        if (!tile->isHidden())
            QCOMPARE(tile->text(), QString::number(tile->TileNumber));
    }
    if (goesTo >= 0) {
        // The tile that moved away leaves its caption and number behind.
        QCOMPARE(f.board.Tiles[cell]->TileNumber, start[cell]);
        QCOMPARE(f.board.Tiles[cell]->text(), QString::number(start[cell]));
    }
    QCOMPARE(f.command.isEnabled(), expected != solved);
    QVERIFY(prompter.texts.isEmpty());
}

void TestMoves::moveBackPromptsAndCancelGoesOn_data()
{
    QTest::addColumn<int>("cell");
    QTest::newRow("tile above the empty corner") << 11;
    QTest::newRow("tile left of the empty corner") << 14;
}

void TestMoves::moveBackPromptsAndCancelGoesOn()
{
    QFETCH(int, cell);
    BoardFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    const std::uint32_t seed = f.board.Random.seed();
    MessageRecorder prompter(MessageResult::Cancel);

    clickCell(f, cell);
    QVERIFY(f.command.isEnabled());
    QVERIFY(prompter.texts.isEmpty());
    clickCell(f, 15);
    QCOMPARE(prompter.texts, QStringList{victoryQuestion});
    QCOMPARE(prompter.kinds, QList<MessageKind>{MessageKind::Confirmation});

    // Cancel: no new game, the board stays solved and the command greyed.
    QCOMPARE(f.cells(), solved);
    QVERIFY(!f.command.isEnabled());
    QCOMPARE(f.board.Random.seed(), seed);
    QCOMPARE(f.window.windowTitle(), ExpectedText::programTitle);

    // Play goes on, and the next move enables the command again.
    clickCell(f, 25 - cell); // the other movable tile
    Cells expected = solved;
    std::swap(expected[25 - cell], expected[15]);
    QCOMPARE(f.cells(), expected);
    QVERIFY(f.command.isEnabled());
    QCOMPARE(prompter.texts.size(), 1);
}

void TestMoves::okStartsNewGame_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<int>("fromCurrent");
    QTest::addColumn<int>("firstPercent"); // 1 / steps * 100, ties to even
    QTest::newRow("8 steps") << 8 << false << 0 << 12;
    QTest::newRow("100 steps drawn") << 100 << true << 0 << 1;
    QTest::newRow("40 steps from the current board") << 40 << false << 1 << 2;
}

void TestMoves::okStartsNewGame()
{
    QFETCH(int, steps);
    QFETCH(bool, drawn);
    QFETCH(int, fromCurrent);
    QFETCH(int, firstPercent);
    Globals::setSettings({steps, fromCurrent, drawn});

    BoardFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // Not the first game of the run: the walk goes on with the generator's sequence.
    f.board.Random = GameRandom(20261216);
    f.record();
    // Everything from the prompt on belongs to the new game.
    MessageRecorder prompter(MessageResult::Ok, [&f] { f.recorder.log.clear(); });

    clickCell(f, 14);
    std::uint32_t seed = f.board.Random.seed();
    clickCell(f, 15);
    QCOMPARE(prompter.texts, QStringList{victoryQuestion});

    // From the solved board, whichever start the settings choose.
    QCOMPARE(f.cells(), referenceWalk(solved, seed, steps));
    QCOMPARE(f.board.Random.seed(), seed);
    QCOMPARE(f.command.isEnabled(), f.cells() != solved);
    QCOMPARE(f.window.windowTitle(), ExpectedText::programTitle);
    const QStringList titles = f.recorder.log.filter(QRegularExpression("^title "));
    QVERIFY(titles.size() >= 2);
    QCOMPARE(titles.first(), "title " + ExpectedText::progressCaption(firstPercent));
    QCOMPARE(titles.at(titles.size() - 2), "title " + ExpectedText::progressCaption(100));
    // A drawn walk hides the tile that moves out at every step.
    const qsizetype hides = f.recorder.log.filter(QRegularExpression("^hide ")).size();
    if (drawn)
        QCOMPARE(hides, steps);
    else
        QVERIFY(hides <= 1);
}

void TestMoves::accessiblePress()
{
    BoardFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    MessageRecorder prompter(MessageResult::Cancel);

    QAccessibleInterface *tile = QAccessible::queryAccessibleInterface(f.board.Tiles[14]);
    QVERIFY(tile);
    QCOMPARE(tile->role(), QAccessible::Button);
    QCOMPARE(tile->text(QAccessible::Name), QStringLiteral("15"));
    QVERIFY(!tile->state().focusable);
    QAccessibleActionInterface *action = tile->actionInterface();
    QVERIFY(action);
    QCOMPARE(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});

    action->doAction(QAccessibleActionInterface::pressAction());
    Cells expected = solved;
    std::swap(expected[14], expected[15]);
    QTRY_COMPARE(f.cells(), expected);
    QVERIFY(f.command.isEnabled());

    // The tile left its cell: that cell is the empty one now, and cell 15 holds it.
    QVERIFY(tile->state().invisible);
    QCOMPARE(tile->text(QAccessible::Name), QString());
    QVERIFY(action->actionNames().isEmpty());
    QAccessibleInterface *moved = QAccessible::queryAccessibleInterface(f.board.Tiles[15]);
    QCOMPARE(moved->text(QAccessible::Name), QStringLiteral("15"));
    QVERIFY(!moved->state().invisible);

    // Pressing it back solves the board and brings up the prompt.
    moved->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(prompter.texts, QStringList{victoryQuestion});
    QCOMPARE(f.cells(), solved);
    QVERIFY(!f.command.isEnabled());
}

QTEST_MAIN(TestMoves)
#include "tst_moves.moc"
