// A short session of the whole program, small enough to run under valgrind:
// start, a long new game, a few moves, exit.
#include "game/tpanel15.h"
#include "platform/messagedialog.h"
#include "settings/globals.h"
#include "ui/tform1.h"

#include <QTest>

class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void session();
};

void TestSession::session()
{
    // A move that happens to solve the board asks whether to play again.
    const MessageDialogHook previous =
        SetMessageDialogHook([](const QString &, MessageKind) { return MessageResult::Cancel; });

    Globals::IterationCount = 262144;
    Globals::GenerateFromCurrent = 0;
    Globals::ShowShuffling = false;

    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    Board &board = form.board();

    form.N2->trigger();
    QCOMPARE(form.windowTitle(), QStringLiteral("Тилвекс"));

    // Back and forth along a row, so every click is next to the empty cell.
    for (int move = 0; move < 6; ++move) {
        const int empty = board.HiddenCell();
        const int neighbour =
            (empty % 4 == 0 || (move % 2 == 1 && empty % 4 != 3)) ? empty + 1 : empty - 1;
        TPanel15 *tile = board.Tiles[neighbour];
        const std::int32_t number = tile->TileNumber;
        QTest::mouseClick(tile, Qt::LeftButton);
        QCOMPARE(board.HiddenCell(), neighbour);
        QCOMPARE(board.Tiles[empty]->TileNumber, number);
    }

    QVERIFY(form.close());
    SetMessageDialogHook(previous);
}

QTEST_MAIN(TestSession)
#include "tst_session.moc"
