// The settings file on Windows: paths stay UTF-16 from the module's file name
// to the calls that open the file, in the form that knows no length limit.
#include "settings/settingsfile.h"

#include "buildfacts.h"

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
    // False when the close reports a late error.
    bool close() { return CloseHandle(std::exchange(m_handle, INVALID_HANDLE_VALUE)) != 0; }

private:
    HANDLE m_handle;
};

std::wstring unitsOf(const QByteArray &native)
{
    std::wstring units(std::size_t(native.size() / 2), L'\0');
    std::copy_n(native.constData(), units.size() * 2, reinterpret_cast<char *>(units.data()));
    return units;
}

QByteArray nativeOf(const wchar_t *units, std::size_t count)
{
    return QByteArray(reinterpret_cast<const char *>(units), qsizetype(count * 2));
}

bool isSeparator(wchar_t unit)
{
    return unit == L'\\' || unit == L'/';
}

// The form the file calls take with no length limit: "\\?\C:\..." or
// "\\?\UNC\server\share\...". The system takes such a path literally, so it
// is made only from a full one.
std::wstring callPath(const std::wstring &path)
{
    if (path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0)
        return path;
    if (path.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + path.substr(2);
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\')
        return L"\\\\?\\" + path;
    return path;
}

std::wstring callPath(const NativePath &path)
{
    return callPath(unitsOf(path.native()));
}

// Only a plain file on a disk holds settings: no folder, device or pipe, and
// no reparse point, which may lead anywhere (another machine's share, a file
// still in the cloud) and whose opening may wait.
bool isPlainFile(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

OVERLAPPED overlappedAt(qint64 offset)
{
    OVERLAPPED at{};
    at.Offset = DWORD(quint64(offset));
    at.OffsetHigh = DWORD(quint64(offset) >> 32);
    return at;
}

// Up to size bytes from offset; fewer at the end of the file or on an error.
qsizetype readAt(HANDLE file, char *data, qsizetype size, qint64 offset)
{
    qsizetype done = 0;
    while (done < size) {
        OVERLAPPED at = overlappedAt(offset + done);
        DWORD n = 0;
        if (!ReadFile(file, data + done, DWORD(size - done), &n, &at) || n == 0)
            break;
        done += n;
    }
    return done;
}

// How many bytes reached the file from offset on, up to the first refusal.
qsizetype writeAt(HANDLE file, const char *data, qsizetype size, qint64 offset)
{
    qsizetype done = 0;
    while (done < size) {
        OVERLAPPED at = overlappedAt(offset + done);
        DWORD n = 0;
        if (!WriteFile(file, data + done, DWORD(size - done), &n, &at) || n == 0)
            break;
        done += n;
    }
    return done;
}

bool setSize(HANDLE file, qint64 size)
{
    LARGE_INTEGER at;
    at.QuadPart = size;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

// Whether the file goes with the process that made it, if it ends first.
bool setDeleteOnClose(HANDLE file, bool remove)
{
    FILE_DISPOSITION_INFO disposition{BOOLEAN(remove ? TRUE : FALSE)};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

enum class Entry { Missing, File, Other };

// What lies at path, without following a reparse point.
Entry inspect(const std::wstring &path)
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

// Held: another program has the file open and shares it with no one, so
// nothing can be done with it just now, though it is the player's.
enum class Access { Granted, Held, Refused };

// Whether the player may read and write the plain file at path: not marked
// read-only, and open for both at once.
Access fileAccess(const std::wstring &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY |
                      FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
        return Access::Refused;
    Handle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.isOpen())
        return GetLastError() == ERROR_SHARING_VIOLATION ? Access::Held : Access::Refused;
    return isPlainFile(file.get()) ? Access::Granted : Access::Refused;
}

// Makes every missing folder on the way; each takes its parent's rights,
// which in the player's own folders are the player's alone.
bool makeFolders(const std::wstring &folder)
{
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return attributes & FILE_ATTRIBUTE_DIRECTORY;
    const std::size_t cut = folder.find_last_of(L'\\');
    // Never above a drive or share: "\\?\C:" or "\\?\UNC\server" is no folder to make.
    if (cut == std::wstring::npos || cut <= 6)
        return false;
    if (!makeFolders(folder.substr(0, cut)))
        return false;
    return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

enum class Outcome { Saved, Failed, FolderRefused };

// A new file beside the old one takes its name once all its bytes are on
// disk. Until then it is gone with the process if that ends, so no kill
// leaves one behind.
Outcome replaceFile(const std::wstring &folder, const std::wstring &target, QByteArrayView bytes)
{
    std::wstring temp;
    HANDLE created = INVALID_HANDLE_VALUE;
    DWORD error = 0;
    const std::wstring name = target.substr(target.find_last_of(L'\\') + 1);
    for (int attempt = 0; attempt < 16 && created == INVALID_HANDLE_VALUE; ++attempt) {
        temp = folder + L"\\." + name + L'.' +
               QString::number(QRandomGenerator::global()->generate64(), 36).toStdWString();
        created = CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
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
    // A file system that cannot mark it still saves; only a kill may leave it then.
    const bool marked = setDeleteOnClose(file.get(), true);
    bool saved = writeAt(file.get(), bytes.data(), bytes.size(), 0) == bytes.size() &&
                 FlushFileBuffers(file.get()) && (!marked || setDeleteOnClose(file.get(), false));
    saved = file.close() && saved;
    if (!saved) {
        DeleteFileW(temp.c_str());
        return Outcome::Failed;
    }
    // Refused at once, never waited for, when another program holds the old file.
    if (!MoveFileExW(temp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temp.c_str());
        return Outcome::Failed;
    }
    return Outcome::Saved;
}

// For a folder that takes no new file: overwrite the file itself, opened for
// this process alone, so a second copy of the game fails instead of mixing
// its bytes in; a write cut short is undone under the same hold.
bool updateInPlace(const std::wstring &path, QByteArrayView bytes)
{
    Handle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    LARGE_INTEGER size;
    if (!file.isOpen() || !isPlainFile(file.get()) || !GetFileSizeEx(file.get(), &size))
        return false;
    QByteArray old(qsizetype(std::min<qint64>(size.QuadPart, bytes.size())), '\0');
    if (readAt(file.get(), old.data(), old.size(), 0) != old.size())
        return false;

    const qsizetype written = writeAt(file.get(), bytes.data(), bytes.size(), 0);
    if (written == bytes.size() && setSize(file.get(), bytes.size()) &&
        FlushFileBuffers(file.get()))
        return file.close();

    // Cut short: put the old bytes back over the new ones, and the old length.
    const qsizetype changed = std::min(written, old.size());
    if (writeAt(file.get(), old.constData(), changed, 0) == changed) {
        LARGE_INTEGER now;
        if (GetFileSizeEx(file.get(), &now) &&
            (now.QuadPart == size.QuadPart || setSize(file.get(), size.QuadPart)))
            FlushFileBuffers(file.get());
    }
    return false;
}

// The running program's own file, however long its path; empty when unknown.
std::wstring moduleFileName()
{
    std::wstring buffer(MAX_PATH, L'\0');
    // The system's paths stop short of 32768 characters.
    while (buffer.size() <= 65536) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return buffer.substr(0, length);
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

// A file with a random name, gone again as soon as it is closed: the one
// check that rights, a share's own rules and a write-protected medium all answer.
bool folderTakesNewFiles(const std::wstring &folder)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::wstring probe =
            folder + L'.' + SettingsFileBaseName.toString().toStdWString() + L'.' +
            QString::number(QRandomGenerator::global()->generate64(), 36).toStdWString();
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

NativePath roamingAppData()
{
    PWSTR path = nullptr;
    NativePath folder;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DONT_VERIFY, nullptr, &path) ==
            S_OK &&
        path[0] != L'\0')
        folder = NativePath::fromNative(nativeOf(path, wcslen(path)));
    CoTaskMemFree(path);
    return folder;
}

} // namespace

NativePath NativePath::fromString(const QString &path)
{
    QString native = path;
    native.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return NativePath(
        nativeOf(reinterpret_cast<const wchar_t *>(native.utf16()), std::size_t(native.size())));
}

QString NativePath::toString() const
{
    const std::wstring units = unitsOf(m_native);
    return QString::fromWCharArray(units.data(), qsizetype(units.size()));
}

NativePath NativePath::joined(QStringView child) const
{
    std::wstring path = unitsOf(m_native);
    if (path.empty() || !isSeparator(path.back()))
        path += L'\\';
    for (const QChar unit : child)
        path += unit == QLatin1Char('/') ? L'\\' : wchar_t(unit.unicode());
    return NativePath(nativeOf(path.data(), path.size()));
}

SettingsPlaceFacts currentSettingsPlaceFacts()
{
    SettingsPlaceFacts facts;
    const std::wstring module = moduleFileName();
    // The folder ends at the last "\" or ":"; a "/" never comes from the system.
    const std::size_t cut = module.find_last_of(L"\\:");
    if (cut != std::wstring::npos) {
        const std::wstring folder = module.substr(0, cut + 1);
        facts.programFolder = NativePath::fromNative(nativeOf(folder.data(), folder.size()));
        // Unless the folder says plainly that there is no mark, count the copy installed.
        const std::wstring mark =
            callPath(facts.programFolder.joined(QString::fromLatin1(BuildFacts::installedMarker)));
        if (GetFileAttributesW(mark.c_str()) != INVALID_FILE_ATTRIBUTES) {
            facts.installed = true;
        } else {
            const DWORD error = GetLastError();
            facts.installed = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
        }
        facts.folderWritable = folderTakesNewFiles(callPath(folder));
        facts.fileWritable =
            fileAccess(callPath(facts.programFolder.joined(SettingsFileBaseName))) !=
            Access::Refused;
    }
    if (const NativePath appData = roamingAppData(); !appData.isEmpty())
        facts.perUserFolder = appData.joined(u"Tilvex/");
    return facts;
}

std::optional<QByteArray> readSettingsFile(const NativePath &file, qsizetype size)
{
    if (file.isEmpty())
        return std::nullopt;
    // Shared with readers only: a save under way makes this fail at once
    // rather than read it half done; nothing here ever waits.
    Handle handle(CreateFileW(callPath(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.isOpen() || !isPlainFile(handle.get()))
        return std::nullopt;
    QByteArray bytes(size, '\0');
    bytes.truncate(readAt(handle.get(), bytes.data(), bytes.size(), 0));
    return bytes;
}

bool writeSettingsFile(const NativePath &file, QByteArrayView bytes, SettingsFolder folder)
{
    if (file.isEmpty())
        return false;
    const std::wstring path = callPath(file);
    const std::size_t cut = path.find_last_of(L'\\');
    if (cut == std::wstring::npos)
        return false;
    const std::wstring folderPath = path.substr(0, cut);
    const Entry entry = inspect(path);
    // A folder, device or reparse point in its place is no settings file; a
    // file marked read-only is kept as it is; one held by another program
    // fails the save at once.
    if (entry == Entry::Other || (entry == Entry::File && fileAccess(path) != Access::Granted))
        return false;
    if (entry == Entry::Missing && folder == SettingsFolder::MadeOnSave && !makeFolders(folderPath))
        return false;

    const Outcome outcome = replaceFile(folderPath, path, bytes);
    if (outcome != Outcome::FolderRefused)
        return outcome == Outcome::Saved;
    return entry == Entry::File && updateInPlace(path, bytes);
}
