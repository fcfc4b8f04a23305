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

// libfuse calls the functions below for requests on the mount, and those that go by path resolve
// it against one descriptor of the backing folder. Open and Create leave a file descriptor in
// info->fh, which reads, writes, syncs and truncation use until Release closes it. Errors go back
// as negated errno values. main must set both globals before the loop starts, because the
// callbacks read them without any check.
int Backing = -1;
// Compared by exact text in Fsync, FsyncDir, Rename and ChangeMode; a word that matches none of
// them, such as "none", lets everything through.
std::string Fault;

// The backing file for a path of the mount ("/" is the folder itself).
std::string Relative(const char *path)
{
    // The slash must go, since openat and its kin ignore the folder descriptor for an absolute
    // path: "/a.ini" becomes "a.ini". The root would become an empty path, which they refuse,
    // hence ".".
    return path[1] == '\0' ? std::string(".") : std::string(path + 1);
}

int Result(int returned)
{
    // Callers pass the system call itself as the argument, so errno is still that call's when it
    // is read here.
    return returned < 0 ? -errno : 0;
}

int GetAttr(const char *path, struct stat *status, fuse_file_info *)
{
    return Result(fstatat(Backing, Relative(path).c_str(), status, AT_SYMLINK_NOFOLLOW));
}

int ReadDir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t, fuse_file_info *,
            fuse_readdir_flags)
{
    const int fd = openat(Backing, Relative(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return -errno;
    DIR *folder = fdopendir(fd);
    if (!folder) {
        // fdopendir takes over the descriptor only when it succeeds; after that closedir closes
        // it.
        close(fd);
        return -ENOMEM;
    }
    // Offset 0 tells libfuse that the whole listing comes in one go, so the offset ReadDir is
    // given can be ignored.
    while (const dirent *entry = readdir(folder))
        fill(buffer, entry->d_name, nullptr, 0, fuse_fill_dir_flags());
    closedir(folder);
    return 0;
}

int Open(const char *path, fuse_file_info *info)
{
    const int fd = openat(Backing, Relative(path).c_str(), info->flags & ~O_NOFOLLOW);
    if (fd < 0)
        return -errno;
    info->fh = uint64_t(fd);
    return 0;
}

int Create(const char *path, mode_t mode, fuse_file_info *info)
{
    // openat heeds mode only with O_CREAT.
    const int fd = openat(Backing, Relative(path).c_str(), info->flags | O_CREAT, mode);
    if (fd < 0)
        return -errno;
    info->fh = uint64_t(fd);
    return 0;
}

int Read(const char *, char *buffer, size_t size, off_t offset, fuse_file_info *info)
{
    const ssize_t n = pread(int(info->fh), buffer, size, offset);
    return n < 0 ? -errno : int(n);
}

int Write(const char *, const char *buffer, size_t size, off_t offset, fuse_file_info *info)
{
    // The offset comes with each request, so the descriptor's own position plays no part. A short
    // count is passed on as it is.
    const ssize_t n = pwrite(int(info->fh), buffer, size, offset);
    return n < 0 ? -errno : int(n);
}

int Release(const char *, fuse_file_info *info)
{
    close(int(info->fh));
    return 0;
}

int Fsync(const char *, int, fuse_file_info *info)
{
    // Fails before the real sync, but bytes already written stay in the backing file.
    if (Fault == "fsync")
        return -EIO;
    return Result(fsync(int(info->fh)));
}

int OpenDir(const char *, fuse_file_info *)
{
    // No handle is kept: ReadDir opens the folder by path each time, and FsyncDir needs none.
    return 0;
}

int FsyncDir(const char *, int, fuse_file_info *)
{
    return Fault == "fsyncdir" ? -EIO : 0;
}

int Rename(const char *from, const char *to, unsigned int flags)
{
    // Answered before renameat, so both names stay as they were.
    if (Fault == "rename")
        return -EIO;
    // renameat cannot honour flags such as RENAME_NOREPLACE; ignoring them could replace a file
    // the caller meant to keep.
    if (flags != 0)
        return -EINVAL;
    return Result(renameat(Backing, Relative(from).c_str(), Backing, Relative(to).c_str()));
}

int Unlink(const char *path)
{
    return Result(unlinkat(Backing, Relative(path).c_str(), 0));
}

int MakeDir(const char *path, mode_t mode)
{
    return Result(mkdirat(Backing, Relative(path).c_str(), mode));
}

int RemoveDir(const char *path)
{
    return Result(unlinkat(Backing, Relative(path).c_str(), AT_REMOVEDIR));
}

int ChangeMode(const char *path, mode_t mode, fuse_file_info *)
{
    if (Fault == "chmod")
        return -ENOSYS;
    return Result(fchmodat(Backing, Relative(path).c_str(), mode, 0));
}

int Truncate(const char *path, off_t size, fuse_file_info *info)
{
    // With an open file its own descriptor is used; a truncate by path comes without info and
    // needs a short-lived one.
    if (info)
        return Result(ftruncate(int(info->fh), size));
    const int fd = openat(Backing, Relative(path).c_str(), O_WRONLY);
    if (fd < 0)
        return -errno;
    // Taken before close, which may change errno.
    const int result = Result(ftruncate(fd, size));
    close(fd);
    return result;
}

int ChangeTimes(const char *path, const timespec times[2], fuse_file_info *)
{
    return Result(utimensat(Backing, Relative(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int Access(const char *path, int mode)
{
    return Result(faccessat(Backing, Relative(path).c_str(), mode, 0));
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

    // Zeroed, so operations not set below stay null and libfuse treats them as not supplied.
    fuse_operations operations = {};
    operations.getattr = GetAttr;
    operations.readdir = ReadDir;
    operations.open = Open;
    operations.create = Create;
    operations.read = Read;
    operations.write = Write;
    operations.release = Release;
    operations.fsync = Fsync;
    operations.opendir = OpenDir;
    operations.fsyncdir = FsyncDir;
    operations.rename = Rename;
    operations.unlink = Unlink;
    operations.mkdir = MakeDir;
    operations.rmdir = RemoveDir;
    operations.chmod = ChangeMode;
    operations.truncate = Truncate;
    operations.utimens = ChangeTimes;
    operations.access = Access;

    // Everyone may use it, and the kernel checks the modes as on any disk.
    char program[] = "faultyfs";
    char option[] = "-o";
    char options[] = "allow_other,default_permissions,fsname=faultyfs";
    // libfuse takes the first entry as the program's name; the count of 3 leaves out the closing
    // null.
    char *fuseArguments[] = {program, option, options, nullptr};
    fuse_args arguments = FUSE_ARGS_INIT(3, fuseArguments);
    fuse *system = fuse_new(&arguments, &operations, sizeof operations, nullptr);
    if (!system || fuse_mount(system, argv[2]) != 0)
        return 1;
    // Set before "mounted" is printed, so whoever waits for that line can send SIGTERM at once and
    // still have the loop end and the unmount below run.
    if (fuse_set_signal_handlers(fuse_get_session(system)) != 0)
        return 1;
    std::printf("mounted\n");
    // Into a pipe stdout is fully buffered, and the line would otherwise not arrive while the loop
    // runs.
    std::fflush(stdout);
    // Serves one request at a time on this thread, so the globals need no lock.
    const int result = fuse_loop(system);
    // The handlers refer to the session, so they go before fuse_destroy frees it.
    fuse_remove_signal_handlers(fuse_get_session(system));
    fuse_unmount(system);
    fuse_destroy(system);
    return result == 0 ? 0 : 1;
}
