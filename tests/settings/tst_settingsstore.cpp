// The settings file: what start-up makes of it, saving, and failed saves that must keep the old
// file.
#include "settings/globals.h"
#include "settings/settingsrecord.h"
#include "settings/settingsstore.h"
#include "settingsfiles.h"
#include "tests/common/messagerecorder.h"
#include "tests/common/settingsrecordtext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <grp.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString RangeError =
    QStringLiteral("Значение количества итераций должно быть целым числом от 8 до 262144");

// The test program run again as a child: saves 262144, 0, false to the given
// file and prints, for each error dialog, its text and the file's bytes in hex
// at that moment, as "text|hex". Exit code 0: SaveSettings returned false.
constexpr char SaveChildOption[] = "--save-child";

int RunSaveChild(const QString &fileName)
{
    Globals::setSettings({262144, 0, false});
    Globals::SettingsFileName = fileName;
    QStringList dialogs;
    const MessageDialogHook previous = SetMessageDialogHook([&](const QString &text, MessageKind) {
        dialogs << text + QLatin1Char('|') + QString::fromLatin1(ReadAll(fileName).toHex());
        return MessageResult::Ok;
    });
    const bool saved = SaveSettings(true);
    SetMessageDialogHook(previous);
    QFile out;
    if (out.open(stdout, QIODevice::WriteOnly))
        out.write(dialogs.join(QLatin1Char('\n')).toUtf8());
    return saved ? 1 : 0;
}

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

// A faulty save run in a child: under a file-size limit (bytes, -1: none)
// and, with unprivileged, as a user that no folder's permissions let through
// when the test runs as root. program must be one that user may run.
void RunSave(QProcess &child, const QString &program, const QString &fileName, int fileSizeLimit,
             bool unprivileged)
{
    const bool dropRoot = unprivileged && geteuid() == 0;
    child.setChildProcessModifier([fileSizeLimit, dropRoot] {
        if (fileSizeLimit >= 0) {
            const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, SIG_IGN);
        }
        if (dropRoot && (setgroups(0, nullptr) != 0 || setresgid(NoGroup, NoGroup, NoGroup) != 0 ||
                         setresuid(Nobody, Nobody, Nobody) != 0))
            _exit(3);
    });
    child.start(program, {QString::fromLatin1(SaveChildOption), fileName});
    QVERIFY2(child.waitForFinished(), qPrintable(child.errorString()));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
}

} // namespace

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
    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();
    void inPlaceUpdate_data();
    void inPlaceUpdate();
    void checkIterations_data();
    void checkIterations();

private:
    QTemporaryDir m_childDir;
    QString m_childProgram;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_fileName; // "Tilvex.ini" in m_dir, absent at first
};

void TestSettingsStore::initTestCase()
{
    // The test program again, where the unprivileged user can run it.
    QVERIFY(m_childDir.isValid());
    m_childProgram = m_childDir.filePath(QStringLiteral("child"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), m_childProgram));
    const auto everyone =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(m_childDir.path(), everyone));
    QVERIFY(QFile::setPermissions(m_childProgram, everyone));

    // The values before loading: nothing here has loaded or set one yet.
    QCOMPARE(Globals::settings(), (SettingsRecord{7, 0, false}));
    QVERIFY(Globals::SettingsFileName.isEmpty());
}

void TestSettingsStore::init()
{
    Globals::setSettings({7, 0, false});
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_fileName = m_dir->filePath(QStringLiteral("Tilvex.ini"));
}

void TestSettingsStore::load_data()
{
    QTest::addColumn<QString>("place"); // "file", "none", "folder", "pipe" or "device"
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
    QTest::newRow("8 bytes") << "file" << hex("6400000001000000") << SettingsRecord{8, 0, false};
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
    QTest::newRow("folder in its place")
        << "folder" << QByteArray() << SettingsRecord{32, 0, false};
    QTest::newRow("named pipe in its place")
        << "pipe" << QByteArray() << SettingsRecord{32, 0, false};
    // Reading /dev/null would look like an empty file: 8 steps instead of 32.
    QTest::newRow("device in its place")
        << "device" << QByteArray() << SettingsRecord{32, 0, false};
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
    else if (place == "pipe")
        QCOMPARE(mkfifo(QFile::encodeName(fileName).constData(), 0600), 0);
    else if (place == "device")
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), fileName));

    MessageRecorder messages;
    LoadSettings(fileName);

    QFETCH(SettingsRecord, settings);
    QCOMPARE(Globals::settings(), settings);
    QCOMPARE(Globals::SettingsFileName, fileName);
    QVERIFY(messages.texts.isEmpty());
    if (place == "file")
        QCOMPARE(ReadAll(fileName), bytes); // never rewritten at start-up
}

void TestSettingsStore::saveAndLoad()
{
    const QString &fileName = m_fileName;
    Globals::SettingsFileName = fileName;
    Globals::setSettings({262144, 1, true});
    MessageRecorder messages;

    QVERIFY(SaveSettings(true));
    QCOMPARE(ReadAll(fileName), QByteArray::fromHex("000004000100000001"));

    Globals::setSettings({7, 0, false});
    LoadSettings(fileName);
    QCOMPARE(Globals::settings(), (SettingsRecord{262144, 1, true}));
    QVERIFY(messages.texts.isEmpty());
}

void TestSettingsStore::saveReplacesALongerFile()
{
    const QString &fileName = m_fileName;
    QVERIFY(WriteAll(fileName, QByteArray(64, '\xff')));
    Globals::SettingsFileName = fileName;
    Globals::setSettings({8, 0, false});

    QVERIFY(SaveSettings(false));
    QCOMPARE(ReadAll(fileName), QByteArray::fromHex("080000000000000000"));
    // Nothing left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Tilvex.ini")});
}

void TestSettingsStore::failedSaveKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("folderInTheWay");
    QTest::addColumn<int>("fileSizeLimit"); // bytes; -1: none
    QTest::newRow("folder in the way") << true << -1;
    QTest::newRow("nothing written") << false << 0;
    QTest::newRow("write cut short") << false << 4;
    QTest::newRow("ninth byte refused") << false << 8;
}

void TestSettingsStore::failedSaveKeepsTheOldFile()
{
    QFETCH(bool, folderInTheWay);
    QFETCH(int, fileSizeLimit);
    const QString &fileName = m_fileName;
    // What must survive: the old file, or whatever the folder in its place holds.
    const QString kept =
        folderInTheWay ? QDir(fileName).filePath(QStringLiteral("inside")) : fileName;
    const QByteArray old = QByteArray::fromHex("640000000100000001");
    if (folderInTheWay)
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Tilvex.ini")));
    QVERIFY(WriteAll(kept, old));
    const QStringList entries =
        QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // Root writes through any permission bits, so the faults are real ones:
    // a folder where the file goes, and a file-size limit below nine bytes.
    const QString atDialog =
        SaveError(fileName) + QLatin1Char('|') + QString::fromLatin1(ReadAll(fileName).toHex());
    QProcess child;
    RunSave(child, QCoreApplication::applicationFilePath(), fileName, fileSizeLimit, false);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(child.exitCode(), 0); // SaveSettings returned false
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), atDialog);

    QCOMPARE(ReadAll(kept), old);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries);
}

void TestSettingsStore::inPlaceUpdate_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<int>("fileSizeLimit"); // bytes; -1: none
    QTest::addColumn<bool>("saved");
    const QByteArray loaded = QByteArray::fromHex("640000000100000001");
    QTest::newRow("all nine bytes") << loaded << -1 << true;
    QTest::newRow("longer old file") << QByteArray(64, '\xff') << -1 << true;
    QTest::newRow("write error") << loaded << 0 << false;
    QTest::newRow("write cut at 4") << loaded << 4 << false;
    QTest::newRow("write cut at 8") << loaded << 8 << false;
    QTest::newRow("shorter old file, cut at 6") << QByteArray::fromHex("e8030000") << 6 << false;
}

void TestSettingsStore::inPlaceUpdate()
{
    QFETCH(QByteArray, old);
    QFETCH(int, fileSizeLimit);
    QFETCH(bool, saved);
    // The folder takes no new file from the saver, but the file is writable:
    // the save must update the file itself.
    QVERIFY(WriteAll(m_fileName, old));
    const bool root = geteuid() == 0;
    QVERIFY(QFile::setPermissions(m_fileName, QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ReadOther | QFile::WriteOther));
    QVERIFY(QFile::setPermissions(
        m_dir->path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther |
                           (root ? QFile::WriteOwner : QFile::Permissions())));
    struct stat before;
    QCOMPARE(stat(QFile::encodeName(m_fileName).constData(), &before), 0);

    QProcess child;
    RunSave(child, m_childProgram, m_fileName, fileSizeLimit, true);
    QVERIFY(QFile::setPermissions(m_dir->path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(child.exitCode(), saved ? 1 : 0);
    const QByteArray wanted = saved ? QByteArray::fromHex("000004000000000000") : old;
    // Shown while the old bytes are whole, and nothing lands after it.
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()),
             saved ? QString()
                   : SaveError(m_fileName) + QLatin1Char('|') + QString::fromLatin1(old.toHex()));
    QCOMPARE(ReadAll(m_fileName), wanted);
    struct stat after;
    QCOMPARE(stat(QFile::encodeName(m_fileName).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino); // the same file, not a replacement
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Tilvex.ini")});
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
        Globals::IterationCount = iterationCount;
        MessageRecorder messages;
        QCOMPARE(CheckIterations(showError), inRange);
        QCOMPARE(Globals::IterationCount, inRange ? iterationCount : 32);
        QCOMPARE(messages.texts, showError && !inRange ? QStringList{RangeError} : QStringList());
        if (!messages.kinds.isEmpty())
            QCOMPARE(messages.kinds.first(), MessageKind::Error);
    }
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], SaveChildOption) == 0)
        return RunSaveChild(QString::fromLocal8Bit(argv[2]));
    TestSettingsStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsstore.moc"
