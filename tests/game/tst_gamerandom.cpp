// The generator's known sequence and the walk's choice of neighbour.
#include "game/gamerandom.h"
#include "game/walk.h"

#include <QTest>

class TestGameRandom : public QObject
{
    Q_OBJECT

private slots:
    void firstOutputs_data();
    void firstOutputs();
    void walkCandidates_data();
    void walkCandidates();
};

void TestGameRandom::firstOutputs_data()
{
    QTest::addColumn<quint32>("seedBefore");
    QTest::addColumn<int>("n");
    QTest::addColumn<quint32>("seedAfter");
    QTest::addColumn<int>("value");

    // The first calls of a fresh generator, each row from the seed the one
    // before left; the third wraps modulo 2^32 and the last two use the full
    // 64-bit product.
    QTest::newRow("1st call returns 0 whatever n") << 0u << 4 << 1u << 0;
    QTest::newRow("2nd call") << 1u << 4 << 134775814u << 0;
    QTest::newRow("3rd call wraps the seed") << 134775814u << 4 << 3698175007u << 3;
    QTest::newRow("4th call") << 3698175007u << 3 << 870078620u << 0;
    QTest::newRow("5th call") << 870078620u << 2 << 1172187917u << 0;
    QTest::newRow("6th call, n = 262144") << 1172187917u << 262144 << 2884733762u << 176070;
    QTest::newRow("7th call, n = 2^31 - 1")
        << 2884733762u << 2147483647 << 1368768587u << 684384293;
}

void TestGameRandom::firstOutputs()
{
    QFETCH(quint32, seedBefore);
    QFETCH(int, n);
    QFETCH(quint32, seedAfter);
    QFETCH(int, value);
    GameRandom random(seedBefore);
    QCOMPARE(random.RandomBelow(n), value);
    QCOMPARE(random.seed(), seedAfter);
}

void TestGameRandom::walkCandidates_data()
{
    QTest::addColumn<int>("emptyCell");
    QTest::addColumn<QList<int>>("candidates");

    QTest::newRow("top-left corner") << 0 << QList<int>{4, 1};
    QTest::newRow("bottom-right corner") << 15 << QList<int>{11, 14};
    QTest::newRow("top edge") << 2 << QList<int>{6, 1, 3};
    QTest::newRow("left edge") << 8 << QList<int>{4, 12, 9};
    QTest::newRow("right edge") << 7 << QList<int>{3, 11, 6};
    QTest::newRow("bottom edge") << 13 << QList<int>{9, 12, 14};
    QTest::newRow("middle") << 5 << QList<int>{1, 9, 4, 6};
}

void TestGameRandom::walkCandidates()
{
    QFETCH(int, emptyCell);
    QFETCH(QList<int>, candidates);

    // A seed whose next draw lands on index i of `count` candidates, found by
    // asking a copy: the walk must pick candidates[i] for each i.
    const auto count = static_cast<int>(candidates.size());
    for (int want = 0; want < count; ++want) {
        GameRandom random;
        for (;;) {
            GameRandom probe = random;
            if (probe.RandomBelow(count) == want)
                break;
            random.RandomBelow(count);
        }
        const GameRandom before = random;
        QCOMPARE(walkStep(emptyCell, random), candidates[want]);
        GameRandom once = before;
        once.RandomBelow(count);
        QCOMPARE(random.seed(), once.seed()); // exactly one draw per step
    }
}

QTEST_APPLESS_MAIN(TestGameRandom)
#include "tst_gamerandom.moc"
