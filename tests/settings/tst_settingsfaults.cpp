// The settings file under faults: odd things in its place at start-up, a
// missing folder, the file replaced between start-up and save, and a pipe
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
            LoadSettings(fileName);
        } else {
            Globals::SettingsFileName = fileName;
            Globals::setSettings({262144, 0, false});
            SaveSettings(false);
        }
    }
    return 0;
}

} // namespace

class TestSettingsFaults : public QObject
{
    Q_OBJECT

private slots:
    void loadFromOddPlaces_data();
    void loadFromOddPlaces();
    void saveIntoMissingFolder();
    void fileReplacedBeforeSave_data();
    void fileReplacedBeforeSave();
    void pipeSwappedIn_data();
    void pipeSwappedIn();
};

void TestSettingsFaults::loadFromOddPlaces_data()
{
    QTest::addColumn<QString>("place");
    QTest::newRow("missing folder") << "missing folder";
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
    else if (place == "zero")
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), fileName));
    else if (place == "node" && !makeNullDevice(fileName))
        QSKIP("no right to make a device node");
    const QString before = describe(fileName);

    Globals::setSettings({7, 1, true});
    MessageRecorder messages;
    LoadSettings(fileName);

    QCOMPARE(Globals::settings(), (SettingsRecord{32, 1, true}));
    QVERIFY(messages.texts.isEmpty());
    QCOMPARE(describe(fileName), before);
}

void TestSettingsFaults::saveIntoMissingFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(QStringLiteral("missing/Tilvex.ini"));
    Globals::SettingsFileName = fileName;
    Globals::setSettings({100, 1, true});

    MessageRecorder messages;
    QVERIFY(!SaveSettings(true));
    QCOMPARE(messages.texts, QStringList{SaveError(fileName)});
    QCOMPARE(messages.kinds, QList<MessageKind>{MessageKind::Error});
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
    QCOMPARE(Globals::settings(), (SettingsRecord{100, 1, true}));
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
    LoadSettings(fileName);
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
    if (argc == 5 && qstrcmp(argv[1], RaceChildOption) == 0)
        return RunRaceChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(),
                            QString::fromLocal8Bit(argv[4]));
    TestSettingsFaults test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settingsfaults.moc"
