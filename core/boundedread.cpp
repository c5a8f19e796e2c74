/*
 * Checks what is at a path without opening it, opens only a regular file in a way that cannot
 * block, checks the open handle again, and reads with a byte bound. On Unix this runs through
 * stat, lstat, open and fstat; elsewhere it relies on QFileInfo and QFile. readRegularFile chains
 * openRegularFile and readAtMost, and readProblemText turns any status into a log line. A test
 * hook held in a function-local static runs between the path check and the open.
 */
#include "core/boundedread.h"

#include "core/platform.h"

#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::function<void(const QString &)> &openRaceProbe()
{
    // The probe is empty until a test sets it, so openRegularFile skips it in normal runs.
    static std::function<void(const QString &)> probe;
    return probe;
}

} // namespace

void setOpenRaceProbeForTests(std::function<void(const QString &path)> probe)
{
    openRaceProbe() = std::move(probe);
}

// Why the path cannot be looked up, in the system's words.
QString lookupFailureText(const QString &path)
{
#if defined(Q_OS_UNIX)
    struct stat target;
    // If the stat succeeds now, the fixed text below is returned.
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return platformErrorText(errno);
#else
    Q_UNUSED(path)
#endif
    return QStringLiteral("the system could not look it up");
}

E_READ_STATUS checkRegularFile(const QString &path)
{
    // An empty path counts as missing, not as an error.
    if (path.isEmpty())
        return E_READ_MISSING;
#if defined(Q_OS_UNIX)
    const QByteArray local = QFile::encodeName(path);
    struct stat target;
    if (::stat(local.constData(), &target) == 0)
        return S_ISREG(target.st_mode) ? E_READ_OK : E_READ_NOT_REGULAR;
    // errno is saved first, because the lstat below may overwrite it.
    const int code = errno;
    // A link that leads nowhere, or only to itself, is there, but is no
    // file to read.
    struct stat entry;
    const bool linkThere = ::lstat(local.constData(), &entry) == 0;
    // If stat finds no target but lstat finds an entry, the entry is a dangling link; with ELOOP,
    // it is a loop of links.
    if (code == ENOENT || code == ENOTDIR)
        return linkThere ? E_READ_NOT_REGULAR : E_READ_MISSING;
    if (code == ELOOP && linkThere)
        return E_READ_NOT_REGULAR;
    // Anything else (a folder on the way that may not be searched) hides
    // what is there: a file that may hold the user's data.
    return E_READ_UNREACHABLE;
#else
    const QFileInfo info(path);
    if (info.isFile())
        return E_READ_OK;
    return info.exists() || info.isSymLink() ? E_READ_NOT_REGULAR : E_READ_MISSING;
#endif
}

qint64 regularFileSize(const QString &path)
{
    // Missing, unreachable and non-regular paths all give −1.
    if (checkRegularFile(path) != E_READ_OK)
        return -1;
    return QFileInfo(path).size();
}

bool isRegularOpenFile(const QFile &file)
{
#if defined(Q_OS_UNIX)
    struct stat st;
    return file.handle() >= 0 && ::fstat(file.handle(), &st) == 0 && S_ISREG(st.st_mode);
#else
    return file.isOpen() && !file.isSequential() && QFileInfo(file.fileName()).isFile();
#endif
}

E_READ_STATUS openRegularFile(const QString &path, QFile &file)
{
    const E_READ_STATUS kind = checkRegularFile(path);
    if (kind != E_READ_OK)
        return kind;
    if (openRaceProbe())
        openRaceProbe()(path);
#if defined(Q_OS_UNIX)
    // Without O_NONBLOCK the open of a FIFO waits for a writer.
    int fd = -1;
    do {
        fd = ::open(QFile::encodeName(path).constData(),
                    O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    // ENOENT here means the file vanished after the check, which counts as missing.
    if (fd < 0)
        return errno == ENOENT ? E_READ_MISSING : E_READ_OPEN_FAILED;
    struct stat st;
    // This repeats the check on the handle itself, so a FIFO or device swapped in after the path
    // check is refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return E_READ_NOT_REGULAR;
    }
    // Blocking mode is restored for the reads; a failure of fcntl is ignored.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.setFileName(path);
    // With AutoCloseHandle the QFile owns fd from here on, so fd is closed here only when the open
    // fails.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return E_READ_OPEN_FAILED;
    }
    return E_READ_OK;
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return E_READ_OPEN_FAILED;
    if (!isRegularOpenFile(file)) {
        file.close();
        return E_READ_NOT_REGULAR;
    }
    return E_READ_OK;
#endif
}

E_READ_STATUS readAtMost(QIODevice &device, qint64 maxBytes, QByteArray &bytes)
{
    bytes.clear();
    const auto failed = [&device]() {
        // Only a QFileDevice can report an error; reads from any other device never count as
        // failed.
        const auto *file = qobject_cast<const QFileDevice *>(&device);
        return file != nullptr && file->error() != QFileDevice::NoError;
    };
    // On a random-access device, a remainder above the bound fails before any byte is read; a
    // negative size is clamped to 0.
    qint64 hint = 0;
    if (!device.isSequential()) {
        hint = device.size() - device.pos();
        if (hint > maxBytes)
            return E_READ_TOO_LARGE;
        bytes = device.read(qMax<qint64>(hint, 0));
    }
    // The size is only a hint: the file may grow while it is read, and a
    // sequential device tells none.
    while (bytes.size() < maxBytes && !failed()) {
        const QByteArray more = device.read(qMin<qint64>(maxBytes - bytes.size(), 64 * 1024));
        if (more.isEmpty())
            break;
        bytes += more;
    }
    if (failed()) {
        bytes.clear();
        return E_READ_FAILED;
    }
    // A full bound alone is not too large: 1000 bytes under a bound of 1000 is accepted, and only
    // a 1001st byte that can be read rejects the file.
    if (bytes.size() >= maxBytes && !device.read(1).isEmpty()) {
        bytes.clear();
        return E_READ_TOO_LARGE;
    }
    return E_READ_OK;
}

E_READ_STATUS readRegularFile(const QString &path, qint64 maxBytes, QByteArray &bytes)
{
    bytes.clear();
    QFile file;
    const E_READ_STATUS opened = openRegularFile(path, file);
    if (opened != E_READ_OK)
        return opened;
    return readAtMost(file, maxBytes, bytes);
}

QString readProblemText(E_READ_STATUS status, const QString &path, qint64 maxBytes)
{
    switch (status) {
    case E_READ_OK:
        return QString();
    case E_READ_MISSING:
        return QStringLiteral("File '%1' does not exist").arg(path);
    case E_READ_NOT_REGULAR:
        return QStringLiteral("File '%1' is not a regular file (a folder, FIFO, device or broken "
                              "link): not read")
            .arg(path);
    case E_READ_OPEN_FAILED:
        return QStringLiteral("File '%1' cannot be opened for reading").arg(path);
    case E_READ_TOO_LARGE:
        return QStringLiteral("File '%1' is larger than %2 bytes: not read")
            .arg(path)
            .arg(maxBytes);
    case E_READ_FAILED:
        return QStringLiteral("File '%1' could not be read").arg(path);
    case E_READ_UNREACHABLE:
        return QStringLiteral("File '%1' cannot be reached: %2: not read")
            .arg(path, lookupFailureText(path));
    }
    // This is reached only by a value outside the enum.
    return QString();
}
