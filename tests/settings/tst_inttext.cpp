// The step field's text to an integer: spaces, signs, "$" hexadecimal, range and parse errors.
#include "settings/inttext.h"

#include <QTest>

// Runs parseInteger over a table: each row holds a text, whether it must parse and the number
// expected, and Qt Test calls the check once per row. Accepted texts come first, refused ones
// after them.
class TestIntText : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

void TestIntText::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");

    QTest::newRow("digits") << "262144" << true << 262144;
    QTest::newRow("leading zeros") << "0008" << true << 8;
    QTest::newRow("many leading zeros") << "000000000000000000032" << true << 32;
    QTest::newRow("leading spaces") << "   100" << true << 100;
    QTest::newRow("plus") << "+8" << true << 8;
    QTest::newRow("minus") << "-1" << true << -1;
    QTest::newRow("spaces then sign") << "  -42" << true << -42;
    QTest::newRow("int32 max") << "2147483647" << true << INT32_MAX;
    // Its magnitude, 2147483648, is one more than int32 can hold, so it cannot be read as a
    // positive int32 and then negated.
    QTest::newRow("int32 min") << "-2147483648" << true << INT32_MIN;
    QTest::newRow("hex") << "$40000" << true << 262144;
    QTest::newRow("hex lower case") << "$ff" << true << 255;
    QTest::newRow("hex after spaces") << "  $8" << true << 8;
    // Hexadecimal gives the 32-bit pattern, not a magnitude: 4294967295 is past INT32_MAX, yet the
    // row wants -1.
    QTest::newRow("hex eight digits, negative pattern") << "$FFFFFFFF" << true << -1;
    QTest::newRow("hex sign bit") << "$80000000" << true << INT32_MIN;
    QTest::newRow("hex leading zeros do not count") << "$000000000040000" << true << 262144;

    // In the refused rows the 0 is only a filler; parse does not compare it.
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("spaces only") << "   " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("two signs") << "--8" << false << 0;
    QTest::newRow("dollar only") << "$" << false << 0;
    // Spaces are skipped in front only.
    QTest::newRow("trailing space") << "100 " << false << 0;
    QTest::newRow("space after sign") << "- 8" << false << 0;
    QTest::newRow("tab before digits") << "\t8" << false << 0;
    QTest::newRow("letter") << "12a" << false << 0;
    QTest::newRow("hex digit without dollar") << "1F" << false << 0;
    QTest::newRow("one over int32 max") << "2147483648" << false << 0;
    QTest::newRow("one under int32 min") << "-2147483649" << false << 0;
    QTest::newRow("far beyond int64") << "99999999999999999999999" << false << 0;
    QTest::newRow("sign before dollar") << "-$10" << false << 0;
    QTest::newRow("plus before dollar") << "+$10" << false << 0;
    // This is 2 to the 32nd; cut to 32 bits it would pass as 0.
    QTest::newRow("nine significant hex digits") << "$100000000" << false << 0;
    QTest::newRow("hex with a bad digit") << "$1G" << false << 0;
    // Unicode counts these as digits, so a test such as QChar::isDigit would let them in; only
    // ASCII digits may pass.
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("١٢") << false << 0;
    QTest::newRow("fullwidth digits") << QStringLiteral("１６") << false << 0;
    QTest::newRow("no-break space") << QStringLiteral("\u00a016") << false << 0;
}

void TestIntText::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    const std::optional<std::int32_t> parsed = parseInteger(text);
    // A mismatch returns from the function here, so the value below is read only when there is
    // one.
    QCOMPARE(parsed.has_value(), ok);
    if (ok)
        QCOMPARE(*parsed, value);
}

QTEST_APPLESS_MAIN(TestIntText)
#include "tst_inttext.moc"
