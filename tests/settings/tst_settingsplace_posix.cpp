// Where the settings file goes on POSIX systems: the player's own folder from
// the environment and the account, and the program's folder as the kernel
// names it, seen by a copy of this program started from odd places.
#include "settings/settingsfile_posix.h"
#include "settings/settingsplace.h"
#include "tests/common/childlimits_posix.h"

#include "buildfacts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The test program run again as a child: prints the settings file's place as
// its hex bytes, a space, and "1" for the player's own file or "0".
constexpr char PlaceChildOption[] = "--place-child";

int runPlaceChild()
{
    // Told when to look, so that the test can first remove its file.
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly) || in.readLine().isEmpty())
        return 2;
    const SettingsPlace place = currentSettingsPlace();
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 2;
    out.write(place.fileName.native().toHex() + (place.perUser ? " 1" : " 0"));
    return 0;
}

} // namespace

class TestSettingsPlacePosix : public QObject
{
    Q_OBJECT

private slots:
    void perUserFolder_data();
    void perUserFolder();
    void programFolder_data();
    void programFolder();
    void currentPlace_data();
    void currentPlace();
};

void TestSettingsPlacePosix::perUserFolder_data()
{
    QTest::addColumn<QByteArray>("xdgConfigHome");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("accountHome");
    QTest::addColumn<QByteArray>("folder");

    const QByteArray xdg = "/tmp/cfg";
    const QByteArray home = "/home/player";
    const QByteArray account = "/home/account";
    const QByteArray inXdg = "/tmp/cfg/tilvex/";
    const QByteArray inHome = "/home/player/.config/tilvex/";
    const QByteArray inAccount = "/home/account/.config/tilvex/";

    QTest::newRow("XDG_CONFIG_HOME set") << xdg << home << account << inXdg;
    QTest::newRow("XDG_CONFIG_HOME unset") << QByteArray() << home << account << inHome;
    QTest::newRow("XDG_CONFIG_HOME relative") << QByteArray("cfg") << home << account << inHome;
    QTest::newRow("XDG_CONFIG_HOME with a final slash")
        << QByteArray("/tmp/cfg/") << home << account << inXdg;
    QTest::newRow("HOME unset") << QByteArray() << QByteArray() << account << inAccount;
    QTest::newRow("HOME relative") << QByteArray() << QByteArray("player") << account << inAccount;
    QTest::newRow("HOME is the root")
        << QByteArray() << QByteArray("/") << account << QByteArray("/.config/tilvex/");
    // Never a path relative to whatever the working folder is.
    QTest::newRow("no home at all")
        << QByteArray() << QByteArray() << QByteArray("nowhere") << QByteArray();
    // Bytes the locale's encoding cannot hold stay as they are.
    QTest::newRow("XDG_CONFIG_HOME not UTF-8")
        << QByteArray("/tmp/caf\xe9") << home << account << QByteArray("/tmp/caf\xe9/tilvex/");
    QTest::newRow("HOME not UTF-8") << QByteArray() << QByteArray("/home/\xff\xfe") << account
                                    << QByteArray("/home/\xff\xfe/.config/tilvex/");
}

void TestSettingsPlacePosix::perUserFolder()
{
    QFETCH(QByteArray, xdgConfigHome);
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, accountHome);
    QFETCH(QByteArray, folder);
    QCOMPARE(perUserSettingsFolder(xdgConfigHome, home, accountHome).native(), folder);
}

void TestSettingsPlacePosix::programFolder_data()
{
    QTest::addColumn<QByteArray>("executable"); // "<self>" stands for this program's path
    QTest::addColumn<bool>("known");
    QTest::newRow("this program") << QByteArray("<self>") << true;
    QTest::newRow("memory file") << QByteArray("/memfd:tilvex (deleted)") << false;
    QTest::newRow("deleted file") << QByteArray("<self> (deleted)") << false;
    QTest::newRow("another file") << QByteArray("/bin/sh") << false;
    QTest::newRow("relative") << QByteArray("tilvex") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestSettingsPlacePosix::programFolder()
{
    QFETCH(QByteArray, executable);
    QFETCH(bool, known);
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    executable.replace("<self>", self);
    struct stat running;
    QCOMPARE(stat("/proc/self/exe", &running), 0);
    const QByteArray folder = self.left(self.lastIndexOf('/') + 1);
    QCOMPARE(programFolderOf(executable, running).native(), known ? folder : QByteArray());
}

void TestSettingsPlacePosix::currentPlace_data()
{
    QTest::addColumn<QByteArray>("folder"); // under a temporary folder
    QTest::addColumn<QString>("file");      // "none", "writable", "read-only" or "folder"
    QTest::addColumn<bool>("folderWritable");
    // "copy", "installed copy" (the install's mark beside it), the same "as root",
    // "deleted copy" or "memory file"
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("beside");

    QTest::newRow("writable folder") << QByteArray("games") << "none" << true << "copy" << true;
    QTest::newRow("writable file in a read-only folder")
        << QByteArray("games") << "writable" << false << "copy" << true;
    QTest::newRow("read-only file in a read-only folder")
        << QByteArray("games") << "read-only" << false << "copy" << false;
    QTest::newRow("read-only folder, a folder named Tilvex.ini")
        << QByteArray("games") << "folder" << false << "copy" << false;
    // The folder's bytes, not what a UTF-8 decoder makes of them.
    QTest::newRow("folder named in no encoding")
        << QByteArray("\xff\xfe") << "none" << true << "copy" << true;
    QTest::newRow("folder named in Latin-1")
        << QByteArray("caf\xe9") << "none" << true << "copy" << true;
    // The file's path passes PATH_MAX by a byte; the folder's does not.
    QTest::newRow("folder path of 4086 bytes, writable file, read-only folder")
        << QByteArray("<long>") << "writable" << false << "copy" << true;
    QTest::newRow("deleted executable")
        << QByteArray("games") << "none" << true << "deleted copy" << false;
    QTest::newRow("started from a memory file")
        << QByteArray("games") << "none" << true << "memory file" << false;
    // Nothing lands in an install, not even from one who may write there.
    QTest::newRow("installed copy run as root")
        << QByteArray("games") << "none" << true << "installed copy as root" << false;
    QTest::newRow("installed copy, writable file in a read-only folder")
        << QByteArray("games") << "writable" << false << "installed copy" << false;
}

void TestSettingsPlacePosix::currentPlace()
{
    QFETCH(QByteArray, folder);
    QFETCH(QString, file);
    QFETCH(bool, folderWritable);
    QFETCH(QString, start);
    QFETCH(bool, beside);
    const bool root = geteuid() == 0;
    const bool asRoot = start == "installed copy as root";
    if (asRoot && !root)
        QSKIP("needs root: the copy runs as root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Names QDir cannot spell, and paths past PATH_MAX, are for rm to remove.
    const auto removeTree = qScopeGuard([&dir] {
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir.path()});
    });
    QCOMPARE(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    QByteArray path = QFile::encodeName(dir.path());
    if (folder == "<long>") {
        while (path.size() < 4086) {
            path += '/' + QByteArray(std::min<qsizetype>(200, 4086 - path.size() - 1), 'd');
            QCOMPARE(mkdir(path.constData(), 0755), 0);
        }
    } else {
        path += '/' + folder;
        QCOMPARE(mkdir(path.constData(), 0755), 0);
    }
    const int folderFd = open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(folderFd >= 0);
    const auto closeFolder = qScopeGuard([folderFd] { close(folderFd); });
    if (file == "writable" || file == "read-only") {
        const int fd = openat(folderFd, "Tilvex.ini", O_WRONLY | O_CREAT | O_CLOEXEC,
                              file == "writable" ? 0666 : 0444);
        QVERIFY(fd >= 0);
        close(fd);
        QCOMPARE(fchmodat(folderFd, "Tilvex.ini", file == "writable" ? 0666 : 0444, 0), 0);
    } else if (file == "folder") {
        QCOMPARE(mkdirat(folderFd, "Tilvex.ini", 0777), 0);
        QCOMPARE(fchmodat(folderFd, "Tilvex.ini", 0777, 0), 0);
    }
    if (start.startsWith(QLatin1String("installed copy"))) {
        const int fd =
            openat(folderFd, BuildFacts::installedMarker, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        close(fd);
    }
    // The child runs as a user the folder's modes bind: nobody, when this is root.
    QCOMPARE(fchmod(folderFd, folderWritable ? 0777 : root ? 0755 : 0555), 0);

    QByteArray program = path + "/child";
    QFile self(QCoreApplication::applicationFilePath());
    QVERIFY(self.open(QIODevice::ReadOnly));
    const QByteArray image = self.readAll();
    int memory = -1;
    if (start == "memory file") {
        memory = memfd_create("tilvex", 0);
        QVERIFY(memory >= 0);
        QCOMPARE(write(memory, image.constData(), size_t(image.size())), ssize_t(image.size()));
        program = "/proc/" + QByteArray::number(getpid()) + "/fd/" + QByteArray::number(memory);
    } else {
        const int fd = openat(folderFd, "child", O_WRONLY | O_CREAT | O_CLOEXEC, 0755);
        QVERIFY(fd >= 0);
        QCOMPARE(write(fd, image.constData(), size_t(image.size())), ssize_t(image.size()));
        close(fd);
    }
    const auto closeMemory = qScopeGuard([memory] {
        if (memory >= 0)
            close(memory);
    });

    // Started through a link with a plain name: QProcess would re-encode the
    // real path's bytes. The kernel still names the file the link leads to.
    const QString launcher = dir.filePath(QStringLiteral("start"));
    QCOMPARE(symlink(program.constData(), QFile::encodeName(launcher).constData()), 0);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/xdg"));
    child.setProcessEnvironment(environment);
    // The memory file lives in this process's /proc, which only its own user reaches.
    const bool drop = root && start != "memory file" && !asRoot;
    limitChild(child, -1, drop);
    child.start(launcher, {QString::fromLatin1(PlaceChildOption)});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    if (start == "deleted copy")
        QCOMPARE(unlinkat(folderFd, "child", 0), 0);
    child.write("go\n");
    child.closeWriteChannel();
    QVERIFY(child.waitForFinished());
    fchmod(folderFd, 0755);
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QByteArray wanted = beside ? (path + "/Tilvex.ini").toHex() + " 0"
                                     : QByteArray("/xdg/tilvex/Tilvex.ini").toHex() + " 1";
    QCOMPARE(child.readAllStandardOutput(), wanted);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], PlaceChildOption) == 0)
        return runPlaceChild();
    TestSettingsPlacePosix test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settingsplace_posix.moc"
