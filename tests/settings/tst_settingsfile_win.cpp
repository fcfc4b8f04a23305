// The settings file on Windows: its place beside the program or in the player's
// application data, loading that never waits, and failed saves that keep the old bytes.
#include "settings/globals.h"
#include "settings/settingsfile.h"
#include "settings/settingsplace.h"
#include "settings/settingsrecord.h"
#include "settings/settingsstore.h"
#include "settingsfiles.h"
#include "tests/common/expectedtexts.h"
#include "tests/common/messagerecorder.h"
#include "tests/common/settingsrecordtext.h"

#include "buildfacts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

// Child modes of this program. --place-and-save loads from its own place and
// saves 262144, 0, false there, printing "place|per-user|steps loaded" and each
// error dialog's text on lines of their own, then "saved" or "failed". --save
// FILE saves the same to FILE and prints "saved" or "failed" and, for each
// error dialog, its text and the file's bytes in hex at that moment, as
// "text|hex". --hold FILE opens FILE for itself alone and prints "held", until
// its input ends; --hold FILE writing opens it for writing, as a program half
// way through writing it does, sharing it with readers and writers.
constexpr char PlaceAndSaveOption[] = "--place-and-save";
constexpr char SaveOption[] = "--save";
constexpr char HoldOption[] = "--hold";

const QByteArray Saved = QByteArray::fromHex("000004000000000000");
const QByteArray Old = QByteArray::fromHex("640000000100000001");

void printLine(const QString &text)
{
    QFile out;
    if (out.open(stdout, QIODevice::WriteOnly))
        out.write((text + QLatin1Char('\n')).toUtf8());
}

int runPlaceAndSave()
{
    QStringList dialogs;
    const MessageDialogHook previous = setMessageDialogHook([&](const QString &text, MessageKind) {
        dialogs << text;
        return MessageResult::Ok;
    });
    const SettingsPlace place = currentSettingsPlace();
    LoadSettings();
    Globals::setSettings({262144, 0, false});
    const bool saved = SaveSettings(true);
    setMessageDialogHook(previous);
    printLine(place.fileName.toString() + QLatin1Char('|') + QString::number(place.perUser));
    for (const QString &dialog : std::as_const(dialogs))
        printLine(dialog);
    printLine(saved ? QStringLiteral("saved") : QStringLiteral("failed"));
    return 0;
}

int runSave(const QString &fileName)
{
    const NotedSave noted = saveNotingDialogs(fileName);
    printLine(noted.saved ? QStringLiteral("saved") : QStringLiteral("failed"));
    for (const QString &dialog : noted.dialogs)
        printLine(dialog);
    return 0;
}

int runHold(const QString &fileName, bool writing)
{
    const HANDLE file =
        CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(fileName).utf16()),
                    GENERIC_READ | GENERIC_WRITE, writing ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 2;
    printLine(QStringLiteral("held"));
    char byte;
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &read, nullptr) && read == 1) {
    }
    CloseHandle(file);
    return 0;
}

// Wine runs Linux programs too, and keeps Windows' rights apart from the
// files' own modes, which are what it obeys: the folder and file-size rows
// set those through the host. Unavailable on Windows itself.
class Host
{
public:
    static bool available() { return wineUnixName() != nullptr; }

    static QByteArray unixPath(const QString &path)
    {
        char *name = wineUnixName()(
            reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()));
        if (!name)
            return {};
        const QByteArray unix(name);
        HeapFree(GetProcessHeap(), 0, name);
        return unix;
    }

    // Runs script with the host's sh; its exit status, or nothing when it
    // never reported one. Wine gives no handle to a Linux process: the script
    // says it is done through a file of its own.
    static std::optional<int> run(const QString &scratch, const QByteArray &script)
    {
        const QString done = scratch + QStringLiteral("/done-") +
                             QString::number(QRandomGenerator::global()->generate(), 36);
        const QByteArray marker = unixPath(done);
        const QByteArray command =
            script + "\necho $? > '" + marker + ".new' && mv '" + marker + ".new' '" + marker + "'";
        std::wstring line = L"sh -c \"" + QString::fromUtf8(command).toStdWString() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &startup, &process))
            return std::nullopt;
        if (process.hProcess)
            CloseHandle(process.hProcess);
        if (process.hThread)
            CloseHandle(process.hThread);
        if (!QTest::qWaitFor([&] { return QFile::exists(done); }, 120000))
            return std::nullopt;
        bool ok = false;
        const int status = readBytes(done).trimmed().toInt(&ok);
        QFile::remove(done);
        return ok ? std::optional<int>(status) : std::nullopt;
    }

private:
    using UnixName = char *(__cdecl *)(const wchar_t *);
    static UnixName wineUnixName()
    {
        return reinterpret_cast<UnixName>(reinterpret_cast<void *>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    }
};

// The file's identity: the same file, not a replacement with the same name.
std::optional<std::pair<DWORD, quint64>> FileIdentity(const QString &fileName)
{
    const HANDLE file = CreateFileW(
        reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(fileName).utf16()), 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!known)
        return std::nullopt;
    return std::pair{info.dwVolumeSerialNumber,
                     (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

QString nativeOf(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A child's output, line by line, whatever its line ends.
QStringList linesOf(const QByteArray &output)
{
    QStringList lines;
    for (const QString &line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}

// Another program holding the file for itself alone, until it is let go.
class Holder
{
public:
    // writing: as a program writing it, sharing it with readers and writers.
    explicit Holder(const QString &fileName, bool writing = false)
    {
        QStringList arguments{QString::fromLatin1(HoldOption), fileName};
        if (writing)
            arguments << QStringLiteral("writing");
        m_process.start(QCoreApplication::applicationFilePath(), arguments);
        m_held = m_process.waitForReadyRead(60000) && m_process.readLine().trimmed() == "held";
    }
    ~Holder()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(60000);
    }
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;

    bool held() const { return m_held; }

private:
    QProcess m_process;
    bool m_held = false;
};

} // namespace

class TestSettingsFileWin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void paths_data();
    void paths();
    void place_data();
    void place();
    void heldByAnotherProgram_data();
    void heldByAnotherProgram();
    void cutShort_data();
    void cutShort();
    void reparsePoint();

private:
    // Runs "copy.exe" in folder in the given mode; its output lines. Through
    // the host: the way past a path too long for starting a Windows program.
    QStringList runCopy(const QString &folder, const QString &mode, bool viaHost);
    // The folder's Unix mode through the host: read-only or back to writable.
    void setFolderWritable(const QString &folder, bool writable);
    QString appDataFile() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_lockedFolders;
};

void TestSettingsFileWin::init()
{
    Globals::setSettings({7, 0, false});
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QDir(QFileInfo(appDataFile()).path()).removeRecursively();
}

void TestSettingsFileWin::cleanup()
{
    for (const QString &folder : std::as_const(m_lockedFolders))
        setFolderWritable(folder, true);
    m_lockedFolders.clear();
    QDir(QFileInfo(appDataFile()).path()).removeRecursively();
    m_dir.reset();
}

QString TestSettingsFileWin::appDataFile() const
{
    return qEnvironmentVariable("APPDATA") + QStringLiteral("/Tilvex/Tilvex.ini");
}

void TestSettingsFileWin::setFolderWritable(const QString &folder, bool writable)
{
    const QByteArray path = Host::unixPath(folder);
    QVERIFY2(!path.isEmpty(), qPrintable(folder));
    const std::optional<int> status =
        Host::run(m_dir->path(), (writable ? "chmod 0755 '" : "chmod 0555 '") + path + '\'');
    QCOMPARE(status, std::optional<int>(0));
    if (!writable) {
        m_lockedFolders << folder;
        // Root writes anywhere: the rows mean something only for a player.
        QFile probe(folder + QStringLiteral("/probe"));
        QVERIFY2(!probe.open(QIODevice::WriteOnly),
                 "the read-only folder takes files: run this as an unprivileged account");
    }
}

QStringList TestSettingsFileWin::runCopy(const QString &folder, const QString &mode, bool viaHost)
{
    const QString program = folder + QStringLiteral("/copy.exe");
    if (viaHost) {
        // Its output goes through a pipe, which no file-size limit cuts.
        const QString out = m_dir->filePath(QStringLiteral("out.txt"));
        const QByteArray script = "wine '" + Host::unixPath(program) + "' " + mode.toUtf8() +
                                  " | cat > '" + Host::unixPath(out) + '\'';
        const std::optional<int> status = Host::run(m_dir->path(), script);
        if (status != 0)
            return {QStringLiteral("the host's run ended with ") +
                    QString::number(status.value_or(-1))};
        return linesOf(readBytes(out));
    }
    QProcess child;
    child.start(program, QProcess::splitCommand(mode));
    if (!child.waitForFinished(120000))
        return {QStringLiteral("did not finish: ") + child.errorString()};
    return linesOf(child.readAllStandardOutput());
}

void TestSettingsFileWin::paths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("child");
    QTest::addColumn<QString>("joined");

    QTest::newRow("folder with a separator") << "C:\\Games\\"
                                             << "Tilvex.ini"
                                             << "C:\\Games\\Tilvex.ini";
    QTest::newRow("folder without one") << "C:\\Games"
                                        << "Tilvex.ini"
                                        << "C:\\Games\\Tilvex.ini";
    QTest::newRow("slashes become backslashes") << "C:/Users/Игрок/AppData/Roaming"
                                                << "Tilvex/"
                                                << "C:\\Users\\Игрок\\AppData\\Roaming\\Tilvex\\";
    QTest::newRow("a drive's root") << "D:\\"
                                    << "Tilvex.ini"
                                    << "D:\\Tilvex.ini";
    QTest::newRow("a share") << "\\\\server\\games"
                             << "Tilvex.ini"
                             << "\\\\server\\games\\Tilvex.ini";
}

// Paths are UTF-16 from end to end, shown with backslashes.
void TestSettingsFileWin::paths()
{
    QFETCH(QString, text);
    QFETCH(QString, child);
    QFETCH(QString, joined);
    const NativePath path = NativePath::fromString(text).joined(child);
    QCOMPARE(path.toString(), joined);
    QCOMPARE(path.native().size(), joined.size() * 2);
    QCOMPARE(path, NativePath::fromString(joined));
}

void TestSettingsFileWin::place_data()
{
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<QString>("inPlace"); // what "Tilvex.ini" is: none, file, read-only, folder
    QTest::addColumn<bool>("deep");       // the folder's path is longer than MAX_PATH
    QTest::addColumn<bool>("perUser");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("installed"); // the install's mark beside the program

    QTest::newRow("beside the program") << true << "none" << false << false << true << false;
    QTest::newRow("beside, replacing the file")
        << true << "file" << false << false << true << false;
    QTest::newRow("beside, in a folder deeper than MAX_PATH")
        << true << "none" << true << false << true << false;
    QTest::newRow("beside, the file marked read-only")
        << true << "read-only" << false << false << false << false;
    QTest::newRow("beside, a folder named Tilvex.ini")
        << true << "folder" << false << false << false << false;
    QTest::newRow("read-only folder, writable file: in place")
        << false << "file" << false << false << true << false;
    QTest::newRow("read-only folder, no file: the player's own")
        << false << "none" << false << true << true << false;
    QTest::newRow("read-only folder and file: the player's own")
        << false << "read-only" << false << true << true << false;
    QTest::newRow("read-only folder, a folder named Tilvex.ini: the player's own")
        << false << "folder" << false << true << true << false;
    // Nothing lands in an install, even from one who may write there.
    QTest::newRow("installed, writable folder: the player's own")
        << true << "none" << false << true << true << true;
    QTest::newRow("installed, writable file: the player's own")
        << true << "file" << false << true << true << true;
}

// A copy of the program in a folder of each kind finds its place from its
// own file name and saves there.
void TestSettingsFileWin::place()
{
    QFETCH(bool, folderWritable);
    QFETCH(QString, inPlace);
    QFETCH(bool, deep);
    QFETCH(bool, perUser);
    QFETCH(bool, saved);
    QFETCH(bool, installed);
    if ((!folderWritable || deep) && !Host::available())
        QSKIP("the folder's rights and its long path go through Wine's host");

    QString folder = m_dir->filePath(QStringLiteral("game"));
    if (deep) {
        while (folder.size() <= MAX_PATH)
            folder += QStringLiteral("/") + QString(60, QLatin1Char('d'));
    }
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), folder + "/copy.exe"));
    if (installed)
        QVERIFY(writeBytes(folder + QLatin1Char('/') + QLatin1String(BuildFacts::installedMarker),
                           "installed\n"));
    const QString beside = folder + QStringLiteral("/Tilvex.ini");
    if (inPlace == "file" || inPlace == "read-only")
        QVERIFY(writeBytes(beside, Old));
    if (inPlace == "read-only")
        QVERIFY(QFile::setPermissions(beside, QFile::ReadOwner | QFile::ReadUser));
    if (inPlace == "folder")
        QVERIFY(QDir(folder).mkdir(QStringLiteral("Tilvex.ini")));
    const std::optional<std::pair<DWORD, quint64>> before = FileIdentity(beside);
    if (!folderWritable)
        setFolderWritable(folder, false);
    if (QTest::currentTestFailed())
        return;
    const QStringList entries = entriesOf(folder);

    const QStringList lines = runCopy(folder, QString::fromLatin1(PlaceAndSaveOption), deep);
    const QString file = perUser ? appDataFile() : beside;
    QStringList wanted{nativeOf(file) + QLatin1Char('|') + QString::number(perUser)};
    if (!saved)
        wanted << ExpectedText::saveError(file);
    wanted << (saved ? QStringLiteral("saved") : QStringLiteral("failed"));
    QCOMPARE(lines.join(QLatin1Char('\n')).toLower(), wanted.join(QLatin1Char('\n')).toLower());

    QStringList wantedEntries = entries;
    if (!perUser && saved && inPlace == "none")
        wantedEntries << QStringLiteral("Tilvex.ini");
    wantedEntries.sort();
    QCOMPARE(entriesOf(folder), wantedEntries);
    if (perUser || inPlace != "folder")
        QCOMPARE(readBytes(file), saved ? Saved : Old);
    if (!perUser && !folderWritable)
        QCOMPARE(FileIdentity(beside), before);
}

void TestSettingsFileWin::heldByAnotherProgram_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("writing"); // held for writing, shared, rather than for itself alone
    QTest::newRow("loading: the values with no file, silently") << false << false;
    QTest::newRow("saving: the error, and the old bytes whole") << true << false;
    // It may be half way through the record: never read alongside it.
    QTest::newRow("loading beside a writer that shares it: the values with no file, silently")
        << false << true;
}

// Another program holding the file open: nothing here waits.
void TestSettingsFileWin::heldByAnotherProgram()
{
    QFETCH(bool, save);
    QFETCH(bool, writing);
    const QString fileName = m_dir->filePath(QStringLiteral("Tilvex.ini"));
    QVERIFY(writeBytes(fileName, Old));
    {
        Holder holder(fileName, writing);
        QVERIFY(holder.held());
        MessageRecorder messages;
        if (save) {
            setSettingsFile(NativePath::fromString(fileName));
            Globals::setSettings({262144, 0, false});
            QVERIFY(!SaveSettings(true));
            QCOMPARE(messages.texts, QStringList{ExpectedText::saveError(fileName)});
        } else {
            LoadSettings(NativePath::fromString(fileName));
            QCOMPARE(Globals::settings(), (SettingsRecord{32, 0, false}));
            QVERIFY(messages.texts.isEmpty());
        }
    }
    QCOMPARE(readBytes(fileName), Old);
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QStringLiteral("Tilvex.ini")});
}

void TestSettingsFileWin::cutShort_data()
{
    QTest::addColumn<bool>("inPlace"); // the folder takes no new file
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<int>("limit");   // bytes a file may grow to
    QTest::addColumn<bool>("killed"); // by the limit's signal, at the write it cuts

    QTest::newRow("new file, nothing written") << false << Old << 0 << false;
    QTest::newRow("new file, cut at 4") << false << Old << 4 << false;
    QTest::newRow("new file, ninth byte refused") << false << Old << 8 << false;
    QTest::newRow("new file, killed at the cut") << false << Old << 4 << true;
    QTest::newRow("in place, cut at 4") << true << Old << 4 << false;
    QTest::newRow("in place, ninth byte refused") << true << Old << 8 << false;
    QTest::newRow("in place, shorter old file, cut at 6")
        << true << QByteArray::fromHex("e8030000") << 6 << false;
}

// A save whose writes the system cuts short fails, says so while the old
// bytes are whole, and leaves them and nothing else; killed there, it leaves
// the same. The cut is the host's file-size limit on a copy run under Wine,
// the one way to end a write part way.
void TestSettingsFileWin::cutShort()
{
    QFETCH(bool, inPlace);
    QFETCH(QByteArray, old);
    QFETCH(int, limit);
    QFETCH(bool, killed);
    if (!Host::available())
        QSKIP("the file-size limit is set through Wine's host");

    const QString folder = m_dir->filePath(QStringLiteral("game"));
    QVERIFY(QDir().mkpath(folder));
    const QString fileName = folder + QStringLiteral("/Tilvex.ini");
    QVERIFY(writeBytes(fileName, old));
    const std::optional<std::pair<DWORD, quint64>> before = FileIdentity(fileName);
    if (inPlace)
        setFolderWritable(folder, false);
    if (QTest::currentTestFailed())
        return;

    // The limit's signal ends the copy; ignored, the write comes back short.
    // The output goes through a pipe, which no file-size limit cuts.
    const QByteArray out = Host::unixPath(m_dir->filePath(QStringLiteral("out.txt")));
    const QByteArray script = (killed ? "" : "trap '' XFSZ; ") + QByteArray("prlimit --fsize=") +
                              QByteArray::number(limit) + ':' + QByteArray::number(limit) +
                              " wine '" + Host::unixPath(QCoreApplication::applicationFilePath()) +
                              "' " + SaveOption + " '" + nativeOf(fileName).toUtf8() +
                              "' | cat > '" + out + '\'';
    QCOMPARE(Host::run(m_dir->path(), script), std::optional<int>(0));
    const QStringList lines = linesOf(readBytes(m_dir->filePath(QStringLiteral("out.txt"))));
    if (killed)
        QCOMPARE(lines, QStringList());
    else
        QCOMPARE(lines, (QStringList{QStringLiteral("failed"),
                                     ExpectedText::saveError(fileName) + QLatin1Char('|') +
                                         QString::fromLatin1(old.toHex())}));
    QCOMPARE(readBytes(fileName), old);
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("Tilvex.ini")});
    if (inPlace)
        QCOMPARE(FileIdentity(fileName), before);
}

// A reparse point in the file's place may lead anywhere: neither loading nor
// saving follows it. Where Wine presents none, there is nothing to test.
void TestSettingsFileWin::reparsePoint()
{
    const QString target = m_dir->filePath(QStringLiteral("elsewhere.ini"));
    QVERIFY(writeBytes(target, Old));
    const QString fileName = m_dir->filePath(QStringLiteral("Tilvex.ini"));
    const std::wstring link = nativeOf(fileName).toStdWString();
    // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE, which older headers lack.
    constexpr DWORD Unprivileged = 0x2;
    const bool made =
        CreateSymbolicLinkW(link.c_str(), nativeOf(target).toStdWString().c_str(), Unprivileged);
    const DWORD error = made ? 0 : GetLastError();
    // Wine may say it made one and make nothing.
    const bool there = GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!there && Host::available()) {
        // The host's own link, however Wine shows it.
        const std::optional<int> status =
            Host::run(m_dir->path(),
                      "ln -s '" + Host::unixPath(target) + "' '" + Host::unixPath(fileName) + '\'');
        QCOMPARE(status, std::optional<int>(0));
    }
    const DWORD attributes = GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        QSKIP(qPrintable(QStringLiteral("Wine presents no reparse point here: CreateSymbolicLinkW "
                                        "%1, and %2 shows with attributes %3")
                             .arg(made ? QStringLiteral("said it made one")
                                       : QStringLiteral("failed with %1").arg(error))
                             .arg(there ? QStringLiteral("it") : QStringLiteral("the host's link"))
                             .arg(attributes, 0, 16)));

    MessageRecorder messages;
    LoadSettings(NativePath::fromString(fileName));
    QCOMPARE(Globals::settings(), (SettingsRecord{32, 0, false}));
    QVERIFY(messages.texts.isEmpty());
    Globals::setSettings({262144, 0, false});
    QVERIFY(!SaveSettings(true));
    QCOMPARE(messages.texts, QStringList{ExpectedText::saveError(fileName)});
    QCOMPARE(readBytes(target), Old);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 2 && arguments[1] == QLatin1String(PlaceAndSaveOption))
        return runPlaceAndSave();
    if (arguments.size() == 3 && arguments[1] == QLatin1String(SaveOption))
        return runSave(arguments[2]);
    if ((arguments.size() == 3 || arguments.size() == 4) &&
        arguments[1] == QLatin1String(HoldOption))
        return runHold(arguments[2], arguments.size() == 4);
    TestSettingsFileWin test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsfile_win.moc"
