// The settings record's bytes: field order, byte order, the flag, short and long input.
#include "settings/settingsrecord.h"
#include "tests/common/settingsrecordtext.h"

#include <QTest>

namespace {

QByteArray hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace

// The rows pin a record of nine bytes: two signed 32-bit fields, lowest byte first, then one flag
// byte. Decoding is tested alone, encoding together with the way back.
class TestSettingsRecord : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void decodeShort_data();
    void decodeShort();
    void encode_data();
    void encode();
};

void TestSettingsRecord::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<SettingsRecord>("expected");

    QTest::newRow("100, 1, 1") << hex("640000000100000001") << SettingsRecord{100, 1, true};
    // Eight different bytes, so a swapped or dropped one shows: 04 03 02 01 must read as
    // 0x01020304.
    QTest::newRow("little-endian, every byte counts")
        << hex("0403020188776655"
               "00")
        << SettingsRecord{0x01020304, 0x55667788, false};
    // 00 00 00 80 is 0x80000000, which is INT32_MIN only if the field is read as signed.
    QTest::newRow("negative fields") << hex("ffffffff00000080"
                                            "00")
                                     << SettingsRecord{-1, INT32_MIN, false};
    QTest::newRow("any non-zero flag is true")
        << hex("080000000000000080") << SettingsRecord{8, 0, true};
    // 00 00 04 00 is 0x00040000, or 262144. Surplus bytes do not make the record invalid.
    QTest::newRow("bytes after the ninth ignored") << hex("00000400"
                                                          "07000000"
                                                          "00"
                                                          "ffffffff")
                                                   << SettingsRecord{262144, 7, false};
}

void TestSettingsRecord::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(SettingsRecord, expected);
    QCOMPARE(decodeSettingsRecord(bytes), std::optional<SettingsRecord>(expected));
}

// Under nine bytes there is no record at all, even where the first field is complete: e8 03 00 00
// alone would be 1000.
void TestSettingsRecord::decodeShort_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("4 bytes holding 1000") << hex("e8030000");
    QTest::newRow("8 bytes") << hex("6400000001000000");
}

void TestSettingsRecord::decodeShort()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!decodeSettingsRecord(bytes).has_value());
}

void TestSettingsRecord::encode_data()
{
    QTest::addColumn<SettingsRecord>("record");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("100, 1, true") << SettingsRecord{100, 1, true} << hex("640000000100000001");
    QTest::newRow("little-endian") << SettingsRecord{0x01020304, 0x55667788, false}
                                   << hex("0403020188776655"
                                          "00");
    QTest::newRow("negative") << SettingsRecord{-2, INT32_MIN, false}
                              << hex("feffffff00000080"
                                     "00");
}

void TestSettingsRecord::encode()
{
    QFETCH(SettingsRecord, record);
    QFETCH(QByteArray, bytes);
    QCOMPARE(encodeSettingsRecord(record), bytes);
    // The way back holds for encoded bytes, whose true flag is 01. Decoding also takes other
    // non-zero flags, such as 80, and those would not come out of encoding unchanged.
    QCOMPARE(decodeSettingsRecord(bytes), std::optional<SettingsRecord>(record));
}

QTEST_APPLESS_MAIN(TestSettingsRecord)
#include "tst_settingsrecord.moc"
