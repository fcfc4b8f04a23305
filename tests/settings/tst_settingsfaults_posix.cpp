// The settings file under the faults a POSIX system can throw at it: odd
// things in its place, writes cut short by a file-size limit, a folder that
// refuses the saver, the file replaced between start-up and save, and a pipe
// swapped in while it is read or updated.
#include "settings/globals.h"
#include "settings/settingsrecord.h"
#include "settings/settingsstore.h"
#include "settingsfiles.h"
#include "tests/common/childlimits_posix.h"
#include "tests/common/expectedtexts.h"
#include "tests/common/messagerecorder.h"
#include "tests/common/settingsrecordtext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <QDeadlineTimer>
#include <QStandardPaths>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <linux/magic.h>
#include <memory>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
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
        return QStringLiteral("file ") + QString::fromLatin1(readBytes(path).toHex());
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

// Two records whose first four bytes differ from each other's and from
// 262144's, which a save cut after four bytes writes: a mix of them can come
// only from bytes put back over a newer save.
constexpr SettingsRecord First{100, 1, true};
constexpr SettingsRecord Second{200, 0, false};

// The test program run again as a child: loads from, or saves to, the given
// file a number of times, quietly. "load": exit code 1 when a load read
// anything but the whole file or no file. "save": saves 262144, 0, false.
// "alternate": saves First and Second in turn.
constexpr char RaceChildOption[] = "--race-child";

int runRaceChild(const QString &mode, int rounds, const QString &fileName)
{
    const NativePath file = NativePath::fromString(fileName);
    bool wrong = false;
    for (int round = 0; round < rounds; ++round) {
        if (mode == "load") {
            Globals::setSettings({7, 0, false});
            LoadSettings(file);
            wrong = wrong || (Globals::settings() != SettingsRecord{100, 1, true} &&
                              Globals::settings() != SettingsRecord{32, 0, false});
        } else {
            setSettingsFile(file);
            Globals::setSettings(mode == "save" ? SettingsRecord{262144, 0, false}
                                 : round % 2    ? Second
                                                : First);
            SaveSettings(false);
        }
    }
    return wrong ? 1 : 0;
}

// The test program run again as a child: saves 262144, 0, false to the given
// file and prints, for each error dialog, its text and the file's bytes in hex
// at that moment, as "text|hex". Exit code 0: SaveSettings returned false.
constexpr char SaveChildOption[] = "--save-child";

int runSaveChild(const QString &fileName)
{
    const NotedSave noted = saveNotingDialogs(fileName);
    QFile out;
    if (out.open(stdout, QIODevice::WriteOnly))
        out.write(noted.dialogs.join(QLatin1Char('\n')).toUtf8());
    return noted.saved ? 1 : 0;
}

// The test program run again as a child: waits for a line, then saves
// 262144, 0, false to the given file, for a tracer to kill it on the way.
constexpr char KilledChildOption[] = "--killed-child";

int runKilledChild(const QString &fileName)
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly) || in.readLine().isEmpty())
        return 2;
    setSettingsFile(NativePath::fromString(fileName));
    Globals::setSettings({262144, 0, false});
    return SaveSettings(false) ? 1 : 0;
}

// A faulty save run in a child: under a file-size limit (bytes, -1: none)
// whose signal would end it, and, with unprivileged, as a user that no folder's
// permissions let through when the test runs as root. program must be one that user may run.
void runSave(QProcess &child, const QString &program, const QString &fileName, int fileSizeLimit,
             bool unprivileged)
{
    limitChild(child, fileSizeLimit, unprivileged && geteuid() == 0);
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
    void savedFile_data();
    void savedFile();
    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();
    void fileSystemFaults_data();
    void fileSystemFaults();
    void longFolderPath();
    void killedDuringSave_data();
    void killedDuringSave();
    void staleTemporaries_data();
    void staleTemporaries();
    void inPlaceUpdate_data();
    void inPlaceUpdate();
    void fileReplacedBeforeSave_data();
    void fileReplacedBeforeSave();
    void pipeSwappedIn_data();
    void pipeSwappedIn();
    void twoInstancesUpdateInPlace();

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
    // Views of the kernel, however file-like: never read as settings.
    QTest::newRow("link into /proc") << "proc";
    QTest::newRow("link into /sys") << "sys";
    // The kernel's own rule for shared sticky folders, kept by hand, and kept
    // as well wherever anyone but the player may plant one.
    QTest::newRow("link another user planted in a shared folder") << "planted link 1777";
    QTest::newRow("link another user planted in a group-writable folder") << "planted link 770";
    QTest::newRow("link another user planted in a sticky group-writable folder")
        << "planted link 1770";
    // Another instance's in-place update holds the file, its record half
    // written: a mix of two records is never read, the update's lock is waited
    // for a while only.
    QTest::newRow("update under way") << "update under way";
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
    else if (place == "proc")
        QVERIFY(QFile::link(QStringLiteral("/proc/self/status"), fileName));
    if (place == "sys") {
        const QString cpus = QStringLiteral("/sys/devices/system/cpu/possible");
        if (!QFileInfo::exists(cpus))
            QSKIP("no /sys here");
        QVERIFY(QFile::link(cpus, fileName));
    } else if (place.startsWith(QLatin1String("planted link "))) {
        if (geteuid() != 0)
            QSKIP("needs root: the link must belong to another user");
        const QString other = dir.filePath(QStringLiteral("other"));
        QVERIFY(writeBytes(other, Loaded));
        const mode_t mode = mode_t(place.section(QLatin1Char(' '), 2).toUInt(nullptr, 8));
        QCOMPARE(chmod(QFile::encodeName(dir.path()).constData(), mode), 0);
        QVERIFY(QFile::link(other, fileName));
        QCOMPARE(lchown(QFile::encodeName(fileName).constData(), Nobody, NoGroup), 0);
    }
    int updater = -1;
    const auto closeUpdater = qScopeGuard([&updater] {
        if (updater >= 0)
            close(updater);
    });
    if (place == "update under way") {
        QVERIFY(writeBytes(fileName, Loaded));
        updater = open(QFile::encodeName(fileName).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(updater >= 0);
        QCOMPARE(flock(updater, LOCK_EX | LOCK_NB), 0);
        // 262144's four bytes over 100's, the rest still Loaded's.
        QCOMPARE(pwrite(updater, "\x00\x00\x04\x00", 4, 0), ssize_t(4));
    }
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
    QTest::addColumn<int>("mode");          // the old file's
    QTest::newRow("folder in the way") << true << -1 << 0644;
    // A limit must fail the save, not end the program with SIGXFSZ.
    QTest::newRow("nothing written") << false << 0 << 0644;
    QTest::newRow("write cut short") << false << 4 << 0644;
    QTest::newRow("ninth byte refused") << false << 8 << 0644;
    // Marked read-only: kept, by root too, though the folder takes new files.
    QTest::newRow("read-only file") << false << -1 << 0444;
    QTest::newRow("mode 000") << false << -1 << 0;
}

void TestSettingsFaults::failedSaveKeepsTheOldFile()
{
    QFETCH(bool, folderInTheWay);
    QFETCH(int, fileSizeLimit);
    QFETCH(int, mode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(QStringLiteral("Tilvex.ini"));
    // What must survive: the old file, or whatever the folder in its place holds.
    const QString kept =
        folderInTheWay ? QDir(fileName).filePath(QStringLiteral("inside")) : fileName;
    const QByteArray old = QByteArray::fromHex("640000000100000001");
    if (folderInTheWay)
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Tilvex.ini")));
    QVERIFY(writeBytes(kept, old));
    QCOMPARE(chmod(QFile::encodeName(kept).constData(), mode_t(mode)), 0);
    const auto everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
    const QStringList entries = QDir(dir.path()).entryList(everything);

    // Root writes through any permission bits, so the faults are real ones:
    // a folder where the file goes, and a file-size limit below nine bytes.
    const QString atDialog = ExpectedText::saveError(fileName) + QLatin1Char('|') +
                             QString::fromLatin1(readBytes(fileName).toHex());
    QProcess child;
    runSave(child, QCoreApplication::applicationFilePath(), fileName, fileSizeLimit, false);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(child.exitCode(), 0); // SaveSettings returned false
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), atDialog);

    QCOMPARE(readBytes(kept), old);
    QCOMPARE(QDir(dir.path()).entryList(everything), entries);
    struct stat status;
    QCOMPARE(stat(QFile::encodeName(kept).constData(), &status), 0);
    QCOMPARE(status.st_mode & 07777, mode_t(mode));
}

void TestSettingsFaults::inPlaceUpdate_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<int>("fileSizeLimit"); // bytes; -1: none
    QTest::addColumn<bool>("saved");
    // "hard link": the file, another user's, has a second name elsewhere;
    // "shared lock": a reader holds the file while the saver comes.
    QTest::addColumn<QString>("beside");
    const QByteArray loaded = QByteArray::fromHex("640000000100000001");
    QTest::newRow("all nine bytes") << loaded << -1 << true << "";
    QTest::newRow("longer old file") << QByteArray(64, '\xff') << -1 << true << "";
    QTest::newRow("write error") << loaded << 0 << false << "";
    QTest::newRow("write cut at 4") << loaded << 4 << false << "";
    QTest::newRow("write cut at 8") << loaded << 8 << false << "";
    QTest::newRow("shorter old file, cut at 6")
        << QByteArray::fromHex("e8030000") << 6 << false << "";
    QTest::newRow("another user's file with a hard link elsewhere")
        << loaded << -1 << false << "hard link";
    // The update needs the file to itself: a reader's lock fails the save.
    QTest::newRow("a reader holds a shared lock") << loaded << -1 << false << "shared lock";
}

void TestSettingsFaults::inPlaceUpdate()
{
    QFETCH(QByteArray, old);
    QFETCH(int, fileSizeLimit);
    QFETCH(bool, saved);
    QFETCH(QString, beside);
    const bool root = geteuid() == 0;
    if (beside == "hard link" && !root)
        QSKIP("needs root: the file must be another user's than the saver's");
    // The folder takes no new file from the saver, but the file is writable:
    // the save must update the file itself.
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    QVERIFY(dir.isValid() && elsewhere.isValid());
    const QString fileName = dir.filePath(QStringLiteral("Tilvex.ini"));
    QVERIFY(writeBytes(fileName, old));
    if (beside == "hard link")
        QCOMPARE(link(QFile::encodeName(fileName).constData(),
                      QFile::encodeName(elsewhere.filePath(QStringLiteral("profile"))).constData()),
                 0);
    const int reader = open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(reader >= 0);
    const auto closeReader = qScopeGuard([reader] { close(reader); });
    if (beside == "shared lock")
        QCOMPARE(flock(reader, LOCK_SH | LOCK_NB), 0);
    QVERIFY(QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadOther | QFile::WriteOther));
    QVERIFY(QFile::setPermissions(
        dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther |
                        (root ? QFile::WriteOwner : QFile::Permissions())));
    struct stat before;
    QCOMPARE(stat(QFile::encodeName(fileName).constData(), &before), 0);

    QProcess child;
    runSave(child, m_childProgram, fileName, fileSizeLimit, true);
    QVERIFY(
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(child.exitCode(), saved ? 1 : 0);
    const QByteArray wanted = saved ? QByteArray::fromHex("000004000000000000") : old;
    // Shown while the old bytes are whole, and nothing lands after it.
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()),
             saved ? QString()
                   : ExpectedText::saveError(fileName) + QLatin1Char('|') +
                         QString::fromLatin1(old.toHex()));
    QCOMPARE(readBytes(fileName), wanted);
    struct stat after;
    QCOMPARE(stat(QFile::encodeName(fileName).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino); // the same file, not a replacement
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Tilvex.ini")});
}

void TestSettingsFaults::savedFile_data()
{
    QTest::addColumn<QString>("layout"); // what is at the settings path
    QTest::addColumn<int>("mode");       // the old file's
    QTest::addColumn<int>("savedMode");
    QTest::newRow("permission bits kept") << "file" << 0640 << 0640;
    // The next start must be able to read what this one saved.
    QTest::newRow("write-only file") << "file" << 0200 << 0600;
    // The link stays a link; the file it leads to takes the bytes.
    QTest::newRow("through a link") << "link" << 0644 << 0644;
    QTest::newRow("through a relative link") << "relative link" << 0604 << 0604;
    QTest::newRow("through a link to a missing file") << "dangling link" << -1 << -1;
}

void TestSettingsFaults::savedFile()
{
    QFETCH(QString, layout);
    QFETCH(int, mode);
    QFETCH(int, savedMode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(QStringLiteral("Tilvex.ini"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
    const QString target =
        layout == "file" ? fileName : dir.filePath(QStringLiteral("elsewhere/real.ini"));
    if (mode >= 0) {
        QVERIFY(writeBytes(target, Loaded));
        QCOMPARE(chmod(QFile::encodeName(target).constData(), mode_t(mode)), 0);
    }
    if (layout == "relative link")
        QCOMPARE(symlink("elsewhere/real.ini", QFile::encodeName(fileName).constData()), 0);
    else if (layout != "file")
        QVERIFY(QFile::link(target, fileName));
    const QString before = layout == "file" ? QString() : describe(fileName);
    const auto everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
    const QStringList entries{QStringLiteral("Tilvex.ini"), QStringLiteral("elsewhere")};
    // QDir::Name puts capitals first.

    setSettingsFile(NativePath::fromString(fileName));
    Globals::setSettings({262144, 0, false});
    MessageRecorder messages;
    QVERIFY(SaveSettings(true));

    QVERIFY(messages.texts.isEmpty());
    if (layout != "file")
        QCOMPARE(describe(fileName), before);
    QCOMPARE(describe(target), QStringLiteral("file 000004000000000000"));
    struct stat status;
    QCOMPARE(stat(QFile::encodeName(target).constData(), &status), 0);
    if (savedMode >= 0)
        QCOMPARE(status.st_mode & 07777, mode_t(savedMode));
    else
        QCOMPARE(status.st_mode & 0600, mode_t(0600));
    // Nothing left beside either file.
    QCOMPARE(QDir(dir.path()).entryList(everything, QDir::Name), entries);
    QCOMPARE(QDir(dir.filePath(QStringLiteral("elsewhere"))).entryList(everything),
             layout == "file" ? QStringList() : QStringList{QStringLiteral("real.ini")});
}

namespace {

// A FUSE file system mounted for one test, unmounted when it goes.
class Mount
{
public:
    Mount(const QString &program, const QStringList &arguments, const QString &mountPoint)
        : m_mountPoint(mountPoint)
    {
        m_process.start(program, arguments);
    }
    ~Mount()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000)) {
                umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH);
                m_process.kill();
                m_process.waitForFinished();
            }
        }
    }
    Mount(const Mount &) = delete;
    Mount &operator=(const Mount &) = delete;

    // True once the file system is in place; false when its program ended first.
    bool waitUntilMounted()
    {
        const QDeadlineTimer limit(30000);
        while (!limit.hasExpired()) {
            struct statfs system;
            if (statfs(QFile::encodeName(m_mountPoint).constData(), &system) == 0 &&
                system.f_type == FUSE_SUPER_MAGIC)
                return true;
            if (m_process.state() == QProcess::NotRunning || m_process.waitForFinished(20))
                return false;
        }
        return false;
    }
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    QString m_mountPoint;
    QProcess m_process;
};

} // namespace

void TestSettingsFaults::fileSystemFaults_data()
{
    QTest::addColumn<QString>("system"); // "bindfs" or "faultyfs"
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("saved");
    // Without modes, copying the old one is best effort: every save works, not the first alone.
    QTest::newRow("chmod refused (bindfs)") << "bindfs"
                                            << "--chmod-deny" << true;
    QTest::newRow("chmod not implemented") << "faultyfs"
                                           << "chmod" << true;
    QTest::newRow("file sync refused") << "faultyfs"
                                       << "fsync" << false;
    // The file already holds the new bytes: the save has happened.
    QTest::newRow("folder sync refused after the rename") << "faultyfs"
                                                          << "fsyncdir" << true;
    QTest::newRow("rename refused") << "faultyfs"
                                    << "rename" << false;
}

void TestSettingsFaults::fileSystemFaults()
{
    QFETCH(QString, system);
    QFETCH(QString, fault);
    QFETCH(bool, saved);
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
        QSKIP("no /dev/fuse here: FUSE file systems cannot be mounted");
    if (geteuid() != 0)
        QSKIP("needs root: the file system is mounted for every user");
    QString program;
    QStringList arguments;
    QTemporaryDir backing;
    QTemporaryDir mountPoint;
    QVERIFY(backing.isValid() && mountPoint.isValid());
    if (system == "bindfs") {
        program = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
        if (program.isEmpty())
            QSKIP("bindfs is not installed (tools/deps test installs it)");
        arguments << QStringLiteral("-f") << fault << backing.path() << mountPoint.path();
    } else {
#ifdef FAULTYFS
        program = QStringLiteral(FAULTYFS);
#else
        QSKIP("built without libfuse3 (tools/deps test installs it)");
#endif
        arguments << backing.path() << mountPoint.path() << fault;
    }
    // Not the mode a new file gets, so that saving must copy it.
    const QString backingFile = backing.filePath(QStringLiteral("Tilvex.ini"));
    QVERIFY(writeBytes(backingFile, Loaded));
    QCOMPARE(chmod(QFile::encodeName(backingFile).constData(), 0600), 0);

    Mount mount(program, arguments, mountPoint.path());
    QVERIFY2(mount.waitUntilMounted(), qPrintable(mount.errors()));
    const QString fileName = mountPoint.filePath(QStringLiteral("Tilvex.ini"));
    setSettingsFile(NativePath::fromString(fileName));
    for (const SettingsRecord &record : {First, Second}) {
        Globals::setSettings(record);
        MessageRecorder messages;
        QCOMPARE(SaveSettings(true), saved);
        QCOMPARE(messages.texts,
                 saved ? QStringList() : QStringList{ExpectedText::saveError(fileName)});
        QCOMPARE(readBytes(backingFile), saved ? encodeSettingsRecord(record) : Loaded);
        QCOMPARE(
            QDir(backing.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral("Tilvex.ini")});
    }
}

void TestSettingsFaults::longFolderPath()
{
    // The folder's path fits in PATH_MAX; the file's, by a byte, does not.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Past PATH_MAX, QDir cannot remove it; rm can.
    const auto removeTree = qScopeGuard([&dir] {
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir.path()});
    });
    QByteArray folder = QFile::encodeName(dir.path());
    constexpr qsizetype Length = 4086;
    while (folder.size() < Length) {
        const qsizetype name = std::min<qsizetype>(200, Length - folder.size() - 1);
        QVERIFY(name > 0);
        folder += '/' + QByteArray(name, 'd');
        QCOMPARE(mkdir(folder.constData(), 0700), 0);
    }
    QCOMPARE(folder.size(), Length);
    const int folderFd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(folderFd >= 0);
    const auto fileBytes = [folderFd] {
        const int fd = openat(folderFd, "Tilvex.ini", O_RDONLY | O_CLOEXEC);
        QByteArray bytes(64, '\0');
        bytes.truncate(fd < 0 ? 0 : std::max<ssize_t>(read(fd, bytes.data(), bytes.size()), 0));
        if (fd >= 0)
            close(fd);
        return bytes;
    };
    const int fd = openat(folderFd, "Tilvex.ini", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(write(fd, Loaded.constData(), size_t(Loaded.size())), ssize_t(Loaded.size()));
    close(fd);

    const NativePath file = NativePath::fromNative(folder + "/Tilvex.ini");
    Globals::setSettings({7, 0, false});
    MessageRecorder messages;
    LoadSettings(file);
    QCOMPARE(Globals::settings(), (SettingsRecord{100, 1, true}));
    Globals::setSettings({262144, 0, false});
    QVERIFY(SaveSettings(true));
    QVERIFY(messages.texts.isEmpty());
    QCOMPARE(fileBytes(), QByteArray::fromHex("000004000000000000"));
    close(folderFd);
}

void TestSettingsFaults::killedDuringSave_data()
{
    QTest::addColumn<QString>("system"); // "disk" (the temporary folder's), "tmpfs" or "faultyfs"
    QTest::addColumn<QString>("calls");  // strace's names of the call at whose entry the saver dies
    QTest::addColumn<int>("when");       // at its nth call
    QTest::addColumn<bool>("named");     // whether the new file may have a name by then
    struct Step
    {
        const char *name;
        const char *calls;
        int when;
        bool named;
    };
    // faultyfs has no unnamed files: its new file is named from the start.
    const Step steps[] = {{"the new file's write", "pwrite64", 1, false},
                          {"the new file's sync", "fsync", 1, false},
                          {"naming the new file", "linkat", 1, false},
                          {"the rename", "rename,renameat,renameat2", 1, true},
                          {"the folder's sync", "fsync", 2, true}};
    for (const char *system : {"disk", "tmpfs", "faultyfs"}) {
        const bool unnamed = qstrcmp(system, "faultyfs") != 0;
        for (const Step &step : steps) {
            if (!unnamed && qstrcmp(step.calls, "linkat") == 0)
                continue;
            QTest::addRow("%s, killed at %s", system, step.name)
                << system << step.calls << step.when << (step.named || !unnamed);
        }
    }
}

void TestSettingsFaults::killedDuringSave()
{
    QFETCH(QString, system);
    QFETCH(QString, calls);
    QFETCH(int, when);
    QFETCH(bool, named);
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is not installed (tools/deps test installs it)");
    if (system != "disk" && geteuid() != 0)
        QSKIP("needs root: the file system is mounted for the test");
    if (system == "faultyfs" && !QFileInfo::exists(QStringLiteral("/dev/fuse")))
        QSKIP("no /dev/fuse here: FUSE file systems cannot be mounted");
    QTemporaryDir logs;
    QTemporaryDir dir;
    QTemporaryDir backing;
    QVERIFY(logs.isValid() && dir.isValid() && backing.isValid());
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    std::unique_ptr<Mount> fuse;
    if (system == "tmpfs") {
        QCOMPARE(mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=1m,mode=0700"), 0);
    } else if (system == "faultyfs") {
#ifdef FAULTYFS
        fuse = std::make_unique<Mount>(
            QStringLiteral(FAULTYFS),
            QStringList{backing.path(), dir.path(), QStringLiteral("none")}, dir.path());
        QVERIFY2(fuse->waitUntilMounted(), qPrintable(fuse->errors()));
#else
        QSKIP("built without libfuse3 (tools/deps test installs it)");
#endif
    }
    const auto unmount = qScopeGuard([&] {
        if (system == "tmpfs")
            umount2(mountPoint.constData(), MNT_DETACH);
    });
    const QString fileName = dir.filePath(QStringLiteral("Tilvex.ini"));
    QVERIFY(writeBytes(fileName, Loaded));
    const auto everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;

    // The child waits for a line before it saves.
    const QString trace = logs.filePath(QStringLiteral("trace"));
    QProcess child;
    child.start(strace,
                {QStringLiteral("-f"), QStringLiteral("-q"), QStringLiteral("-o"), trace,
                 QStringLiteral("-e"), QStringLiteral("trace=") + calls, QStringLiteral("-e"),
                 QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(calls).arg(when),
                 QCoreApplication::applicationFilePath(), QString::fromLatin1(KilledChildOption),
                 fileName});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    child.write("go\n");
    child.closeWriteChannel();
    QVERIFY(child.waitForFinished());
    const QByteArray traced = readBytes(trace);
    QVERIFY2(traced.contains("+++ killed by SIGKILL"), traced.constData());

    // Old bytes or new, whole; and before its name the new file is nowhere.
    const QByteArray saved = QByteArray::fromHex("000004000000000000");
    const QByteArray now = readBytes(fileName);
    QVERIFY2(now == Loaded || now == saved, now.toHex().constData());
    if (!named)
        QCOMPARE(QDir(dir.path()).entryList(everything), QStringList{QStringLiteral("Tilvex.ini")});

    // An hour on, as the next save may well come, what the kill left is stale.
    for (const QString &entry : QDir(dir.path()).entryList(everything)) {
        const timespec hoursAgo{time(nullptr) - 2 * 60 * 60, 0};
        const timespec times[2] = {hoursAgo, hoursAgo};
        if (entry != QLatin1String("Tilvex.ini"))
            QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(dir.filePath(entry)).constData(), times,
                               AT_SYMLINK_NOFOLLOW),
                     0);
    }
    setSettingsFile(NativePath::fromString(fileName));
    Globals::setSettings(Second);
    MessageRecorder messages;
    QVERIFY(SaveSettings(true));
    QCOMPARE(readBytes(fileName), encodeSettingsRecord(Second));
    QCOMPARE(QDir(dir.path()).entryList(everything), QStringList{QStringLiteral("Tilvex.ini")});
}

void TestSettingsFaults::staleTemporaries_data()
{
    QTest::addColumn<QByteArray>("name"); // put beside the file
    QTest::addColumn<QString>("kind");    // "file" or "link"
    QTest::addColumn<bool>("ours");       // the player's, or another user's
    QTest::addColumn<int>("age");         // minutes since it was written
    QTest::addColumn<bool>("swept");
    const QByteArray temporary = ".Tilvex.ini.k3x9q0";
    QTest::newRow("stale temporary file") << temporary << "file" << true << 120 << true;
    // Another instance's save under way.
    QTest::newRow("temporary file of a save under way")
        << temporary << "file" << true << 0 << false;
    QTest::newRow("another user's stale temporary file")
        << temporary << "file" << false << 120 << false;
    QTest::newRow("link under a temporary name") << temporary << "link" << true << 120 << false;
    QTest::newRow("another file's temporary name")
        << QByteArray(".Tilvex.ink.k3x9q0") << "file" << true << 120 << false;
    QTest::newRow("more after the temporary name")
        << QByteArray(".Tilvex.ini.k3x9q0.bak") << "file" << true << 120 << false;
    QTest::newRow("capitals, which base 36 never writes")
        << QByteArray(".Tilvex.ini.K3X9Q0") << "file" << true << 120 << false;
    QTest::newRow("more digits than 64 bits take")
        << QByteArray(".Tilvex.ini.") + QByteArray(14, '1') << "file" << true << 120 << false;
}

void TestSettingsFaults::staleTemporaries()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, kind);
    QFETCH(bool, ours);
    QFETCH(int, age);
    QFETCH(bool, swept);
    if (!ours && geteuid() != 0)
        QSKIP("needs root: the file must belong to another user");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(QStringLiteral("Tilvex.ini"));
    QVERIFY(writeBytes(fileName, Loaded));
    const QByteArray planted = QFile::encodeName(dir.path()) + '/' + name;
    const QString other = dir.filePath(QStringLiteral("other"));
    if (kind == "link") {
        QVERIFY(writeBytes(other, Loaded));
        QCOMPARE(symlink(QFile::encodeName(other).constData(), planted.constData()), 0);
    } else {
        QVERIFY(writeBytes(QFile::decodeName(planted), Loaded));
    }
    if (!ours)
        QCOMPARE(lchown(planted.constData(), Nobody, NoGroup), 0);
    const timespec then{time(nullptr) - age * 60, 0};
    const timespec times[2] = {then, then};
    QCOMPARE(utimensat(AT_FDCWD, planted.constData(), times, AT_SYMLINK_NOFOLLOW), 0);

    setSettingsFile(NativePath::fromString(fileName));
    Globals::setSettings(Second);
    MessageRecorder messages;
    QVERIFY(SaveSettings(true));
    struct stat status;
    QCOMPARE(lstat(planted.constData(), &status) != 0, swept);
    QCOMPARE(readBytes(fileName), encodeSettingsRecord(Second));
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
    // A file of the kernel's own, which takes writes: this process's name.
    QTest::newRow("link into /proc") << "link into proc" << false;
    // Another user planted it, to have the player's save overwrite another
    // file of the player's: never followed where others may write.
    QTest::newRow("link planted in a group-writable folder") << "planted link 770" << false;
    QTest::newRow("link planted in a sticky group-writable folder") << "planted link 1770" << false;
}

void TestSettingsFaults::fileReplacedBeforeSave()
{
    QFETCH(QString, replacement);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(QStringLiteral("Tilvex.ini"));
    const QString device = replacement == "link into proc" ? QStringLiteral("/proc/self/comm")
                           : replacement.startsWith(QLatin1String("planted link"))
                               ? dir.filePath(QStringLiteral("profile"))
                               : dir.filePath(QStringLiteral("null"));
    QVERIFY(writeBytes(fileName, Loaded));
    LoadSettings(NativePath::fromString(fileName));
    QCOMPARE(Globals::settings(), (SettingsRecord{100, 1, true}));

    QVERIFY(QFile::remove(fileName));
    if (replacement == "file") {
        QVERIFY(writeBytes(fileName, QByteArray::fromHex("000100000000000000")));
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
    } else if (replacement == "link into proc") {
        QVERIFY(QFile::link(device, fileName));
    } else if (replacement.startsWith(QLatin1String("planted link"))) {
        if (geteuid() != 0)
            QSKIP("needs root: the link must belong to another user");
        QVERIFY(writeBytes(device, "export PATH\n"));
        const mode_t mode = mode_t(replacement.section(QLatin1Char(' '), 2).toUInt(nullptr, 8));
        QCOMPARE(chmod(QFile::encodeName(dir.path()).constData(), mode), 0);
        QVERIFY(QFile::link(device, fileName));
        QCOMPARE(lchown(QFile::encodeName(fileName).constData(), Nobody, NoGroup), 0);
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
        QCOMPARE(messages.texts, QStringList{ExpectedText::saveError(fileName)});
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
    QTest::newRow("loading") << "load" << 20000;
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
    QVERIFY(writeBytes(QFile::decodeName(file), Loaded));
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
    // In place, every update is refused, so no round waits for the disk: the
    // race is in reaching the file.
    if (inPlace)
        limitChild(child, 0, true);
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
    // still fit in the test's own CTest timeout, on a loaded machine too.
    const bool finished = child.waitForFinished(60000);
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
    QCOMPARE(readBytes(QFile::decodeName(regular)), Loaded);
}

void TestSettingsFaults::twoInstancesUpdateInPlace()
{
    if (geteuid() != 0)
        QSKIP("needs root: both savers must be a user the folder refuses");
    // One instance's saves all fail after four bytes and are undone, while
    // another's succeed. Undoing must never put back bytes the other has
    // replaced since: that would leave a mix of the two records.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(QStringLiteral("Tilvex.ini"));
    QVERIFY(writeBytes(fileName, encodeSettingsRecord(First)));
    QCOMPARE(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    QCOMPARE(chmod(QFile::encodeName(fileName).constData(), 0666), 0);
    const QList<SettingsRecord> mixed{
        {First.IterationCount, Second.GenerateFromCurrent, Second.ShowShuffling},
        {Second.IterationCount, First.GenerateFromCurrent, First.ShowShuffling}};

    QProcess failing;
    QProcess succeeding;
    limitChild(failing, 4, true);
    limitChild(succeeding, -1, true);
    failing.start(m_childProgram, {QString::fromLatin1(RaceChildOption), QStringLiteral("save"),
                                   QStringLiteral("4000"), fileName});
    succeeding.start(m_childProgram,
                     {QString::fromLatin1(RaceChildOption), QStringLiteral("alternate"),
                      QStringLiteral("1500"), fileName});

    // A mix seen twice running is no read torn by a write in progress.
    int mixesSeen = 0;
    bool mixedBefore = false;
    const QDeadlineTimer limit(150000);
    for (;;) {
        const std::optional<SettingsRecord> now = decodeSettingsRecord(readBytes(fileName));
        const bool isMixed = now && mixed.contains(*now);
        if (isMixed && mixedBefore)
            ++mixesSeen;
        mixedBefore = isMixed;
        const bool done =
            (failing.state() == QProcess::NotRunning || failing.waitForFinished(1)) &&
            (succeeding.state() == QProcess::NotRunning || succeeding.waitForFinished(1));
        if (done || limit.hasExpired())
            break;
    }
    QVERIFY2(!limit.hasExpired(), "the savers did not finish");
    for (QProcess *child : {&failing, &succeeding}) {
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->exitCode(), 0);
    }
    QCOMPARE(mixesSeen, 0);
    const std::optional<SettingsRecord> last = decodeSettingsRecord(readBytes(fileName));
    QVERIFY(last == First || last == Second);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], SaveChildOption) == 0)
        return runSaveChild(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], KilledChildOption) == 0)
        return runKilledChild(QString::fromLocal8Bit(argv[2]));
    if (argc == 5 && qstrcmp(argv[1], RaceChildOption) == 0)
        return runRaceChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(),
                            QString::fromLocal8Bit(argv[4]));
    TestSettingsFaults test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settingsfaults_posix.moc"
