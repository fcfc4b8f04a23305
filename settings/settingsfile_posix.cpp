// The settings file on POSIX systems: paths stay bytes from the kernel's name
// for the executable to the calls that open the file.
#include "settings/settingsfile_posix.h"
#include "settings/settingsfile.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes on every way out, so nothing is written after a failure is reported.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // False when the close reports a late write error.
    bool close()
    {
        const int fd = std::exchange(m_fd, -1);
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool IsAbsolute(QByteArrayView path)
{
    return path.startsWith('/');
}

// The folder of /proc/self/exe with its final "/"; empty when the kernel
// cannot name it (a path longer than PATH_MAX, no /proc). Neither argv[0]
// nor the working folder stands in for it: both can point anywhere.
QByteArray ProgramFolder()
{
    char path[PATH_MAX + 1];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof path) || path[0] != '/')
        return {};
    // A replaced executable reads "... (deleted)": its folder is still right.
    const QByteArray bytes(path, length);
    return bytes.left(bytes.lastIndexOf('/') + 1);
}

bool MayAccess(const QByteArray &path, int mode)
{
    return faccessat(AT_FDCWD, path.constData(), mode, AT_EACCESS) == 0;
}

bool IsRegularFile(int fd)
{
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// A file system that cannot sync says EINVAL: nothing more can be done there.
bool Sync(int fd)
{
    return fsync(fd) == 0 || errno == EINVAL;
}

// Up to size bytes from offset; fewer at the end of the file or on an error.
qsizetype ReadAt(int fd, char *data, qsizetype size, off_t offset)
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

bool WriteAll(int fd, QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// "folder/name" split at its last "/"; a name alone lives in ".".
std::pair<QByteArray, QByteArray> SplitPath(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {QByteArrayLiteral("."), path};
    return {slash == 0 ? QByteArrayLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

// Makes every missing folder on the way, each for the player alone.
bool MakeFolders(const QByteArray &folder)
{
    for (qsizetype end = 1; end <= folder.size(); ++end) {
        if (end < folder.size() && folder.at(end) != '/')
            continue;
        const QByteArray prefix = folder.left(end);
        struct stat status;
        if (stat(prefix.constData(), &status) == 0 && S_ISDIR(status.st_mode))
            continue;
        if (mkdir(prefix.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

enum class Outcome { Saved, Failed, FolderRefused };

// A new file beside the old one takes its name once all its bytes are on
// disk, and the folder's new entry is put on disk too.
Outcome ReplaceFile(int folder, const QByteArray &name, QByteArrayView bytes,
                    const struct stat *old)
{
    QByteArray tempName;
    int fd = -1;
    int error = 0;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempName =
            '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = openat(folder, tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        error = errno;
        if (fd < 0 && error != EEXIST)
            break;
    }
    if (fd < 0)
        return error == EACCES || error == EPERM ? Outcome::FolderRefused : Outcome::Failed;

    Descriptor file(fd);
    bool saved = (!old || fchmod(fd, old->st_mode & 0777) == 0) && WriteAll(fd, bytes) && Sync(fd);
    saved = file.close() && saved;
    if (!saved || renameat(folder, tempName.constData(), folder, name.constData()) != 0) {
        unlinkat(folder, tempName.constData(), 0);
        return Outcome::Failed;
    }
    return Sync(folder) ? Outcome::Saved : Outcome::Failed;
}

// For a folder that takes no new file: overwrite the file itself, in one
// write and never truncated first; a write cut short is undone.
bool UpdateInPlace(const QByteArray &path, QByteArrayView bytes)
{
    Descriptor file(open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    struct stat status;
    if (!file.isOpen() || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    QByteArray old(qsizetype(std::min<off_t>(status.st_size, bytes.size())), '\0');
    if (ReadAt(file.get(), old.data(), old.size(), 0) != old.size())
        return false;

    const ssize_t written = pwrite(file.get(), bytes.data(), size_t(bytes.size()), 0);
    if (written == bytes.size() && ftruncate(file.get(), bytes.size()) == 0 && Sync(file.get()))
        return file.close();

    // Cut short: put the old bytes back over the new ones. Rewriting the
    // same range passes the limit that cut the write.
    const qsizetype changed = std::max<qsizetype>(written, 0);
    if (pwrite(file.get(), old.constData(), size_t(std::min(changed, old.size())), 0) >= 0) {
        struct stat now;
        const bool sized =
            fstat(file.get(), &now) == 0 &&
            (now.st_size == status.st_size || ftruncate(file.get(), status.st_size) == 0);
        if (sized)
            Sync(file.get());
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

NativePath PerUserSettingsFolder(QByteArrayView xdgConfigHome, QByteArrayView home,
                                 QByteArrayView accountHome)
{
    NativePath config;
    if (IsAbsolute(xdgConfigHome)) {
        config = NativePath::fromNative(xdgConfigHome.toByteArray());
    } else {
        const QByteArrayView base = IsAbsolute(home)          ? home
                                    : IsAbsolute(accountHome) ? accountHome
                                                              : QByteArrayView();
        if (base.isEmpty())
            return {};
        config = NativePath::fromNative(base.toByteArray()).joined(u".config");
    }
    return config.joined(u"tilvex/");
}

SettingsPlaceFacts CurrentSettingsPlaceFacts()
{
    SettingsPlaceFacts facts;
    const QByteArray folder = ProgramFolder();
    if (!folder.isEmpty()) {
        facts.programFolder = NativePath::fromNative(folder);
        facts.folderWritable = MayAccess(folder, W_OK | X_OK);
        struct stat status;
        const QByteArray file = facts.programFolder.joined(SettingsFileBaseName).native();
        facts.fileWritable = stat(file.constData(), &status) == 0 && S_ISREG(status.st_mode) &&
                             MayAccess(file, R_OK | W_OK);
    }
    QByteArray accountHome;
    if (const passwd *account = getpwuid(geteuid()); account && account->pw_dir)
        accountHome = account->pw_dir;
    facts.perUserFolder =
        PerUserSettingsFolder(qgetenv("XDG_CONFIG_HOME"), qgetenv("HOME"), accountHome);
    return facts;
}

std::optional<QByteArray> ReadSettingsFile(const NativePath &file, qsizetype size)
{
    const QByteArray &path = file.native();
    // Opening a device may do something by itself: look before opening.
    struct stat status;
    if (path.isEmpty() || stat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // A pipe swapped in since must neither wait for a writer nor be read.
    Descriptor fd(open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen() || !IsRegularFile(fd.get()))
        return std::nullopt;
    QByteArray bytes(size, '\0');
    bytes.truncate(ReadAt(fd.get(), bytes.data(), bytes.size(), 0));
    return bytes;
}

bool WriteSettingsFile(const NativePath &file, QByteArrayView bytes, SettingsFolder folder)
{
    const QByteArray &path = file.native();
    if (path.isEmpty())
        return false;
    QByteArray target = path;
    struct stat old;
    const bool exists = stat(path.constData(), &old) == 0;
    if (exists) {
        // A folder, pipe or device, or a link to one, is no settings file.
        if (!S_ISREG(old.st_mode))
            return false;
        // A link stays a link: the file it leads to is replaced.
        char *real = realpath(path.constData(), nullptr);
        if (!real)
            return false;
        target = real;
        std::free(real);
    } else if (errno != ENOENT) {
        return false;
    }
    const auto [folderPath, name] = SplitPath(target);
    if (!exists && folder == SettingsFolder::MadeOnSave && !MakeFolders(folderPath))
        return false;

    Descriptor folderFile(open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFile.isOpen()) {
        const Outcome outcome = ReplaceFile(folderFile.get(), name, bytes, exists ? &old : nullptr);
        if (outcome != Outcome::FolderRefused)
            return outcome == Outcome::Saved;
    }
    return exists && UpdateInPlace(target, bytes);
}
