// The settings file on POSIX systems: paths stay bytes from the kernel's name
// for the executable to the calls that open the file, and every call works
// relative to an open folder, so no path length limits it.
#include "settings/settingsfile_posix.h"
#include "settings/settingsfile.h"

#include "buildfacts.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace {

// Closes on every way out, so nothing is written after a failure is reported.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // False when the close reports a late write error.
    bool close() { return ::close(std::exchange(m_fd, -1)) == 0; }

private:
    void reset()
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }
    int m_fd = -1;
};

// A folder, and a name in it that is not "." or "..".
struct Entry
{
    Descriptor folder;
    QByteArray name;
};

// Longer chains of links than the kernel follows are a loop.
constexpr int MaxLinks = 40;

bool isAbsolute(QByteArrayView path)
{
    return path.startsWith('/');
}

// Kernel file systems whose files are views of the system itself: writing
// one changes the machine, reading one reads no settings.
bool isPseudoFileSystem(int fd)
{
    struct statfs system;
    if (fstatfs(fd, &system) != 0)
        return true;
    switch (system.f_type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
    case 0x62656570: // configfs
    case 0x65735543: // fusectl
        return true;
    default:
        return false;
    }
}

// The folder at path, reached one name at a time from base (or from "/" for
// an absolute path), so that the path's length is no limit; with make, each
// missing folder on the way is made for the player alone.
Descriptor openFolder(int base, QByteArrayView path, bool make = false)
{
    Descriptor folder(isAbsolute(path)   ? open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)
                      : base == AT_FDCWD ? open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                         : fcntl(base, F_DUPFD_CLOEXEC, 0));
    qsizetype start = 0;
    while (folder.isOpen() && start < path.size()) {
        qsizetype end = path.indexOf('/', start);
        if (end < 0)
            end = path.size();
        const QByteArray name = path.sliced(start, end - start).toByteArray();
        start = end + 1;
        if (name.isEmpty() || name == ".")
            continue;
        int next = openat(folder.get(), name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && make &&
            (mkdirat(folder.get(), name.constData(), 0700) == 0 || errno == EEXIST))
            next = openat(folder.get(), name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        folder = Descriptor(next);
    }
    return folder;
}

// "folder/name" split at the last "/"; a name alone lives in ".".
std::pair<QByteArrayView, QByteArrayView> splitPath(QByteArrayView path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {".", path};
    return {slash == 0 ? QByteArrayView("/") : path.first(slash), path.sliced(slash + 1)};
}

// The kernel's rule for links in a sticky folder that everyone may write
// (/tmp), kept for every folder that anyone but the player and root may
// write, sticky or not: a link another user planted there is not followed,
// or a group's member could have the player's save overwrite the player's
// own files. These links are followed by hand, so the rule is kept by hand.
bool mayFollow(int folder, const struct stat &link)
{
    struct stat status;
    if (fstat(folder, &status) != 0)
        return false;
    const uid_t player = geteuid();
    const bool shared =
        (status.st_mode & (S_IWGRP | S_IWOTH)) || (status.st_uid != player && status.st_uid != 0);
    return !shared || link.st_uid == player || link.st_uid == 0;
}

QByteArray readLink(int folder, const QByteArray &name)
{
    QByteArray target(256, '\0');
    for (;;) {
        const ssize_t length = readlinkat(folder, name.constData(), target.data(), target.size());
        if (length < 0)
            return {};
        if (length < target.size())
            return target.left(length);
        target.resize(target.size() * 2);
    }
}

// Where path leads: the folder and the name that is no link, the links on the
// way followed (the last one need not lead to an existing file). Nothing for
// a folder that cannot be reached, a link loop, or a file system of the
// kernel's own.
std::optional<Entry> locate(QByteArrayView path, bool makeFolders)
{
    auto [folderPath, name] = splitPath(path);
    Entry entry{openFolder(AT_FDCWD, folderPath, makeFolders), name.toByteArray()};
    for (int links = 0; entry.folder.isOpen(); ++links) {
        if (entry.name.isEmpty() || entry.name == "." || entry.name == "..")
            return std::nullopt;
        if (isPseudoFileSystem(entry.folder.get()))
            return std::nullopt;
        struct stat status;
        if (fstatat(entry.folder.get(), entry.name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? std::optional(std::move(entry)) : std::nullopt;
        if (!S_ISLNK(status.st_mode))
            return entry;
        if (links == MaxLinks || !mayFollow(entry.folder.get(), status))
            return std::nullopt;
        const QByteArray target = readLink(entry.folder.get(), entry.name);
        if (target.isEmpty())
            return std::nullopt;
        std::tie(folderPath, name) = splitPath(target);
        entry.folder = openFolder(entry.folder.get(), folderPath);
        entry.name = name.toByteArray();
    }
    return std::nullopt;
}

bool isRegularFile(int fd)
{
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// A file system that cannot sync says EINVAL: nothing more can be done there.
bool syncFile(int fd)
{
    return fsync(fd) == 0 || errno == EINVAL;
}

// Up to size bytes from offset; fewer at the end of the file or on an error.
qsizetype readAt(int fd, char *data, qsizetype size, off_t offset)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, data + done, size_t(size - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

// One write, never a second after a short one: past a file-size limit a
// further write raises SIGXFSZ instead of failing.
ssize_t writeAt(int fd, QByteArrayView bytes, off_t offset)
{
    ssize_t written;
    do
        written = pwrite(fd, bytes.data(), size_t(bytes.size()), offset);
    while (written < 0 && errno == EINTR);
    return written;
}

// SIGXFSZ ignored for the scope, so that a write past the process's file-size
// limit fails with EFBIG instead of ending the program.
class FileSizeSignalIgnored
{
public:
    FileSizeSignalIgnored()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        m_restore = sigaction(SIGXFSZ, &ignore, &m_previous) == 0;
    }
    ~FileSizeSignalIgnored()
    {
        if (m_restore)
            sigaction(SIGXFSZ, &m_previous, nullptr);
    }
    FileSizeSignalIgnored(const FileSizeSignalIgnored &) = delete;
    FileSizeSignalIgnored &operator=(const FileSizeSignalIgnored &) = delete;

private:
    struct sigaction m_previous = {};
    bool m_restore = false;
};

// A file no one may write, or the player may not, is marked read-only: root
// is held to the mark too.
bool isReadOnly(int folder, const QByteArray &name, const struct stat &status)
{
    return (status.st_mode & 0222) == 0 ||
           faccessat(folder, name.constData(), W_OK, AT_EACCESS) != 0;
}

// The old file's permissions, and always the saver's own right to read and
// write it. Best effort: some file systems keep no modes and refuse chmod.
void setMode(int fd, const struct stat *old)
{
    struct stat status;
    if (fstat(fd, &status) != 0)
        return;
    const mode_t wanted = (old ? old->st_mode : status.st_mode) & 0777;
    if ((status.st_mode & 0777) != (wanted | S_IRUSR | S_IWUSR))
        fchmod(fd, wanted | S_IRUSR | S_IWUSR);
}

QByteArray temporaryName(const QByteArray &name)
{
    return '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

// Whether entry is a name temporaryName(name) gives: a 64-bit number in base 36.
bool isTemporaryName(QByteArrayView entry, const QByteArray &name)
{
    const qsizetype digits = entry.size() - name.size() - 2;
    if (digits < 1 || digits > 13 || !entry.startsWith('.') ||
        entry.sliced(1, name.size()) != name || entry[name.size() + 1] != '.')
        return false;
    const QByteArrayView number = entry.last(digits);
    return std::all_of(number.begin(), number.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

// Writing nine bytes and syncing them takes no save an hour: a temporary file
// untouched for that long was left by one that was killed before its rename.
constexpr time_t StaleTemporaryAge = 60 * 60;

// Removes what saves killed part way left beside the file: regular files of
// the player's own under the save's temporary names, and only stale ones, so
// that another instance's save under way keeps its file.
void sweepTemporaries(int folder, const QByteArray &name)
{
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR *listing = fdopendir(fd);
    if (!listing) {
        close(fd);
        return;
    }
    const time_t now = time(nullptr);
    while (const dirent *entry = readdir(listing)) {
        if (!isTemporaryName(entry->d_name, name))
            continue;
        struct stat status;
        if (fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
            now - status.st_mtime >= StaleTemporaryAge)
            unlinkat(fd, entry->d_name, 0);
    }
    closedir(listing);
}

enum class Outcome { Saved, Failed, FolderRefused };

// An unnamed file in folder, which a kill leaves nowhere; invalid where the
// file system has none, or no /proc names it for linking in.
Descriptor createUnnamed(int folder, mode_t mode, int &error)
{
    if (faccessat(AT_FDCWD, "/proc/self/fd", X_OK, 0) != 0) {
        error = EOPNOTSUPP;
        return Descriptor();
    }
    Descriptor file(openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    error = file.isOpen() ? 0 : errno;
    return file;
}

// Gives the unnamed file a name of its own in folder, just before the rename.
QByteArray nameUnnamed(int fd, int folder, const QByteArray &name)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray temporary = temporaryName(name);
        if (linkat(AT_FDCWD, self.constData(), folder, temporary.constData(), AT_SYMLINK_FOLLOW) ==
            0)
            return temporary;
        if (errno != EEXIST)
            break;
    }
    return {};
}

// A new file takes the old one's name once all its bytes are on disk. Where
// the system has unnamed files, it is named only just before the rename;
// where it has none, everything that needs no file is done before the named
// one is made, so that a kill finds it there as briefly as can be.
Outcome replaceFile(int folder, const QByteArray &name, QByteArrayView bytes,
                    const struct stat *old)
{
    // For the folder's own sync once the new file has its name.
    const Descriptor readable(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Made with the old file's permissions, the umask permitting, so that
    // mostly no chmod is needed.
    const mode_t mode = old ? (old->st_mode & 0777) | S_IRUSR | S_IWUSR : 0666;
    int error = 0;
    Descriptor file = createUnnamed(folder, mode, error);
    QByteArray temporary;
    const bool unnamed = file.isOpen();
    if (!unnamed && (error == EACCES || error == EPERM))
        return Outcome::FolderRefused;
    for (int attempt = 0; !unnamed && attempt < 16; ++attempt) {
        temporary = temporaryName(name);
        file = Descriptor(
            openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        error = file.isOpen() ? 0 : errno;
        if (error != EEXIST)
            break;
    }
    if (!file.isOpen())
        return error == EACCES || error == EPERM ? Outcome::FolderRefused : Outcome::Failed;

    setMode(file.get(), old);
    bool saved = writeAt(file.get(), bytes, 0) == bytes.size() && syncFile(file.get());
    if (saved && unnamed) {
        temporary = nameUnnamed(file.get(), folder, name);
        saved = !temporary.isEmpty();
    }
    saved = file.close() && saved;
    if (!saved || renameat(folder, temporary.constData(), folder, name.constData()) != 0) {
        if (!temporary.isEmpty())
            unlinkat(folder, temporary.constData(), 0);
        return Outcome::Failed;
    }
    // The file holds the new bytes from here on, so the save has happened,
    // whatever the folder's own sync says.
    if (readable.isOpen())
        syncFile(readable.get());
    return Outcome::Saved;
}

// The lock an in-place update holds, exclusive, and a load takes, shared: an
// update never undoes bytes another has replaced since, and a load never
// reads a record that an update has half overwritten. A file system without
// locks goes unlocked.
bool lockFile(int fd, int operation)
{
    // Another instance holds it only for the few calls of its update; a
    // program that keeps it longer fails the save or the load rather than
    // hang it.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (flock(fd, operation | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL;
        usleep(10000);
    }
    return false;
}

// For a folder that takes no new file: overwrite the file itself, in one
// write and never truncated first; a write cut short is undone. Only the
// file that was checked, opened without following a link swapped in since,
// and never another user's file that has a second name elsewhere: writing
// through such a hard link would change a file that is no settings file.
bool updateInPlace(int folder, const QByteArray &name, QByteArrayView bytes,
                   const struct stat &checked)
{
    Descriptor file(
        openat(folder, name.constData(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat status;
    if (!file.isOpen() || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_dev != checked.st_dev || status.st_ino != checked.st_ino ||
        (status.st_nlink > 1 && status.st_uid != geteuid()) || isPseudoFileSystem(file.get()) ||
        !lockFile(file.get(), LOCK_EX))
        return false;
    // Read under the lock: these are the bytes to put back.
    if (fstat(file.get(), &status) != 0)
        return false;
    QByteArray old(qsizetype(std::min<off_t>(status.st_size, bytes.size())), '\0');
    if (readAt(file.get(), old.data(), old.size(), 0) != old.size())
        return false;

    const ssize_t written = writeAt(file.get(), bytes, 0);
    if (written == bytes.size() && ftruncate(file.get(), bytes.size()) == 0 && syncFile(file.get()))
        return file.close();

    // Cut short: put the old bytes back over the new ones. Rewriting the
    // same range passes the limit that cut the write.
    const qsizetype changed = std::max<qsizetype>(written, 0);
    if (writeAt(file.get(), QByteArrayView(old).first(std::min(changed, old.size())), 0) >= 0) {
        struct stat now;
        const bool sized =
            fstat(file.get(), &now) == 0 &&
            (now.st_size == status.st_size || ftruncate(file.get(), status.st_size) == 0);
        if (sized)
            syncFile(file.get());
    }
    return false;
}

} // namespace

NativePath NativePath::fromString(const QString &path)
{
    return NativePath(QFile::encodeName(path));
}

QString NativePath::toString() const
{
    return QFile::decodeName(m_native);
}

NativePath NativePath::joined(QStringView child) const
{
    QByteArray path = m_native;
    if (!path.endsWith('/'))
        path += '/';
    return NativePath(path + child.toLatin1());
}

NativePath perUserSettingsFolder(QByteArrayView xdgConfigHome, QByteArrayView home,
                                 QByteArrayView accountHome)
{
    NativePath config;
    if (isAbsolute(xdgConfigHome)) {
        config = NativePath::fromNative(xdgConfigHome.toByteArray());
    } else {
        const QByteArrayView base = isAbsolute(home)          ? home
                                    : isAbsolute(accountHome) ? accountHome
                                                              : QByteArrayView();
        if (base.isEmpty())
            return {};
        config = NativePath::fromNative(base.toByteArray()).joined(u".config");
    }
    return config.joined(u"tilvex/");
}

NativePath programFolderOf(QByteArrayView executable, const struct stat &running)
{
    if (!isAbsolute(executable))
        return {};
    const auto [folderPath, name] = splitPath(executable);
    const Descriptor folder = openFolder(AT_FDCWD, folderPath);
    struct stat status;
    // The name must still lead to the running file: not to a memory file's
    // made-up name, nor to a deleted file's, nor to a file put in its place.
    if (!folder.isOpen() ||
        fstatat(folder.get(), name.toByteArray().constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        status.st_dev != running.st_dev || status.st_ino != running.st_ino)
        return {};
    return NativePath::fromNative(executable.first(executable.size() - name.size()).toByteArray());
}

SettingsPlaceFacts currentSettingsPlaceFacts()
{
    SettingsPlaceFacts facts;
    // Neither argv[0] nor the working folder stands in for the kernel's name
    // of the executable: both can point anywhere.
    Descriptor folder;
    struct stat running;
    if (stat("/proc/self/exe", &running) == 0) {
        const QByteArray executable = readLink(AT_FDCWD, "/proc/self/exe");
        facts.programFolder = programFolderOf(executable, running);
        folder = openFolder(AT_FDCWD, facts.programFolder.native());
    }
    if (!facts.programFolder.isEmpty() && folder.isOpen()) {
        // Unless the folder says plainly that there is no mark, count the copy installed.
        struct stat mark;
        facts.installed =
            fstatat(folder.get(), BuildFacts::installedMarker, &mark, AT_SYMLINK_NOFOLLOW) == 0 ||
            errno != ENOENT;
        facts.folderWritable = faccessat(folder.get(), ".", W_OK | X_OK, AT_EACCESS) == 0;
        const QByteArray name = QFile::encodeName(SettingsFileBaseName.toString());
        struct stat status;
        facts.fileWritable = fstatat(folder.get(), name.constData(), &status, 0) == 0 &&
                             S_ISREG(status.st_mode) && !isReadOnly(folder.get(), name, status) &&
                             faccessat(folder.get(), name.constData(), R_OK, AT_EACCESS) == 0;
    }
    QByteArray accountHome;
    if (const passwd *account = getpwuid(geteuid()); account && account->pw_dir)
        accountHome = account->pw_dir;
    facts.perUserFolder =
        perUserSettingsFolder(qgetenv("XDG_CONFIG_HOME"), qgetenv("HOME"), accountHome);
    return facts;
}

std::optional<QByteArray> readSettingsFile(const NativePath &file, qsizetype size)
{
    const std::optional<Entry> entry = locate(file.native(), false);
    if (!entry)
        return std::nullopt;
    // Opening a device may do something by itself: look before opening.
    struct stat status;
    if (fstatat(entry->folder.get(), entry->name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode))
        return std::nullopt;
    // Whatever is swapped in since must neither be waited for nor read.
    Descriptor fd(openat(entry->folder.get(), entry->name.constData(),
                         O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!fd.isOpen() || !isRegularFile(fd.get()) || isPseudoFileSystem(fd.get()) ||
        !lockFile(fd.get(), LOCK_SH))
        return std::nullopt;
    QByteArray bytes(size, '\0');
    bytes.truncate(readAt(fd.get(), bytes.data(), bytes.size(), 0));
    return bytes;
}

bool writeSettingsFile(const NativePath &file, QByteArrayView bytes, SettingsFolder folder)
{
    // A file-size limit is a failed save, never the end of the program.
    const FileSizeSignalIgnored limitsFail;
    const std::optional<Entry> entry = locate(file.native(), folder == SettingsFolder::MadeOnSave);
    if (!entry)
        return false;
    struct stat old;
    const int fd = entry->folder.get();
    const bool exists = fstatat(fd, entry->name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT)
        return false;
    // A folder, pipe or device is no settings file; a read-only file is kept.
    if (exists && (!S_ISREG(old.st_mode) || isReadOnly(fd, entry->name, old)))
        return false;
    sweepTemporaries(fd, entry->name);
    const Outcome outcome = replaceFile(fd, entry->name, bytes, exists ? &old : nullptr);
    if (outcome != Outcome::FolderRefused)
        return outcome == Outcome::Saved;
    return exists && updateInPlace(fd, entry->name, bytes, old);
}
