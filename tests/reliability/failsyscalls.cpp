// Loaded with LD_PRELOAD into a process that writes: makes the system calls
// that put a file on the disk fail for one folder, as a failing disk or a
// full NFS server makes them fail, so that a test sees the writer check the
// real calls and not only its own steps.
//
//   HEX_FAIL_FOLDER  the folder (an absolute path)
//   HEX_FAIL_CALL    file-sync:   fsync and fdatasync of a regular file open
//                                 for writing in that folder fail with EIO
//                    close:       close of such a file fails with ENOSPC; the
//                                 descriptor is closed all the same, as Linux
//                                 closes it
//                    folder-sync: fsync and fdatasync of the folder itself
//                                 fail with EIO
//
// A file is matched by the folder its descriptor names, never by its own
// name, so an unnamed temporary (O_TMPFILE, "<folder>/#<n> (deleted)") is
// matched as a named one is. hexFailSyscallsReport() lists the calls made to
// fail, one "<call> <path>" a line.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum E_FAILING
{
    FailNothing,
    FailFileSync,
    FailClose,
    FailFolderSync
};

using T_FD_CALL = int (*)(int);

T_FD_CALL s_realFsync = nullptr;
T_FD_CALL s_realFdatasync = nullptr;
T_FD_CALL s_realClose = nullptr;
E_FAILING s_failing = FailNothing;
char s_folder[PATH_MAX] = {};
char s_report[16384] = {};
size_t s_reportLength = 0;
pthread_mutex_t s_reportLock = PTHREAD_MUTEX_INITIALIZER;
pthread_once_t s_once = PTHREAD_ONCE_INIT;

void setUpOnce()
{
    s_realFsync = reinterpret_cast<T_FD_CALL>(dlsym(RTLD_NEXT, "fsync"));
    s_realFdatasync = reinterpret_cast<T_FD_CALL>(dlsym(RTLD_NEXT, "fdatasync"));
    s_realClose = reinterpret_cast<T_FD_CALL>(dlsym(RTLD_NEXT, "close"));
    const char *call = std::getenv("HEX_FAIL_CALL");
    const char *folder = std::getenv("HEX_FAIL_FOLDER");
    if (call == nullptr || folder == nullptr || *folder == '\0')
        return;
    // The descriptor's link names the folder as the kernel resolved it.
    if (realpath(folder, s_folder) == nullptr)
        std::snprintf(s_folder, sizeof s_folder, "%s", folder);
    if (std::strcmp(call, "file-sync") == 0)
        s_failing = FailFileSync;
    else if (std::strcmp(call, "close") == 0)
        s_failing = FailClose;
    else if (std::strcmp(call, "folder-sync") == 0)
        s_failing = FailFolderSync;
}

void setUp()
{
    pthread_once(&s_once, setUpOnce);
}

// What the descriptor names, with an unlinked file's " (deleted)" kept.
bool linkOf(int fd, char *link, size_t size)
{
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(proc, link, size - 1);
    if (length < 0)
        return false;
    link[length] = '\0';
    return true;
}

// The folder itself, open as a folder.
bool isTheFolder(int fd, char *link, size_t size)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || !linkOf(fd, link, size))
        return false;
    return std::strcmp(link, s_folder) == 0;
}

// A regular file in the folder, open for writing: the one a writer makes.
bool isFileInFolder(int fd, char *link, size_t size)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || ((flags & O_ACCMODE) != O_WRONLY && (flags & O_ACCMODE) != O_RDWR))
        return false;
    if (!linkOf(fd, link, size))
        return false;
    char folder[PATH_MAX + 32];
    std::snprintf(folder, sizeof folder, "%s", link);
    static const char deleted[] = " (deleted)";
    const size_t length = std::strlen(folder);
    const size_t suffix = sizeof deleted - 1;
    if (length > suffix && std::strcmp(folder + length - suffix, deleted) == 0)
        folder[length - suffix] = '\0';
    char *slash = std::strrchr(folder, '/');
    if (slash == nullptr)
        return false;
    *(slash == folder ? slash + 1 : slash) = '\0';
    return std::strcmp(folder, s_folder) == 0;
}

void note(const char *call, const char *path)
{
    pthread_mutex_lock(&s_reportLock);
    const int n = std::snprintf(s_report + s_reportLength, sizeof s_report - s_reportLength,
                                "%s %s\n", call, path);
    if (n > 0 && size_t(n) < sizeof s_report - s_reportLength)
        s_reportLength += size_t(n);
    pthread_mutex_unlock(&s_reportLock);
}

// Whether a sync of fd fails; noted when it does.
bool syncFails(const char *call, int fd)
{
    char link[PATH_MAX + 32];
    const bool fails = (s_failing == FailFileSync && isFileInFolder(fd, link, sizeof link)) ||
                       (s_failing == FailFolderSync && isTheFolder(fd, link, sizeof link));
    if (fails)
        note(call, link);
    return fails;
}

// real is read only once the set-up has resolved it.
int syncOrFail(const char *call, const T_FD_CALL *real, int fd)
{
    const int saved = errno;
    setUp();
    if (syncFails(call, fd)) {
        errno = EIO;
        return -1;
    }
    errno = saved;
    return (*real)(fd);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) const char *hexFailSyscallsReport(void)
{
    return s_report;
}

__attribute__((visibility("default"))) int fsync(int fd)
{
    return syncOrFail("fsync", &s_realFsync, fd);
}

__attribute__((visibility("default"))) int fdatasync(int fd)
{
    return syncOrFail("fdatasync", &s_realFdatasync, fd);
}

__attribute__((visibility("default"))) int close(int fd)
{
    const int saved = errno;
    setUp();
    char link[PATH_MAX + 32];
    const bool fails = s_failing == FailClose && isFileInFolder(fd, link, sizeof link);
    errno = saved;
    const int closed = s_realClose(fd);
    if (closed != 0 || !fails)
        return closed;
    note("close", link);
    errno = ENOSPC;
    return -1;
}

} // extern "C"
