#include "core/datafolderlock.h"

#include "core/platform.h"
#include "core/temporaryfiles.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

} // namespace

DataFolderLock::~DataFolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

DataFolderLock::E_STATE DataFolderLock::take(const QString &folder)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_key.clear();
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

    // Never through a link, and never blocked by a FIFO put at the name.
    const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (int attempt = 0; attempt < 10 && m_fd < 0; ++attempt) {
        m_fd = ::open(local.constData(), flags);
        if (m_fd >= 0 || errno != ENOENT)
            break;
        // Made by the one that finds none; another one's file made meanwhile
        // is opened on the next turn.
        m_fd = ::open(local.constData(), flags | O_CREAT | O_EXCL, 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0)
        return unavailable(errno == ELOOP ? QStringLiteral("it is a link") : platformErrorText(errno));
    struct stat info;
    if (::fstat(m_fd, &info) != 0)
        return unavailable(platformErrorText(errno));
    if (!S_ISREG(info.st_mode))
        return unavailable(QStringLiteral("it is not a regular file"));

    // An open file description's lock: it goes with the last handle of this
    // open, a killed process's included, and another open in the same
    // process is refused like another process.
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int rc = 0;
    do {
        rc = ::fcntl(m_fd, F_OFD_SETLK, &whole);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int code = errno;
        if (code == EAGAIN || code == EACCES) {
            ::close(m_fd);
            m_fd = -1;
            return m_state = E_STATE::Taken;
        }
        return unavailable(platformErrorText(code));
    }

    char stored[2 * K_TEMPORARY_KEY_BYTES + 2];
    ssize_t got = 0;
    do {
        got = ::pread(m_fd, stored, sizeof stored, 0);
    } while (got < 0 && errno == EINTR);
    m_key = got > 0 ? keyOf(QByteArray(stored, int(got))) : QByteArray();
    if (m_key.isEmpty()) {
        // The old key is lost: what was left under it stays, the safe side.
        m_key = newTemporaryKey();
        const QString unstored = storeKey(m_fd, m_key);
        if (!unstored.isEmpty())
            qWarning().noquote()
                << QStringLiteral("The key of the lock file '%1' could not be stored: %2; what "
                                  "this run's writes leave is not removed by the next start")
                       .arg(m_path, unstored);
    }
    return m_state = E_STATE::Held;
}
