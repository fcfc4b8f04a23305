// The settings file: what start-up makes of it, saving, and saves that cannot succeed.
#include "settings/globals.h"
#include "settings/settingsrecord.h"
#include "settings/settingsstore.h"
#include "settingsfiles.h"
#include "tests/common/messagerecorder.h"
#include "tests/common/settingsrecordtext.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The whole message is compared, so its wording and both limits must match what CheckIterations()
// reports.
const QString RangeError =
    QStringLiteral("Значение количества итераций должно быть целым числом от 8 до 262144");

} // namespace

// Every test works on a fresh temporary folder and on the process-wide values in Globals. Files
// are written and read back as raw bytes, so the format on disk is checked apart from the loading
// code, and a MessageRecorder shows which messages came up.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void load_data();
    void load();
    void saveAndLoad();
    void saveReplacesALongerFile();
    void saveIntoMissingFolder();
    void checkIterations_data();
    void checkIterations();

private:
    // Held by pointer so that init() can put a new folder in its place; the old one is deleted
    // with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_fileName; // "Tilvex.ini" in m_dir, absent at first
};

// Runs once, ahead of the first init(). The check has to stand here, since init() sets the same
// values itself and would hide a wrong start.
void TestSettingsStore::initTestCase()
{
    // The values before loading: nothing here has loaded or set one yet.
    QCOMPARE(Globals::settings(), (SettingsRecord{7, 0, false}));
    QVERIFY(Globals::SettingsFileName.isEmpty());
}

// Runs before each data row too. Globals outlive a test, so values left by one row would otherwise
// reach the next. The count 7 lies just below the range, so a load that sets nothing is noticed.
void TestSettingsStore::init()
{
    Globals::setSettings({7, 0, false});
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_fileName = m_dir->filePath(QStringLiteral("Tilvex.ini"));
}

// Three outcomes are told apart. A file that cannot be read gives 32, 0, false; one shorter than
// nine bytes gives 8, 0, false; a full record with a count out of range loses only the count,
// which becomes 32.
void TestSettingsStore::load_data()
{
    QTest::addColumn<QString>("place"); // "file", "none" or "folder"
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<SettingsRecord>("settings");

    const auto hex = [](const char *text) { return QByteArray::fromHex(text); };
    QTest::newRow("no file") << "none" << QByteArray() << SettingsRecord{32, 0, false};
    QTest::newRow("100, 1, 1") << "file" << hex("640000000100000001")
                               << SettingsRecord{100, 1, true};
    QTest::newRow("5 steps") << "file" << hex("050000000000000000") << SettingsRecord{32, 0, false};
    QTest::newRow("empty") << "file" << QByteArray() << SettingsRecord{8, 0, false};
    QTest::newRow("4 bytes holding 1000")
        << "file" << hex("e8030000") << SettingsRecord{8, 0, false};
    // The first field would be a valid 100, but a short record is not used in part.
    QTest::newRow("8 bytes") << "file" << hex("6400000001000000") << SettingsRecord{8, 0, false};
    // 01 00 04 00 is 0x00040001, or 262145, one above the limit. The other two fields are kept.
    QTest::newRow("262145 steps") << "file" << hex("010004000100000001")
                                  << SettingsRecord{32, 1, true};
    QTest::newRow("-1 steps") << "file" << hex("ffffffff0000000000")
                              << SettingsRecord{32, 0, false};
    QTest::newRow("8 steps") << "file" << hex("080000000000000000") << SettingsRecord{8, 0, false};
    QTest::newRow("262144 steps") << "file" << hex("000004000000000000")
                                  << SettingsRecord{262144, 0, false};
    QTest::newRow("any non-zero flag")
        << "file" << hex("6400000005000000ff") << SettingsRecord{100, 5, true};
    QTest::newRow("longer than 9 bytes") << "file"
                                         << hex("6400000001000000"
                                                "00"
                                                "ffffffffff")
                                         << SettingsRecord{100, 1, false};
    // The name exists but cannot be read as a file, so the result is that of a missing file.
    QTest::newRow("folder in its place")
        << "folder" << QByteArray() << SettingsRecord{32, 0, false};
}

void TestSettingsStore::load()
{
    QFETCH(QString, place);
    QFETCH(QByteArray, bytes);
    const QString &fileName = m_fileName;
    if (place == "file")
        QVERIFY(WriteAll(fileName, bytes));
    else if (place == "folder")
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Tilvex.ini")));

    MessageRecorder messages;
    LoadSettings(NativePath::fromString(fileName));

    QFETCH(SettingsRecord, settings);
    QCOMPARE(Globals::settings(), settings);
    // The name is kept even when nothing could be loaded, so that a later save knows where to go.
    QCOMPARE(Globals::SettingsFileName, QDir::toNativeSeparators(fileName));
    QVERIFY(messages.texts.isEmpty());
    if (place == "file")
        QCOMPARE(ReadAll(fileName), bytes); // never rewritten at start-up
}

void TestSettingsStore::saveAndLoad()
{
    const QString &fileName = m_fileName;
    SetSettingsFile(NativePath::fromString(fileName));
    Globals::setSettings({262144, 1, true});
    MessageRecorder messages;

    QVERIFY(SaveSettings(true));
    QCOMPARE(ReadAll(fileName), QByteArray::fromHex("000004000100000001"));

    // Without this the load could do nothing and the comparison below would still pass.
    Globals::setSettings({7, 0, false});
    LoadSettings(NativePath::fromString(fileName));
    QCOMPARE(Globals::settings(), (SettingsRecord{262144, 1, true}));
    QVERIFY(messages.texts.isEmpty());
}

void TestSettingsStore::saveReplacesALongerFile()
{
    const QString &fileName = m_fileName;
    // The old file has 64 bytes and the new record nine; overwriting in place without shortening
    // would leave 55 old bytes behind.
    QVERIFY(WriteAll(fileName, QByteArray(64, '\xff')));
    SetSettingsFile(NativePath::fromString(fileName));
    Globals::setSettings({8, 0, false});

    QVERIFY(SaveSettings(false));
    QCOMPARE(ReadAll(fileName), QByteArray::fromHex("080000000000000000"));
    // Nothing left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Tilvex.ini")});
}

// A failed save reports the error, does not create the missing folder, and leaves the values in
// memory as they were set.
void TestSettingsStore::saveIntoMissingFolder()
{
    const QString fileName = m_dir->filePath(QStringLiteral("missing/Tilvex.ini"));
    SetSettingsFile(NativePath::fromString(fileName));
    Globals::setSettings({100, 1, true});

    MessageRecorder messages;
    QVERIFY(!SaveSettings(true));
    QCOMPARE(messages.texts, QStringList{SaveError(fileName)});
    QCOMPARE(messages.kinds, QList<MessageKind>{MessageKind::Error});
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("missing"))));
    QCOMPARE(Globals::settings(), (SettingsRecord{100, 1, true}));
}

void TestSettingsStore::checkIterations_data()
{
    QTest::addColumn<int>("iterationCount");
    QTest::addColumn<bool>("inRange");
    QTest::newRow("7") << 7 << false;
    QTest::newRow("8") << 8 << true;
    QTest::newRow("262144") << 262144 << true;
    QTest::newRow("262145") << 262145 << false;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("int32 min") << INT32_MIN << false;
}

void TestSettingsStore::checkIterations()
{
    QFETCH(int, iterationCount);
    QFETCH(bool, inRange);
    for (const bool showError : {false, true}) {
        // Set anew in each pass: a failed check replaces the count with 32, which the second pass
        // would then find in range.
        Globals::IterationCount = iterationCount;
        MessageRecorder messages;
        QCOMPARE(CheckIterations(showError), inRange);
        QCOMPARE(Globals::IterationCount, inRange ? iterationCount : 32);
        // A message needs both a count out of range and showError; the replacement by 32 happens
        // with or without it.
        QCOMPARE(messages.texts, showError && !inRange ? QStringList{RangeError} : QStringList());
        if (!messages.kinds.isEmpty())
            QCOMPARE(messages.kinds.first(), MessageKind::Error);
    }
}

QTEST_GUILESS_MAIN(TestSettingsStore)

#include "tst_settingsstore.moc"
