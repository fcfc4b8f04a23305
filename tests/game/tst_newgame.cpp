// New games: the exact walk, the progress caption, and what is drawn while it runs.
#include "boardfixture.h"
#include "game/newgame.h"
#include "settings/globals.h"
#include "tests/common/expectedtexts.h"
#include "tests/common/extendedpercent.h"

#include <QCursor>
#include <QTest>

#include <algorithm>
#include <array>

namespace {

struct KnownGame
{
    QList<int> moves;
    Cells board;
};

// The first two games after start-up with 32 steps from the winning arrangement.
const KnownGame knownGames[2] = {
    {{11, 7,  6,  2,  6, 5,  9, 5,  9, 13, 9,  13, 9, 10, 6,  10,
      11, 15, 14, 10, 9, 10, 9, 13, 9, 13, 12, 8,  9, 13, 12, 8},
     {1, 2, 3, 4, 5, 10, 6, 7, 0, 13, 11, 12, 14, 9, 8, 15}},
    {{14, 10, 11, 10, 14, 15, 14, 10, 6, 2, 1, 5, 4, 0, 1, 0,
      1,  2,  1,  5,  4,  8,  9,  8,  9, 5, 4, 0, 4, 5, 9, 10},
     {6, 5, 2, 4, 9, 1, 3, 8, 10, 7, 0, 12, 13, 14, 11, 15}},
};

// What a drawn walk showed, read off its log: the cell each step's tile moved
// from, and the caption painted where it arrived.
struct DrawnWalk
{
    QList<int> moves;
    QStringList captions;
};

// Each step hides the tile that moves out, then shows the cell it moves into
// and paints it at once, the vacated cell's background with it. Reading stops
// at the first entry that breaks the pattern: the final settling of
// visibility after the walk.
DrawnWalk drawnWalk(const QStringList &log)
{
    // The walk begins with the first progress caption.
    const QStringList walk = log.mid(log.indexOf(QRegularExpression("title .*")));
    const QStringList steps = walk.filter(QRegularExpression("^(hide|show|paint) "));
    qsizetype i = 0;
    DrawnWalk drawn;
    while (i + 3 < steps.size() && steps[i].startsWith("hide ")) {
        const QString from = steps[i].section(' ', 1);
        const QString to = steps[i + 1].section(' ', 1);
        const QStringList paints{steps[i + 2], steps[i + 3]};
        const QStringList tilePaint = paints.filter(QRegularExpression("^paint " + to + ' '));
        const bool shown =
            steps[i + 1] == "show " + to && paints.contains("paint form") && tilePaint.size() == 1;
        const bool chained = drawn.moves.isEmpty() || to.toInt() == drawn.moves.last();
        if (!shown || !chained)
            break;
        drawn.moves.append(from.toInt());
        drawn.captions.append(tilePaint.first().section(' ', 2));
        i += 4;
    }
    return drawn;
}

} // namespace

class TestNewGame : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstGames_data();
    void firstGames();
    void captionFollowsEachStep();
    void hiddenStepsTouchNoTile();
    void drawnWalkLeavesNoRepaintBacklog();
    void drawnWalkAsksNothingOfThePointer_data();
    void drawnWalkAsksNothingOfThePointer();
    void walkFromCurrentBoard();
    void shuffleEndingSolvedDisablesCommand();
};

void TestNewGame::init()
{
    Globals::setSettings({32, 0, false});
}

void TestNewGame::firstGames_data()
{
    QTest::addColumn<bool>("showShuffling");
    QTest::newRow("steps not drawn") << false;
    QTest::newRow("steps drawn") << true;
}

void TestNewGame::firstGames()
{
    QFETCH(bool, showShuffling);
    Globals::setSettings({32, 0, showShuffling});
    BoardFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.record();

    for (const KnownGame &game : knownGames) {
        f.recorder.log.clear();
        NewGame(f.board);
        QCOMPARE(f.cells(), game.board);
        QCOMPARE(f.window.windowTitle(), ExpectedText::programTitle);
        QVERIFY(f.command.isEnabled());
        if (showShuffling) {
            // Each drawn step shows the number that moved where it arrived.
            const DrawnWalk drawn = drawnWalk(f.recorder.log);
            QCOMPARE(drawn.moves, game.moves);
            QCOMPARE(drawn.captions, movedNumbers(solved, game.moves));
        }
    }

    // A third game goes on with the same sequence.
    std::uint32_t seed = f.board.Random.seed();
    QList<int> moves;
    const Cells expected = referenceWalk(solved, seed, 32, &moves);
    f.recorder.log.clear();
    NewGame(f.board);
    QCOMPARE(f.cells(), expected);
    QCOMPARE(f.board.Random.seed(), seed);
    if (showShuffling) {
        const DrawnWalk drawn = drawnWalk(f.recorder.log);
        QCOMPARE(drawn.moves, moves);
        QCOMPARE(drawn.captions, movedNumbers(solved, moves));
    }
}

void TestNewGame::captionFollowsEachStep()
{
    if (!haveExtendedLongDouble())
        QSKIP("the expected captions need long double in the 80-bit extended format");
    // The model against values known for 200 steps.
    QCOMPARE(extendedPercent(59, 200), 29);
    QCOMPARE(extendedPercent(109, 200), 54);

    // 200 steps: the percentage sometimes stays, sometimes jumps by one.
    Globals::setSettings({200, 0, true});
    BoardFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.record();
    NewGame(f.board);

    QString title;
    int step = 0;
    for (const QString &entry : f.recorder.log) {
        if (entry.startsWith("title ")) {
            title = entry.mid(6);
        } else if (entry.startsWith("hide ") && step < 200) {
            ++step;
            QCOMPARE(title, ExpectedText::progressCaption(extendedPercent(step, 200)));
        }
    }
    QCOMPARE(step, 200);
    QCOMPARE(title, ExpectedText::programTitle);

    // Each text is set once, and only when it changes.
    const QStringList titles = f.recorder.log.filter(QRegularExpression("^title "));
    QStringList distinct;
    for (int k = 1; k <= 200; ++k) {
        const QString text = "title " + ExpectedText::progressCaption(extendedPercent(k, 200));
        if (distinct.isEmpty() || distinct.last() != text)
            distinct << text;
    }
    distinct << "title " + ExpectedText::programTitle;
    QCOMPARE(titles, distinct);
}

void TestNewGame::hiddenStepsTouchNoTile()
{
    Globals::setSettings({1000, 0, false});
    BoardFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.record();
    NewGame(f.board);

    const QStringList &log = f.recorder.log;
    const auto firstTitle = log.indexOf(QRegularExpression("title .*"));
    QVERIFY(firstTitle > 0);
    // The window is repainted at once before the walk, then nothing is drawn.
    QVERIFY(log.mid(0, firstTitle).contains("paint form"));
    QCOMPARE(log.mid(firstTitle).filter("paint ").size(), 0);
    // Visibility changes once, when the final empty cell is settled.
    const Cells cells = f.cells();
    const auto empty = std::find(cells.begin(), cells.end(), 0) - cells.begin();
    QStringList expectedVisibility;
    if (empty != 15)
        expectedVisibility << "show 15"
                           << "hide " + QString::number(empty);
    const QStringList visibility = log.filter(QRegularExpression("^(show|hide) "));
    QCOMPARE(QSet<QString>(visibility.begin(), visibility.end()),
             QSet<QString>(expectedVisibility.begin(), expectedVisibility.end()));
    QCOMPARE(visibility.size(), expectedVisibility.size());
}

void TestNewGame::drawnWalkLeavesNoRepaintBacklog()
{
    // Each step's tile is painted at once; a deferred repaint queued per step
    // on top would pile up unmerged while the walk holds the event loop, and
    // make long drawn walks quadratic.
    Globals::setSettings({500, 0, true});
    BoardFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    NewGame(f.board);

    TileEventCounter deferred(f.board, QEvent::UpdateLater);
    QCoreApplication::sendPostedEvents();
    QVERIFY2(deferred.count <= 16, qPrintable(QString::number(deferred.count)));
}

void TestNewGame::drawnWalkAsksNothingOfThePointer_data()
{
    QTest::addColumn<bool>("grabbedBefore");
    QTest::newRow("no grab before") << false;
    QTest::newRow("a grab held before") << true;
}

void TestNewGame::drawnWalkAsksNothingOfThePointer()
{
    // A tile shown under the resting pointer would have Qt ask the display
    // server where the pointer is and send enter and leave events: a round
    // trip per drawn step on X11, while no pointer event is handled anyway.
    QFETCH(bool, grabbedBefore);
    Globals::ShowShuffling = true;
    BoardFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QWidget other;
    if (grabbedBefore)
        other.grabMouse();
    // The empty corner, which the first step fills.
    QCursor::setPos(f.window.mapToGlobal(f.board.Tiles[15]->geometry().center()));
    QCoreApplication::processEvents();

    TileEventCounter entered(f.board, QEvent::Enter);
    TileEventCounter left(f.board, QEvent::Leave);
    NewGame(f.board);
    QCOMPARE(f.cells(), knownGames[0].board);
    QCOMPARE(entered.count + left.count, 0);
    // Whatever held the mouse before holds it after; nothing else does.
    QCOMPARE(QWidget::mouseGrabber(), grabbedBefore ? &other : nullptr);
    if (grabbedBefore)
        other.releaseMouse();
}

void TestNewGame::walkFromCurrentBoard()
{
    Globals::setSettings({40, 7, false}); // any non-zero start flag
    BoardFixture f;
    const Cells start{6, 5, 2, 4, 9, 0, 3, 8, 10, 7, 1, 12, 13, 14, 11, 15};
    f.arrange(start);
    f.board.Random = GameRandom(12345);

    std::uint32_t seed = 12345;
    const Cells expected = referenceWalk(start, seed, 40);
    NewGame(f.board);
    QCOMPARE(f.cells(), expected);
    QCOMPARE(f.board.Random.seed(), seed);
}

void TestNewGame::shuffleEndingSolvedDisablesCommand()
{
    Globals::setSettings({8, 0, false});
    // A seed whose 8-step walk returns to the winning arrangement.
    std::uint32_t seed = 0;
    for (;; ++seed) {
        std::uint32_t probe = seed;
        if (referenceWalk(solved, probe, 8) == solved)
            break;
    }
    BoardFixture f;
    f.command.setEnabled(true);
    f.board.Random = GameRandom(seed);
    NewGame(f.board);
    QCOMPARE(f.cells(), solved);
    QVERIFY(!f.command.isEnabled());
}

QTEST_MAIN(TestNewGame)
#include "tst_newgame.moc"
