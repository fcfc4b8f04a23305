// The progress percentage against known values and against the x87 unit itself.
#include "game/progress.h"
#include "tests/common/extendedpercent.h"

#include <QRandomGenerator>
#include <QTest>

// Pins progressPercent() in three ways: against single known values, against complete games of 8
// and 32 steps, and against extendedPercent(), which needs an 80-bit long double.
// nextProgressChange() is then compared with a plain scan built on progressPercent() itself, so
// that test shows only that the two agree. Each _data() function fills the rows that the test of
// the same name fetches by column name.
class TestProgress : public QObject
{
    Q_OBJECT

private slots:
    void knownValues_data();
    void knownValues();
    void wholeGame_data();
    void wholeGame();
    void agreesWithExtendedHardware_data();
    void agreesWithExtendedHardware();
    void nextChangeMatchesScan();
};

void TestProgress::knownValues_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("percent");

    // Exactly 57.5 percent, which ties to the even 58. 0.575 has no exact binary form, so the
    // precision of the quotient decides the side.
    QTest::newRow("N 40, k 23: double would give 57") << 23 << 40 << 58;
    // Exact arithmetic would give 29.5 and tie to the even 30; 29 is expected because the rounded
    // quotient falls short of the tie.
    QTest::newRow("N 200, k 59: just below 29.5") << 59 << 200 << 29;
    QTest::newRow("N 200, k 109") << 109 << 200 << 54;
    QTest::newRow("N 32, k 4: 12.5 ties to even") << 4 << 32 << 12;
    QTest::newRow("N 8, k 3: 37.5 ties to even") << 3 << 8 << 38;
    QTest::newRow("k 0") << 0 << 262144 << 0;
    QTest::newRow("first of the longest game") << 1 << 262144 << 0;
    QTest::newRow("last of the longest game") << 262144 << 262144 << 100;
    QTest::newRow("one step") << 1 << 1 << 100;
    // k * 100 does not fit in 32 bits here, so multiplying in int would fail this row.
    QTest::newRow("largest 32-bit count") << 2147483646 << 2147483647 << 100;
}

void TestProgress::knownValues()
{
    QFETCH(int, k);
    QFETCH(int, n);
    QFETCH(int, percent);
    QCOMPARE(progressPercent(k, n), percent);
}

void TestProgress::wholeGame_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QList<int>>("percents");

    // Eighths are exact in binary, so the halves are true ties: 12.5 gives 12, 37.5 gives 38, 62.5
    // gives 62 and 87.5 gives 88.
    QTest::newRow("8 steps") << 8 << QList<int>{12, 25, 38, 50, 62, 75, 88, 100};
    QTest::newRow("32 steps") << 32 << QList<int>{3,  6,  9,  12, 16, 19, 22, 25, 28, 31, 34,
                                                  38, 41, 44, 47, 50, 53, 56, 59, 62, 66, 69,
                                                  72, 75, 78, 81, 84, 88, 91, 94, 97, 100};
}

void TestProgress::wholeGame()
{
    QFETCH(int, n);
    QFETCH(QList<int>, percents);
    QList<int> actual;
    for (int k = 1; k <= n; ++k)
        actual.append(progressPercent(k, n));
    QCOMPARE(actual, percents);
}

void TestProgress::agreesWithExtendedHardware_data()
{
    QTest::addColumn<int>("firstN");
    QTest::addColumn<int>("lastN");
    QTest::addColumn<int>("strideN");
    QTest::addColumn<bool>("everyK");

    QTest::newRow("every k of every N up to 3000") << 1 << 3000 << 1 << true;
    QTest::newRow("N up to 262144, k near each half percent") << 3001 << 262144 << 61 << false;
    QTest::newRow("the largest step counts") << 262100 << 262144 << 1 << false;
}

void TestProgress::agreesWithExtendedHardware()
{
    if (!haveExtendedLongDouble())
        QSKIP("long double is not the 80-bit extended format here");
    QFETCH(int, firstN);
    QFETCH(int, lastN);
    QFETCH(int, strideN);
    QFETCH(bool, everyK);

    QRandomGenerator random(20261216);
    // Returns a verdict instead of using QVERIFY itself, since that macro returns without a value
    // and would not fit a lambda returning bool. A k outside 0..n counts as passed, so callers can
    // probe around a centre without clipping.
    auto check = [](int k, int n) {
        if (k < 0 || k > n)
            return true;
        const int expected = extendedPercent(k, n);
        if (progressPercent(k, n) == expected)
            return true;
        qWarning("N %d, k %d: got %d, the x87 unit gives %d", n, k, progressPercent(k, n),
                 expected);
        return false;
    };
    for (int n = firstN; n <= lastN; n += strideN) {
        if (everyK) {
            for (int k = 0; k <= n; ++k)
                QVERIFY(check(k, n));
            continue;
        }
        // Rounding can only go wrong where k / n * 100 is close to p + 0.5.
        for (int p = 0; p < 100; ++p) {
            // The k nearest to p + 0.5 percent of n, rounded down: for n = 3001 and p = 29 it is
            // 59 * 3001 / 200 = 885, so 883 to 887 are tried.
            const auto centre = static_cast<int>((2 * p + 1) * static_cast<qint64>(n) / 200);
            for (int k = centre - 2; k <= centre + 2; ++k)
                QVERIFY(check(k, n));
        }
        // The upper bound of bounded() is exclusive, so n + 1 lets k = n occur.
        for (int i = 0; i < 20; ++i)
            QVERIFY(check(random.bounded(n + 1), n));
    }
}

void TestProgress::nextChangeMatchesScan()
{
    for (int n : {1, 2, 7, 8, 32, 40, 99, 100, 101, 200, 333, 1000, 4099}) {
        for (int k = 0; k <= n; ++k) {
            int scan = k + 1;
            // The bound is tested first, so progressPercent() is not asked about a step past n. At
            // k = n the scan stays at n + 1, the expected answer when no change is left: 9 for n =
            // 8, k = 8.
            while (scan <= n && progressPercent(scan, n) == progressPercent(k, n))
                ++scan;
            QCOMPARE(nextProgressChange(k, n), scan);
        }
    }
}

QTEST_APPLESS_MAIN(TestProgress)
#include "tst_progress.moc"
