// The settings file under the faults a POSIX system can throw at it: odd
// things in its place, writes cut short by a file-size limit, a folder that
// refuses the saver, the file replaced between start-up and save, and a pipe
// swapped in while it is read or updated.
#include "settings/globals.h"
#include "settings/settingsstore.h"
#include "settingsfiles.h"
#include "tests/common/messagerecorder.h"
#include "tests/common/settingsrecordtext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

const QByteArray Loaded = QByteArray::fromHex("640000000100000001"); // 100, 1, true

// What sits at a path, links not followed: its kind, and a regular file's bytes.
QString describe(const QString &path)
{
    struct stat status;
    if (lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("nothing");
    switch (status.st_mode & S_IFMT) {
    case S_IFREG:
        return QStringLiteral("file ") + QString::fromLatin1(ReadAll(path).toHex());
    case S_IFDIR:
        return QStringLiteral("folder ") +
               QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u',');
    case S_IFIFO:
        return QStringLiteral("pipe");
    case S_IFCHR:
        return QStringLiteral("device %1,%2").arg(major(status.st_rdev)).arg(minor(status.st_rdev));
    case S_IFLNK:
        return QStringLiteral("link to ") + QFileInfo(path).symLinkTarget();
    default:
        return QStringLiteral("other");
    }
}

// A character device like /dev/null, made where a failing test can harm
// nothing but a temporary folder. Needs the right to make device nodes.
bool makeNullDevice(const QString &path)
{
    return mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// The test program run again as a child: loads from, or saves to, the given
// file a number of times, quietly.
constexpr char RaceChildOption[] = "--race-child";

int RunRaceChild(const QString &mode, int rounds, const QString &fileName)
{
    for (int round = 0; round < rounds; ++round) {
        if (mode == "load") {
            LoadSettings(NativePath::fromString(fileName));
        } else {
            SetSettingsFile(NativePath::fromString(fileName));
            Globals::setSettings({262144, 0, false});
            SaveSettings(false);
        }
    }
    return 0;
}

// The test program run again as a child: saves 262144, 0, false to the given
// file and prints, for each error dialog, its text and the file's bytes in hex
// at that moment, as "text|hex". Exit code 0: SaveSettings returned false.
constexpr char SaveChildOption[] = "--save-child";

int RunSaveChild(const QString &fileName)
{
    Globals::setSettings({262144, 0, false});
    SetSettingsFile(NativePath::fromString(fileName));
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

class TestSettingsFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadFromOddPlaces_data();
    void loadFromOddPlaces();
    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();
    void inPlaceUpdate_data();
    void inPlaceUpdate();
    void fileReplacedBeforeSave_data();
    void fileReplacedBeforeSave();
    void pipeSwappedIn_data();
    void pipeSwappedIn();

private:
    QTemporaryDir m_childDir;
    QString m_childProgram;
};

void TestSettingsFaults::initTestCase()
{
    // The test program again, where the unprivileged user can run it.
    QVERIFY(m_childDir.isValid());
    m_childProgram = m_childDir.filePath(QStringLiteral("child"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), m_childProgram));
    const auto everyone =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(m_childDir.path(), everyone));
    QVERIFY(QFile::setPermissions(m_childProgram, everyone));
}

void TestSettingsFaults::loadFromOddPlaces_data()
{
    QTest::addColumn<QString>("place");
    QTest::newRow("missing folder") << "missing folder";
    QTest::newRow("named pipe in its place") << "pipe";
    // Reading /dev/null would look like an empty file: 8 steps instead of 32.
    QTest::newRow("/dev/null in its place") << "null";
    // Reading it would give nine zero bytes, a step count of 0: 32 either way,
    // but the device must count as no file, and reading must not go on forever.
    QTest::newRow("/dev/zero in its place") << "zero";
    QTest::newRow("device node in its place") << "node";
}

void TestSettingsFaults::loadFromOddPlaces()
{
    QFETCH(QString, place);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString fileName = dir.filePath(QStringLiteral("Tilvex.ini"));
    if (place == "missing folder")
        fileName = dir.filePath(QStringLiteral("missing/Tilvex.ini"));
    else if (place == "pipe")
        QCOMPARE(mkfifo(QFile::encodeName(fileName).constData(), 0600), 0);
    else if (place == "null")
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), fileName));
    else if (place == "zero")
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), fileName));
    else if (place == "node" && !makeNullDevice(fileName))
        QSKIP("no right to make a device node");
    const QString before = describe(fileName);

    Globals::setSettings({7, 1, true});
    MessageRecorder messages;
    LoadSettings(NativePath::fromString(fileName));

    QCOMPARE(Globals::settings(), (SettingsRecord{32, 1, true}));
    QVERIFY(messages.texts.isEmpty());
    QCOMPARE(describe(fileName), before);
}

void TestSettingsFaults::failedSaveKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("folderInTheWay");
    QTest::addColumn<int>("fileSizeLimit"); // bytes; -1: none
    QTest::newRow("folder in the way") << true << -1;
    QTest::newRow("nothing written") << false << 0;
    QTest::newRow("write cut short") << false << 4;
    QTest::newRow("ninth byte refused") << false << 8;
}

void TestSettingsFaults::failedSaveKeepsTheOldFile()
{
    QFETCH(bool, folderInTheWay);
    QFETCH(int, fileSizeLimit);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(QStringLiteral("Tilvex.ini"));
    // What must survive: the old file, or whatever the folder in its place holds.
    const QString kept =
        folderInTheWay ? QDir(fileName).filePath(QStringLiteral("inside")) : fileName;
    const QByteArray old = QByteArray::fromHex("640000000100000001");
    if (folderInTheWay)
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Tilvex.ini")));
    QVERIFY(WriteAll(kept, old));
    const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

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
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries);
}

void TestSettingsFaults::inPlaceUpdate_data()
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

void TestSettingsFaults::inPlaceUpdate()
{
    QFETCH(QByteArray, old);
    QFETCH(int, fileSizeLimit);
    QFETCH(bool, saved);
    // The folder takes no new file from the saver, but the file is writable:
    // the save must update the file itself.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(QStringLiteral("Tilvex.ini"));
    QVERIFY(WriteAll(fileName, old));
    const bool root = geteuid() == 0;
    QVERIFY(QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadOther | QFile::WriteOther));
    QVERIFY(QFile::setPermissions(
        dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther |
                        (root ? QFile::WriteOwner : QFile::Permissions())));
    struct stat before;
    QCOMPARE(stat(QFile::encodeName(fileName).constData(), &before), 0);

    QProcess child;
    RunSave(child, m_childProgram, fileName, fileSizeLimit, true);
    QVERIFY(
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(child.exitCode(), saved ? 1 : 0);
    const QByteArray wanted = saved ? QByteArray::fromHex("000004000000000000") : old;
    // Shown while the old bytes are whole, and nothing lands after it.
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()),
             saved ? QString()
                   : SaveError(fileName) + QLatin1Char('|') + QString::fromLatin1(old.toHex()));
    QCOMPARE(ReadAll(fileName), wanted);
    struct stat after;
    QCOMPARE(stat(QFile::encodeName(fileName).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino); // the same file, not a replacement
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Tilvex.ini")});
}

void TestSettingsFaults::fileReplacedBeforeSave_data()
{
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("saved");
    QTest::newRow("another file") << "file" << true;
    QTest::newRow("removed") << "nothing" << true;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("named pipe") << "pipe" << false;
    QTest::newRow("device node") << "device" << false;
    // Saving through the link must neither write to the device nor put a
    // file in the device's place.
    QTest::newRow("link to a device node") << "link to device" << false;
}

void TestSettingsFaults::fileReplacedBeforeSave()
{
    QFETCH(QString, replacement);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(QStringLiteral("Tilvex.ini"));
    const QString device = dir.filePath(QStringLiteral("null"));
    QVERIFY(WriteAll(fileName, Loaded));
    LoadSettings(NativePath::fromString(fileName));
    QCOMPARE(Globals::settings(), (SettingsRecord{100, 1, true}));

    QVERIFY(QFile::remove(fileName));
    if (replacement == "file") {
        QVERIFY(WriteAll(fileName, QByteArray::fromHex("000100000000000000")));
    } else if (replacement == "folder") {
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Tilvex.ini/inside")));
    } else if (replacement == "pipe") {
        QCOMPARE(mkfifo(QFile::encodeName(fileName).constData(), 0600), 0);
    } else if (replacement == "device") {
        if (!makeNullDevice(fileName))
            QSKIP("no right to make a device node");
    } else if (replacement == "link to device") {
        if (!makeNullDevice(device))
            QSKIP("no right to make a device node");
        QVERIFY(QFile::link(device, fileName));
    }
    const QString before = describe(fileName);
    const QString deviceBefore = describe(device);

    Globals::setSettings({262144, 0, false});
    MessageRecorder messages;
    QCOMPARE(SaveSettings(true), saved);

    if (saved) {
        QVERIFY(messages.texts.isEmpty());
        QCOMPARE(describe(fileName), QStringLiteral("file 000004000000000000"));
    } else {
        QCOMPARE(messages.texts, QStringList{SaveError(fileName)});
        QCOMPARE(describe(fileName), before);
    }
    QCOMPARE(describe(device), deviceBefore);
    // Saving never changes the values in force; the dialog puts its own back.
    QCOMPARE(Globals::settings(), (SettingsRecord{262144, 0, false}));
}

void TestSettingsFaults::pipeSwappedIn_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("rounds"); // enough to hit the short gap between look and open
    QTest::newRow("loading") << "load" << 50000;
    // A folder the saver may not write makes the save update the file in place.
    QTest::newRow("updating in place") << "save" << 10000;
}

void TestSettingsFaults::pipeSwappedIn()
{
    QFETCH(QString, mode);
    QFETCH(int, rounds);
    const bool inPlace = mode == "save";
    if (inPlace && geteuid() != 0)
        QSKIP("needs root: the saver must be a user the folder refuses while the file and the "
              "pipe change places in it");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("Tilvex.ini")));
    const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("pipe")));
    QVERIFY(WriteAll(QFile::decodeName(file), Loaded));
    QCOMPARE(mkfifo(pipe.constData(), 0666), 0);
    QString program = QCoreApplication::applicationFilePath();
    if (inPlace) {
        const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                              QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(dir.path(), everyone));
        QVERIFY(QFile::setPermissions(QFile::decodeName(file), everyone | QFile::WriteOther));
        QCOMPARE(chmod(pipe.constData(), 0666), 0);
        // The test program again, where the unprivileged user can run it.
        program = dir.filePath(QStringLiteral("child"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        QVERIFY(QFile::setPermissions(program, everyone));
    }

    QProcess child;
    child.setChildProcessModifier([inPlace] {
        if (!inPlace)
            return;
        // Every update is refused, so no round waits for the disk: the race
        // is in reaching the file.
        const rlimit noGrowth{0, 0};
        setrlimit(RLIMIT_FSIZE, &noGrowth);
        signal(SIGXFSZ, SIG_IGN);
        constexpr gid_t NoGroup = 65534;
        constexpr uid_t Nobody = 65534;
        if (setgroups(0, nullptr) != 0 || setresgid(NoGroup, NoGroup, NoGroup) != 0 ||
            setresuid(Nobody, Nobody, Nobody) != 0)
            _exit(3);
    });
    std::atomic<bool> stop = false;
    std::atomic<int> swaps = 0;
    std::thread swapper([&] {
        while (!stop) {
            if (renameat2(AT_FDCWD, file.constData(), AT_FDCWD, pipe.constData(),
                          RENAME_EXCHANGE) == 0)
                ++swaps;
        }
    });
    child.start(program, {QString::fromLatin1(RaceChildOption), mode, QString::number(rounds),
                          QFile::decodeName(file)});
    // A child stuck on the pipe never ends by itself; both rows failing must
    // still fit in the test's own CTest timeout.
    const bool finished = child.waitForFinished(20000);
    stop = true;
    swapper.join();
    if (!finished) {
        child.kill();
        child.waitForFinished();
        QFAIL("the child hung on the pipe");
    }
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY(swaps > 0);

    // Whichever name the file ended under, it is whole.
    struct stat status;
    const QByteArray regular =
        stat(file.constData(), &status) == 0 && S_ISREG(status.st_mode) ? file : pipe;
    QCOMPARE(ReadAll(QFile::decodeName(regular)), Loaded);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], SaveChildOption) == 0)
        return RunSaveChild(QString::fromLocal8Bit(argv[2]));
    if (argc == 5 && qstrcmp(argv[1], RaceChildOption) == 0)
        return RunRaceChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(),
                            QString::fromLocal8Bit(argv[4]));
    TestSettingsFaults test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settingsfaults_posix.moc"
