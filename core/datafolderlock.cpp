#include "core/datafolderlock.h"

#include "core/platform.h"
#include "core/temporaryfiles.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const char *const K_DATA_FOLDER_LOCK_NAME = ".taloryn.lock";

namespace {

// The key as the file keeps it: hex digits and a line end.
QByteArray storedForm(const QByteArray &key)
{
    return key.toHex() + '\n';
}

QByteArray keyOf(const QByteArray &stored)
{
    if (stored.size() != 2 * K_TEMPORARY_KEY_BYTES + 1 || !stored.endsWith('\n'))
        return QByteArray();
    const QByteArray hex = stored.left(2 * K_TEMPORARY_KEY_BYTES);
    for (const char c : hex) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return QByteArray();
    }
    return QByteArray::fromHex(hex);
}

// The key the open file keeps; empty, with why not, when it cannot be read
// or holds none.
QByteArray storedKeyOf(int fd, QString *why)
{
    char stored[2 * K_TEMPORARY_KEY_BYTES + 2];
    ssize_t got = 0;
    do {
        got = ::pread(fd, stored, sizeof stored, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        *why = platformErrorText(errno);
        return QByteArray();
    }
    const QByteArray key = keyOf(QByteArray(stored, int(got)));
    if (key.isEmpty())
        *why = QStringLiteral("it holds no key");
    return key;
}

// Empty once the whole key is in the file and on the disk, else why not.
QString storeKey(int fd, const QByteArray &key)
{
    const QByteArray bytes = storedForm(key);
    if (::ftruncate(fd, 0) != 0)
        return platformErrorText(errno);
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return platformErrorText(errno);
        if (n == 0)
            return QStringLiteral("wrote %1 of %2 bytes").arg(done).arg(bytes.size());
        done += n;
    }
    if (::fsync(fd) != 0)
        return platformErrorText(errno);
    return QString();
}

// Each turn that finds the file replaced under it starts again, this many
// times at most.
constexpr int K_ATTEMPTS = 20;
// How long a start waits for another one that is replacing the file.
constexpr int K_REPLACE_WAIT_MS = 5000;

// Never through a link, and never blocked by a FIFO put at the name.
constexpr int K_OPEN_FLAGS = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// 0 once the whole file's lock of that type is this open's, else errno.
// An open file description's lock goes with the last handle of this open,
// a killed process's included, and another open in the same process is
// refused like another process.
int lockWhole(int fd, short type)
{
    struct flock whole = {};
    whole.l_type = type;
    whole.l_whence = SEEK_SET;
    int rc = 0;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &whole);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

// The lock file may be read by every user, whatever the umask: a start of
// another user on this folder (root's through sudo, with a umask of 077, or
// the user's after it) must be able to tell whether a holder has it, and to
// read its key once none has. It holds nothing but that key.
void readableByAll(int fd)
{
    // A file system without modes keeps its own.
    ::fchmod(fd, 0644);
}

bool heldElsewhere(int code)
{
    return code == EAGAIN || code == EACCES;
}

// Why the open file at the lock's name is not one to lock (or cannot be
// looked at); empty when it is. info, when given, gets what was looked at.
QString unfitFile(int fd, struct stat *info = nullptr)
{
    struct stat own;
    struct stat &seen = info != nullptr ? *info : own;
    if (::fstat(fd, &seen) != 0)
        return platformErrorText(errno);
    if (!S_ISREG(seen.st_mode))
        return QStringLiteral("it is not a regular file");
    // Another name of the same file is somebody's file: the key would be
    // written over it.
    if (seen.st_nlink > 1)
        return QStringLiteral("it has more than one name");
    return QString();
}

enum class E_STEP
{
    Locked,     // fd holds the lock of the file at the name
    Again,      // the name changed meanwhile
    Taken,      // another holder has it
    Unavailable // see reason
};

struct ST_STEP
{
    E_STEP step;
    int fd = -1;
    QString reason;
};

// Another user's file replaced on the way: its key, else why none.
struct ST_REPLACED
{
    bool replaced = false;
    QByteArray key;
    QString keyProblem;
};

ST_STEP unavailableStep(const QString &reason)
{
    return {E_STEP::Unavailable, -1, reason};
}

// Locks an open file and makes sure it is still the one at the name.
ST_STEP lockOpened(int fd, const QByteArray &local)
{
    const auto fail = [fd](E_STEP step, const QString &reason = QString()) {
        ::close(fd);
        return ST_STEP{step, -1, reason};
    };
    struct stat info;
    const QString unfit = unfitFile(fd, &info);
    if (!unfit.isEmpty())
        return fail(E_STEP::Unavailable, unfit);
    const int code = lockWhole(fd, F_WRLCK);
    if (heldElsewhere(code))
        return fail(E_STEP::Taken);
    if (code != 0)
        return fail(E_STEP::Unavailable, platformErrorText(code));
    // A file replaced or removed between the open and the lock is no one's
    // lock any more: the holder is whoever locks what the name gives now.
    struct stat atName;
    if (::lstat(local.constData(), &atName) != 0 || !sameFile(atName, info))
        return fail(E_STEP::Again);
    return {E_STEP::Locked, fd, QString()};
}

// A lock file that may not be written, left by a run as another user (root
// through sudo) in a folder this user may write: replaced by a new one of
// this user's, as if deleted by hand, unless a holder has it. openCode is
// why it could not be opened for writing; the reason where it stays. What
// was replaced, with its key, goes to replaced.
ST_STEP replaceUnwritable(const QByteArray &local, const QByteArray &folder, int openCode,
                          ST_REPLACED &replaced)
{
    const QString why = platformErrorText(openCode);
    const int old = ::open(local.constData(), O_RDONLY | K_OPEN_FLAGS);
    if (old < 0) {
        if (errno == ENOENT)
            return {E_STEP::Again, -1, QString()};
        // Unreadable too: whether a holder has it cannot be told.
        return unavailableStep(errno == ELOOP ? QStringLiteral("it is a link") : why);
    }
    int fresh = -1;
    int dir = -1;
    QByteArray freshPath;
    const auto end = [&](E_STEP step, const QString &reason = QString()) {
        if (fresh >= 0) {
            ::unlink(freshPath.constData());
            ::close(fresh);
        }
        if (dir >= 0)
            ::close(dir);
        ::close(old);
        return ST_STEP{step, -1, reason};
    };
    struct stat oldInfo;
    const QString unfit = unfitFile(old, &oldInfo);
    if (!unfit.isEmpty())
        return end(E_STEP::Unavailable, unfit);
    // A holder's write lock refuses a read lock; held until the new file has
    // the name, the read lock also refuses the old file to a start that
    // could open it for writing.
    int code = lockWhole(old, F_RDLCK);
    if (heldElsewhere(code))
        return end(E_STEP::Taken);
    if (code != 0)
        return end(E_STEP::Unavailable, platformErrorText(code));
    // No holder has that run's key any more once its file is replaced: what
    // its cut writes left is the new holder's to remove.
    QString keyProblem;
    const QByteArray oldKey = storedKeyOf(old, &keyProblem);

    // The new file, empty (the key is made once it is held) and locked
    // before it takes the name.
    for (int turn = 0; turn < K_ATTEMPTS && fresh < 0; ++turn) {
        freshPath = temporaryPathFor(local);
        fresh = ::open(freshPath.constData(), O_RDWR | O_CREAT | O_EXCL | K_OPEN_FLAGS, 0666);
        if (fresh < 0 && errno != EEXIST)
            break;
    }
    if (fresh < 0) {
        code = errno;
        // A folder this user may not write keeps the file as it is.
        return end(E_STEP::Unavailable, code == EACCES || code == EPERM || code == EROFS
                                            ? why
                                            : platformErrorText(code));
    }
    readableByAll(fresh);
    code = lockWhole(fresh, F_WRLCK);
    if (code != 0)
        return end(E_STEP::Unavailable, platformErrorText(code));

    // One start at a time puts a new file at the name: a second one that
    // found the same old file free then sees the first one's file there
    // and does not rename over it.
    dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return end(E_STEP::Unavailable, why);
    QElapsedTimer waited;
    waited.start();
    while (::flock(dir, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return end(E_STEP::Unavailable, why);
        if (waited.elapsed() > K_REPLACE_WAIT_MS)
            return end(E_STEP::Taken);
        ::usleep(10000);
    }
    struct stat atName;
    if (::lstat(local.constData(), &atName) != 0 || !sameFile(atName, oldInfo))
        return end(E_STEP::Again);
    if (::rename(freshPath.constData(), local.constData()) != 0) {
        code = errno;
        // A sticky folder keeps another user's file.
        return end(E_STEP::Unavailable,
                   code == EACCES || code == EPERM ? why : platformErrorText(code));
    }
    const int placed = fresh;
    fresh = -1;
    end(E_STEP::Locked);
    replaced = {true, oldKey, keyProblem};
    return lockOpened(placed, local);
}

ST_STEP takeOnce(const QByteArray &local, const QByteArray &folder, ST_REPLACED &replaced)
{
    int fd = ::open(local.constData(), O_RDWR | K_OPEN_FLAGS);
    if (fd >= 0)
        return lockOpened(fd, local);
    int code = errno;
    if (code == EACCES || code == EPERM)
        return replaceUnwritable(local, folder, code, replaced);
    if (code == ENOENT) {
        // Made by the one that finds none; another one's file made meanwhile
        // is opened on the next turn.
        fd = ::open(local.constData(), O_RDWR | O_CREAT | O_EXCL | K_OPEN_FLAGS, 0666);
        if (fd >= 0) {
            readableByAll(fd);
            return lockOpened(fd, local);
        }
        code = errno;
        if (code == EEXIST)
            return {E_STEP::Again, -1, QString()};
    }
    return unavailableStep(code == ELOOP ? QStringLiteral("it is a link")
                                         : platformErrorText(code));
}

} // namespace

DataFolderLock::~DataFolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    forgetReplacedKey();
}

void DataFolderLock::forgetReplacedKey()
{
    if (!m_replacedKey.isEmpty())
        setReplacedTemporaryKey(QByteArray());
    m_replacedKey.clear();
}

DataFolderLock::E_STATE DataFolderLock::take(const QString &folder)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_key.clear();
    forgetReplacedKey();
    m_reason.clear();
    m_path = folder + QLatin1Char('/') + QLatin1String(K_DATA_FOLDER_LOCK_NAME);
    const QByteArray local = QFile::encodeName(m_path);
    const auto unavailable = [this](const QString &reason) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_reason = reason;
        return m_state = E_STATE::Unavailable;
    };

    ST_STEP step{E_STEP::Again, -1, QString()};
    ST_REPLACED replaced;
    for (int attempt = 0; attempt < K_ATTEMPTS && step.step == E_STEP::Again; ++attempt)
        step = takeOnce(local, QFile::encodeName(folder), replaced);
    switch (step.step) {
    case E_STEP::Locked:
        m_fd = step.fd;
        break;
    case E_STEP::Taken:
        return m_state = E_STATE::Taken;
    case E_STEP::Unavailable:
        return unavailable(step.reason);
    case E_STEP::Again:
        return unavailable(QStringLiteral("it was replaced each time it was taken"));
    }

    QString unread;
    m_key = storedKeyOf(m_fd, &unread);
    if (m_key.isEmpty()) {
        // Another name given to the file since it was opened: not written.
        const QString unfit = unfitFile(m_fd);
        if (!unfit.isEmpty())
            return unavailable(unfit);
        // The old key is lost: what was left under it stays, the safe side.
        m_key = newTemporaryKey();
        const QString unstored = storeKey(m_fd, m_key);
        if (!unstored.isEmpty())
            qWarning().noquote()
                << QStringLiteral("The key of the lock file '%1' could not be stored: %2; what "
                                  "this run's writes leave is not removed by the next start")
                       .arg(m_path, unstored);
    }
    if (replaced.replaced) {
        m_replacedKey = replaced.key;
        if (!m_replacedKey.isEmpty())
            setReplacedTemporaryKey(m_replacedKey);
        else
            qWarning().noquote()
                << QStringLiteral("The lock file '%1' of another user's run was replaced without "
                                  "its key (%2): what that run's cut writes left stays, to be "
                                  "deleted by hand")
                       .arg(m_path, replaced.keyProblem);
    }
    return m_state = E_STATE::Held;
}
