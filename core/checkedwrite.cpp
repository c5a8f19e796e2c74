#include "core/checkedwrite.h"

#include "core/boundedread.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <csignal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::function<QString(E_WRITE_STEP, const QString &)> &writeProbe()
{
    static std::function<QString(E_WRITE_STEP, const QString &)> probe;
    return probe;
}

ST_RENAME_SUPPORT &renameSupport()
{
    static ST_RENAME_SUPPORT support;
    return support;
}

// What the test probe makes of a step: empty when none is set.
QString probed(E_WRITE_STEP step, const QString &path)
{
    return writeProbe() ? writeProbe()(step, path) : QString();
}

#ifdef Q_OS_UNIX
QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}
#endif

// Flushes the folder's entries, so that a rename in it survives a power cut.
// Empty when done, else the reason.
QString syncFolder(const QString &folder)
{
    const QString injected = probed(E_WRITE_STEP::FolderSynced, folder);
    if (!injected.isEmpty())
        return injected;
#ifdef Q_OS_UNIX
    const QByteArray local = QFile::encodeName(folder);
    const int dir = ::open(local.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return errnoText(errno);
    int rc = 0;
    do {
        rc = ::fsync(dir);
    } while (rc != 0 && errno == EINTR);
    const int code = errno;
    ::close(dir);
    // A file system that has nothing to sync for a folder says so.
    if (rc != 0 && code != EINVAL && code != ENOTSUP)
        return errnoText(code);
#endif
    return QString();
}

// What a write has to say goes to the caller's why when it is given, else
// to the log.
void reportTo(QString *why, const QString &text)
{
    if (why != nullptr)
        *why = text;
    else
        qWarning().noquote() << text;
}

// The last step of a write whose new file is in place at placed (path as
// the caller named it): the folder's sync. Once the rename is made, no
// message may say the file was not written.
E_WRITE_RESULT syncFolderAfterRename(const QString &path, const QString &placed, QString *why)
{
    const QString folder = QFileInfo(placed).absolutePath();
    const QString unsynced = syncFolder(folder);
    if (unsynced.isEmpty())
        return E_WRITE_RESULT::Done;
    reportTo(why, QStringLiteral("File '%1' is in place, but its folder '%2' could not be synced "
                                 "to the disk: %3")
                      .arg(path, folder, unsynced));
    return E_WRITE_RESULT::InPlaceNotSynced;
}

} // namespace

QString nonRegularFileReason(const QString &path)
{
    const E_READ_STATUS kind = checkRegularFile(path);
    if (kind == E_READ_UNREACHABLE)
        return QStringLiteral("it cannot be reached: %1").arg(lookupFailureText(path));
    if (kind != E_READ_NOT_REGULAR)
        return QString();
    const QFileInfo info(path);
    if (!info.isSymLink())
        return QStringLiteral("it is not a regular file");
    return info.exists() ? QStringLiteral("it is a link to something that is not a regular file")
                         : QStringLiteral("it is a link to nothing");
}

E_WRITE_RESULT writeFileChecked(const QString &path, const QByteArray &content,
                                std::optional<QFileDevice::Permissions> permissions, QString *why)
{
    const auto failed = [&path, why](const QString &reason) {
        reportTo(why, QStringLiteral("File '%1' could not be written: %2").arg(path, reason));
        return E_WRITE_RESULT::NotWritten;
    };

    const QString refusal = nonRegularFileReason(path);
    if (!refusal.isEmpty())
        return failed(refusal);

    // The file actually replaced: through a link, its target.
    const bool existing = checkRegularFile(path) == E_READ_OK;
    const QString replaced =
        existing ? QFileInfo(path).canonicalFilePath() : QFileInfo(path).absoluteFilePath();
#ifdef Q_OS_UNIX
    struct stat old;
    const bool haveOld = existing && ::stat(QFile::encodeName(replaced).constData(), &old) == 0;
#endif

    // Unbuffered, so that a short write (a full disk, a file-size limit) is
    // seen here: a buffered write loses it in the final flush inside
    // commit(), which then renames the cut file into place.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(out.errorString());
    const auto cancel = [&out, &failed](const QString &reason) {
        out.cancelWriting();
        return failed(reason);
    };
    // A write that comes back short leaves its reason to the next one, which
    // then fails with the system's error.
    qint64 done = 0;
    while (done < content.size()) {
        const qint64 n = out.write(content.constData() + done, content.size() - done);
        if (n <= 0) {
            const QString count =
                QStringLiteral("wrote %1 of %2 bytes").arg(done).arg(content.size());
            if (out.error() == QFileDevice::NoError)
                return cancel(count);
            return cancel(QStringLiteral("%1 (%2)").arg(out.errorString(), count));
        }
        done += n;
    }
    if (!out.flush())
        return cancel(out.errorString());
#ifdef Q_OS_UNIX
    // Space the file system only promised is claimed here (or refused).
    const QString injected = probed(E_WRITE_STEP::FileSynced, replaced);
    if (!injected.isEmpty())
        return cancel(injected);
    if (::fsync(out.handle()) != 0)
        return cancel(errnoText(errno));
    if (haveOld) {
        // The owner first: a change of owner may clear mode bits. Only root
        // may give a file away, so elsewhere the writer stays its owner.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            (void)::fchown(out.handle(), old.st_uid, old.st_gid);
        if (::fchmod(out.handle(), old.st_mode & 07777) != 0)
            return cancel(errnoText(errno));
    } else if (permissions && !out.setPermissions(*permissions)) {
        return cancel(out.errorString());
    }
#else
    if (!existing && permissions && !out.setPermissions(*permissions))
        return cancel(out.errorString());
#endif
    if (!out.commit())
        return failed(out.errorString());
    (void)probed(E_WRITE_STEP::Replaced, replaced);
    return syncFolderAfterRename(path, replaced, why);
}

#ifdef Q_OS_UNIX
namespace {

// A name beside path that nothing has (yet): path, a dot and six letters or
// digits, as the writer's other temporary files are named.
QByteArray besideName(const QByteArray &path)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = path + '.';
    for (int i = 0; i < 6; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return name;
}

// A hard link that the file system does not make, as opposed to a name
// that is taken or a folder that may not be written.
bool noHardLinks(int code)
{
    return code == EPERM || code == EOPNOTSUPP || code == ENOSYS;
}

// Gives the file at from the name to unless something has it: 0, or -1 with
// errno (EEXIST when the name is taken).
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    // Where the flag is not used, as a kernel without it answers.
    errno = EINVAL;
#if defined(Q_OS_LINUX) && defined(RENAME_NOREPLACE)
    if (renameSupport().renameFlag &&
        ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
#endif
    // A kernel or file system without the flag: a hard link, which never
    // replaces a name either.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    errno = EPERM; // as a file system without hard links answers
    if (renameSupport().hardLinks && ::link(from.constData(), to.constData()) == 0) {
        (void)::unlink(from.constData());
        return 0;
    }
    if (!noHardLinks(errno))
        return -1;
    // Neither (some FUSE file systems, a virtual machine's shared folder):
    // the name is looked at again right before a plain rename, which would
    // replace what it found.
    struct stat entry;
    if (::lstat(to.constData(), &entry) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT)
        return -1;
    return ::rename(from.constData(), to.constData());
}

} // namespace
#endif

E_WRITE_RESULT writeNewFileChecked(const QString &path, const QByteArray &content, QString *why)
{
#ifdef Q_OS_UNIX
    const auto failed = [&path, why](const QString &reason) {
        reportTo(why, QStringLiteral("File '%1' could not be written: %2").arg(path, reason));
        return E_WRITE_RESULT::NotWritten;
    };
    const QString taken = QStringLiteral("something is there already");

    const QString placed = QFileInfo(path).absoluteFilePath();
    const QByteArray target = QFile::encodeName(placed);
    struct stat entry;
    if (::lstat(target.constData(), &entry) == 0)
        return failed(taken);

    // Opened with O_EXCL, so the file is this call's own; its mode is 0666
    // less the umask.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = besideName(target);
        do {
            fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return failed(errnoText(errno));
    const auto discard = [&](const QString &reason) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return failed(reason);
    };

    // A write that comes back short leaves its reason to the next one.
    qint64 done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        const int code = errno;
        if (n < 0 && code == EINTR)
            continue;
        if (n <= 0) {
            const QString count =
                QStringLiteral("wrote %1 of %2 bytes").arg(done).arg(content.size());
            return discard(n < 0 ? QStringLiteral("%1 (%2)").arg(errnoText(code), count) : count);
        }
        done += n;
    }
    const QString injected = probed(E_WRITE_STEP::FileSynced, placed);
    if (!injected.isEmpty())
        return discard(injected);
    if (::fsync(fd) != 0)
        return discard(errnoText(errno));
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return discard(errnoText(errno));
    if (renameNoReplace(temporary, target) != 0) {
        const int code = errno;
        return discard(code == EEXIST ? taken : errnoText(code));
    }
    (void)probed(E_WRITE_STEP::Replaced, placed);
    return syncFolderAfterRename(path, placed, why);
#else
    const QFileInfo target(path);
    if (target.exists() || target.isSymLink()) {
        reportTo(
            why,
            QStringLiteral("File '%1' could not be written: something is there already").arg(path));
        return E_WRITE_RESULT::NotWritten;
    }
    return writeFileChecked(path, content, std::nullopt, why);
#endif
}

E_WRITE_RESULT copyFileChecked(const QString &from, const QString &to, qint64 maxBytes,
                               QString *why)
{
    const auto failed = [&](const QString &reason) {
        if (why != nullptr)
            *why = reason;
        return E_WRITE_RESULT::NotWritten;
    };
    const QFileInfo target(to);
    if (target.exists() || target.isSymLink())
        return failed(QStringLiteral("File '%1' exists already: not replaced by a copy").arg(to));
    QByteArray bytes;
    const E_READ_STATUS read = readRegularFile(from, maxBytes, bytes);
    if (read != E_READ_OK)
        return failed(readProblemText(read, from, maxBytes));
    const E_WRITE_RESULT written = writeNewFileChecked(to, bytes);
    if (written == E_WRITE_RESULT::NotWritten)
        return failed(QStringLiteral("File '%1' could not be copied to '%2'").arg(from, to));
    return written;
}

void ignoreFileSizeLimitSignal()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void setWriteProbeForTests(std::function<QString(E_WRITE_STEP step, const QString &path)> probe)
{
    writeProbe() = std::move(probe);
}

void setRenameSupportForTests(const ST_RENAME_SUPPORT &support)
{
    renameSupport() = support;
}
