// A FUSE file system for tests: the files of a backing folder, with one
// system call made to fail as a failing disk or a poor file system fails it.
// Usage: faultyfs <backing folder> <mount point> <fault>, fault one of
//   none, fsync (EIO), fsyncdir (EIO), rename (EIO), chmod (ENOSYS).
// Prints "mounted" once the mount is in place; SIGTERM unmounts and ends it.
#define FUSE_USE_VERSION 35
#include <fuse.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Backing = -1;
std::string Fault;

// The backing file for a path of the mount ("/" is the folder itself).
std::string relative(const char *path)
{
    return path[1] == '\0' ? std::string(".") : std::string(path + 1);
}

int fuseStatus(int returned)
{
    return returned < 0 ? -errno : 0;
}

int onGetAttr(const char *path, struct stat *status, fuse_file_info *)
{
    return fuseStatus(fstatat(Backing, relative(path).c_str(), status, AT_SYMLINK_NOFOLLOW));
}

int onReadDir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t, fuse_file_info *,
              fuse_readdir_flags)
{
    const int fd = openat(Backing, relative(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return -errno;
    DIR *folder = fdopendir(fd);
    if (!folder) {
        close(fd);
        return -ENOMEM;
    }
    while (const dirent *entry = readdir(folder))
        fill(buffer, entry->d_name, nullptr, 0, fuse_fill_dir_flags());
    closedir(folder);
    return 0;
}

int onOpen(const char *path, fuse_file_info *info)
{
    const int fd = openat(Backing, relative(path).c_str(), info->flags & ~O_NOFOLLOW);
    if (fd < 0)
        return -errno;
    info->fh = uint64_t(fd);
    return 0;
}

int onCreate(const char *path, mode_t mode, fuse_file_info *info)
{
    const int fd = openat(Backing, relative(path).c_str(), info->flags | O_CREAT, mode);
    if (fd < 0)
        return -errno;
    info->fh = uint64_t(fd);
    return 0;
}

int onRead(const char *, char *buffer, size_t size, off_t offset, fuse_file_info *info)
{
    const ssize_t n = pread(int(info->fh), buffer, size, offset);
    return n < 0 ? -errno : int(n);
}

int onWrite(const char *, const char *buffer, size_t size, off_t offset, fuse_file_info *info)
{
    const ssize_t n = pwrite(int(info->fh), buffer, size, offset);
    return n < 0 ? -errno : int(n);
}

int onRelease(const char *, fuse_file_info *info)
{
    close(int(info->fh));
    return 0;
}

int onFsync(const char *, int, fuse_file_info *info)
{
    if (Fault == "fsync")
        return -EIO;
    return fuseStatus(fsync(int(info->fh)));
}

int onOpenDir(const char *, fuse_file_info *)
{
    return 0;
}

int onFsyncDir(const char *, int, fuse_file_info *)
{
    return Fault == "fsyncdir" ? -EIO : 0;
}

int onRename(const char *from, const char *to, unsigned int flags)
{
    if (Fault == "rename")
        return -EIO;
    if (flags != 0)
        return -EINVAL;
    return fuseStatus(renameat(Backing, relative(from).c_str(), Backing, relative(to).c_str()));
}

int onUnlink(const char *path)
{
    return fuseStatus(unlinkat(Backing, relative(path).c_str(), 0));
}

int onMakeDir(const char *path, mode_t mode)
{
    return fuseStatus(mkdirat(Backing, relative(path).c_str(), mode));
}

int onRemoveDir(const char *path)
{
    return fuseStatus(unlinkat(Backing, relative(path).c_str(), AT_REMOVEDIR));
}

int onChangeMode(const char *path, mode_t mode, fuse_file_info *)
{
    if (Fault == "chmod")
        return -ENOSYS;
    return fuseStatus(fchmodat(Backing, relative(path).c_str(), mode, 0));
}

int onTruncate(const char *path, off_t size, fuse_file_info *info)
{
    if (info)
        return fuseStatus(ftruncate(int(info->fh), size));
    const int fd = openat(Backing, relative(path).c_str(), O_WRONLY);
    if (fd < 0)
        return -errno;
    const int result = fuseStatus(ftruncate(fd, size));
    close(fd);
    return result;
}

int onChangeTimes(const char *path, const timespec times[2], fuse_file_info *)
{
    return fuseStatus(utimensat(Backing, relative(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int onAccess(const char *path, int mode)
{
    return fuseStatus(faccessat(Backing, relative(path).c_str(), mode, 0));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <backing folder> <mount point> <fault>\n", argv[0]);
        return 2;
    }
    Backing = open(argv[1], O_RDONLY | O_DIRECTORY);
    Fault = argv[3];
    if (Backing < 0) {
        std::perror(argv[1]);
        return 1;
    }

    fuse_operations operations = {};
    operations.getattr = onGetAttr;
    operations.readdir = onReadDir;
    operations.open = onOpen;
    operations.create = onCreate;
    operations.read = onRead;
    operations.write = onWrite;
    operations.release = onRelease;
    operations.fsync = onFsync;
    operations.opendir = onOpenDir;
    operations.fsyncdir = onFsyncDir;
    operations.rename = onRename;
    operations.unlink = onUnlink;
    operations.mkdir = onMakeDir;
    operations.rmdir = onRemoveDir;
    operations.chmod = onChangeMode;
    operations.truncate = onTruncate;
    operations.utimens = onChangeTimes;
    operations.access = onAccess;

    // Everyone may use it, and the kernel checks the modes as on any disk.
    char program[] = "faultyfs";
    char option[] = "-o";
    char options[] = "allow_other,default_permissions,fsname=faultyfs";
    char *fuseArguments[] = {program, option, options, nullptr};
    fuse_args arguments = FUSE_ARGS_INIT(3, fuseArguments);
    fuse *system = fuse_new(&arguments, &operations, sizeof operations, nullptr);
    if (!system || fuse_mount(system, argv[2]) != 0)
        return 1;
    if (fuse_set_signal_handlers(fuse_get_session(system)) != 0)
        return 1;
    std::printf("mounted\n");
    std::fflush(stdout);
    const int result = fuse_loop(system);
    fuse_remove_signal_handlers(fuse_get_session(system));
    fuse_unmount(system);
    fuse_destroy(system);
    return result == 0 ? 0 : 1;
}
