// The settings file on Windows: where it lives, reading its first bytes and
// replacing it, through the system's own file calls.
#include "settings/settingsfile_win.h"

#include <QRandomGenerator>

#include <algorithm>
#include <string>
#include <utility>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace {

const QString FileName = QStringLiteral("Tilvex.ini");

// Closes on every way out, so nothing is written after a failure is reported.
class Handle
{
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle()
    {
        if (isOpen())
            CloseHandle(m_handle);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    HANDLE get() const { return m_handle; }
    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    bool close()
    {
        const HANDLE handle = std::exchange(m_handle, INVALID_HANDLE_VALUE);
        return CloseHandle(handle) != 0;
    }

private:
    HANDLE m_handle;
};

// The form the file calls take with no length limit: "\\?\C:\..." or
// "\\?\UNC\server\share\...". Such a path is taken literally, so it is built
// from a clean absolute one.
std::wstring SystemPath(const QString &path)
{
    QString native = path;
    native.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (native.startsWith(QLatin1String("\\\\?\\")) || native.startsWith(QLatin1String("\\\\.\\")))
        return native.toStdWString();
    if (native.startsWith(QLatin1String("\\\\")))
        return (QLatin1String("\\\\?\\UNC\\") + native.mid(2)).toStdWString();
    if (native.size() >= 3 && native.at(1) == QLatin1Char(':') && native.at(2) == QLatin1Char('\\'))
        return (QLatin1String("\\\\?\\") + native).toStdWString();
    return native.toStdWString();
}

// Only a plain file on a disk holds settings: no folder, device or pipe, and no
// reparse point, whose target could be anything, another machine's share included.
bool IsPlainFile(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

// Up to size bytes from offset; fewer at the end of the file or on an error.
qsizetype ReadAt(HANDLE file, char *data, qsizetype size, qint64 offset)
{
    qsizetype done = 0;
    while (done < size) {
        OVERLAPPED at{};
        const quint64 position = quint64(offset + done);
        at.Offset = DWORD(position);
        at.OffsetHigh = DWORD(position >> 32);
        DWORD n = 0;
        if (!ReadFile(file, data + done, DWORD(size - done), &n, &at) || n == 0)
            break;
        done += n;
    }
    return done;
}

// How many of the bytes reached the file from offset on, stopping at the first refusal.
qsizetype WriteAt(HANDLE file, const char *data, qsizetype size, qint64 offset)
{
    qsizetype done = 0;
    while (done < size) {
        OVERLAPPED at{};
        const quint64 position = quint64(offset + done);
        at.Offset = DWORD(position);
        at.OffsetHigh = DWORD(position >> 32);
        DWORD n = 0;
        if (!WriteFile(file, data + done, DWORD(size - done), &n, &at) || n == 0)
            break;
        done += n;
    }
    return done;
}

bool SetSize(HANDLE file, qint64 size)
{
    LARGE_INTEGER at;
    at.QuadPart = size;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

enum class Entry { Missing, File, Other };

// What lies at path, without following a reparse point.
Entry Inspect(const std::wstring &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Entry::Missing
                                                                              : Entry::Other;
    }
    return data.dwFileAttributes &
                   (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)
               ? Entry::Other
               : Entry::File;
}

// Makes every missing folder on the way; the new ones inherit their parent's rights.
bool MakeFolders(const std::wstring &folder)
{
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return attributes & FILE_ATTRIBUTE_DIRECTORY;
    const std::size_t cut = folder.find_last_of(L'\\');
    // Never above the drive or share: "\\?\C:" and "\\?\UNC\server" are no folders to make.
    if (cut == std::wstring::npos || cut <= 6)
        return false;
    if (!MakeFolders(folder.substr(0, cut)))
        return false;
    return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

enum class Outcome { Saved, Failed, FolderRefused };

// A new file beside the old one takes its name once all its bytes are on
// disk. Replacing refuses an old file marked read-only, and one that another
// program holds open, at once: the save fails, it never waits.
Outcome ReplaceFile(const std::wstring &folder, const std::wstring &target, const QByteArray &bytes)
{
    std::wstring temp;
    HANDLE created = INVALID_HANDLE_VALUE;
    DWORD error = 0;
    for (int attempt = 0; attempt < 16 && created == INVALID_HANDLE_VALUE; ++attempt) {
        temp = folder + L"\\." + FileName.toStdWString() + L'.' +
               QString::number(QRandomGenerator::global()->generate64(), 36).toStdWString();
        created = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        error = GetLastError();
        if (created == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS &&
            error != ERROR_ALREADY_EXISTS)
            break;
    }
    if (created == INVALID_HANDLE_VALUE)
        return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ? Outcome::FolderRefused
                                                                            : Outcome::Failed;

    Handle file(created);
    bool saved = WriteAt(file.get(), bytes.constData(), bytes.size(), 0) == bytes.size() &&
                 FlushFileBuffers(file.get());
    saved = file.close() && saved;
    if (!saved || !MoveFileExW(temp.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temp.c_str());
        return Outcome::Failed;
    }
    return Outcome::Saved;
}

// For a folder that takes no new file: overwrite the file itself, opened for
// this program alone, so a second copy of the game waits its turn by failing;
// a write cut short is undone.
bool UpdateInPlace(const std::wstring &path, const QByteArray &bytes)
{
    Handle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    LARGE_INTEGER size;
    if (!file.isOpen() || !IsPlainFile(file.get()) || !GetFileSizeEx(file.get(), &size))
        return false;
    QByteArray old(qsizetype(std::min<qint64>(size.QuadPart, bytes.size())), '\0');
    if (ReadAt(file.get(), old.data(), old.size(), 0) != old.size())
        return false;

    const qsizetype written = WriteAt(file.get(), bytes.constData(), bytes.size(), 0);
    if (written == bytes.size() && SetSize(file.get(), bytes.size()) &&
        FlushFileBuffers(file.get()))
        return file.close();

    // Cut short: put the old bytes back over the new ones, and the old length.
    if (WriteAt(file.get(), old.constData(), std::min(written, old.size()), 0) ==
        std::min(written, old.size())) {
        LARGE_INTEGER now;
        if (GetFileSizeEx(file.get(), &now) &&
            (now.QuadPart == size.QuadPart || SetSize(file.get(), size.QuadPart)))
            FlushFileBuffers(file.get());
    }
    return false;
}

// The running program's own file, however long its path; empty when unknown.
QString ModuleFileName()
{
    std::wstring buffer(MAX_PATH, L'\0');
    // The system's longest path is 32767 characters.
    while (buffer.size() <= 65536) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return QString::fromWCharArray(buffer.data(), qsizetype(length));
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

// A file with a random name, gone again as soon as it is closed: the one
// check that no rights, share or write-protected medium can fool.
bool FolderTakesNewFiles(const QString &folder)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::wstring probe =
            SystemPath(folder + QLatin1Char('.') + FileName + QLatin1Char('.') +
                       QString::number(QRandomGenerator::global()->generate64(), 36));
        const HANDLE file =
            CreateFileW(probe.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

// A plain file that is not marked read-only and that the player may open to
// read and write. Another program holding it open hides the rights; the file
// is still the player's, and a save then says it failed.
bool FileWritable(const QString &fileName)
{
    const std::wstring path = SystemPath(fileName);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                      FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY))
        return false;
    Handle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.isOpen())
        return GetLastError() == ERROR_SHARING_VIOLATION;
    return IsPlainFile(file.get());
}

QString RoamingAppData()
{
    PWSTR path = nullptr;
    QString folder;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DONT_VERIFY, nullptr, &path) == S_OK)
        folder = QString::fromWCharArray(path);
    CoTaskMemFree(path);
    return folder;
}

} // namespace

QString ProgramFolderOf(const QString &moduleFileName)
{
    const qsizetype cut = std::max(moduleFileName.lastIndexOf(QLatin1Char('\\')),
                                   moduleFileName.lastIndexOf(QLatin1Char(':')));
    return cut < 0 ? QString() : moduleFileName.left(cut + 1);
}

WindowsSettingsPlace ChooseWindowsSettingsPlace(const WindowsSettingsPlaceFacts &facts)
{
    if (!facts.programFolder.isEmpty() && (facts.folderWritable || facts.fileWritable))
        return {facts.programFolder + FileName, false};
    if (facts.appData.isEmpty())
        return {};
    QString folder = facts.appData;
    while (folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    return {folder + QLatin1String("\\Tilvex\\") + FileName, true};
}

WindowsSettingsPlaceFacts CurrentWindowsSettingsPlaceFacts()
{
    WindowsSettingsPlaceFacts facts;
    facts.programFolder = ProgramFolderOf(ModuleFileName());
    if (!facts.programFolder.isEmpty()) {
        facts.folderWritable = FolderTakesNewFiles(facts.programFolder);
        facts.fileWritable = FileWritable(facts.programFolder + FileName);
    }
    facts.appData = RoamingAppData();
    return facts;
}

std::optional<QByteArray> ReadSettingsHead(const QString &fileName, qsizetype size)
{
    if (fileName.isEmpty())
        return std::nullopt;
    // Shared with readers only: a save under way fails this open at once
    // instead of being read half done, and nothing here ever waits.
    Handle file(CreateFileW(SystemPath(fileName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.isOpen() || !IsPlainFile(file.get()))
        return std::nullopt;
    QByteArray bytes(size, '\0');
    bytes.truncate(ReadAt(file.get(), bytes.data(), bytes.size(), 0));
    return bytes;
}

bool WriteSettingsFile(const QString &fileName, const QByteArray &bytes, bool makeFolders)
{
    if (fileName.isEmpty())
        return false;
    const std::wstring path = SystemPath(fileName);
    const Entry entry = Inspect(path);
    if (entry == Entry::Other)
        return false;
    const std::size_t cut = path.find_last_of(L'\\');
    if (cut == std::wstring::npos)
        return false;
    const std::wstring folder = path.substr(0, cut);
    if (entry == Entry::Missing && makeFolders && !MakeFolders(folder))
        return false;

    const Outcome outcome = ReplaceFile(folder, path, bytes);
    if (outcome != Outcome::FolderRefused)
        return outcome == Outcome::Saved;
    return entry == Entry::File && UpdateInPlace(path, bytes);
}
