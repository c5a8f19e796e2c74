#include "core/checkedwrite.h"

#include "core/boundedread.h"
#include "core/platform.h"
#include "core/temporaryfiles.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#ifndef Q_OS_UNIX
#include <QDir>
#include <QSaveFile>
#endif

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
        return platformErrorText(errno);
    int rc = 0;
    do {
        rc = ::fsync(dir);
    } while (rc != 0 && errno == EINTR);
    const int code = errno;
    ::close(dir);
    // A file system that has nothing to sync for a folder says so.
    if (rc != 0 && code != EINVAL && code != ENOTSUP)
        return platformErrorText(code);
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
E_WRITE_RESULT syncFolderAfterRename(const QString &path, const QString &placed, QString *why,
                                     QString *reason = nullptr)
{
    const QString folder = QFileInfo(placed).absolutePath();
    const QString unsynced = syncFolder(folder);
    if (unsynced.isEmpty())
        return E_WRITE_RESULT::Done;
    if (reason != nullptr)
        *reason = unsynced;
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

#ifdef Q_OS_UNIX
namespace {

// A file of this call's own beside finalPath, under a temporary name that
// carries the program's mark, made with O_EXCL: a name taken meanwhile is
// never opened. Its mode is 0666 less the umask. -1 with errno on failure.
int createBeside(const QByteArray &finalPath, QByteArray &temporary)
{
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryPathFor(finalPath);
        do {
            fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    return fd;
}

// Writes all of content unbuffered, so that a short write (a full disk, a
// file-size limit) is seen here. A write that comes back short leaves its
// reason to the next one, which then fails with the system's error. Empty
// when done, else the reason and how far it got; bare, when given, gets the
// reason alone.
QString writeAll(int fd, const QByteArray &content, QString *bare = nullptr)
{
    qint64 done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        const int code = errno;
        if (n < 0 && code == EINTR)
            continue;
        if (n <= 0) {
            const QString count =
                QStringLiteral("wrote %1 of %2 bytes").arg(done).arg(content.size());
            if (bare != nullptr)
                *bare = n < 0 ? platformErrorText(code) : count;
            return n < 0 ? QStringLiteral("%1 (%2)").arg(platformErrorText(code), count) : count;
        }
        done += n;
    }
    return QString();
}

// The mode bits of Qt's permissions; the owner's bits from either of Qt's
// two spellings of them.
mode_t modeOf(QFileDevice::Permissions permissions)
{
    mode_t mode = 0;
    if (permissions & (QFileDevice::ReadOwner | QFileDevice::ReadUser))
        mode |= S_IRUSR;
    if (permissions & (QFileDevice::WriteOwner | QFileDevice::WriteUser))
        mode |= S_IWUSR;
    if (permissions & (QFileDevice::ExeOwner | QFileDevice::ExeUser))
        mode |= S_IXUSR;
    if (permissions & QFileDevice::ReadGroup)
        mode |= S_IRGRP;
    if (permissions & QFileDevice::WriteGroup)
        mode |= S_IWGRP;
    if (permissions & QFileDevice::ExeGroup)
        mode |= S_IXGRP;
    if (permissions & QFileDevice::ReadOther)
        mode |= S_IROTH;
    if (permissions & QFileDevice::WriteOther)
        mode |= S_IWOTH;
    if (permissions & QFileDevice::ExeOther)
        mode |= S_IXOTH;
    return mode;
}

} // namespace
#endif

E_WRITE_RESULT writeFileChecked(const QString &path, const QByteArray &content,
                                std::optional<QFileDevice::Permissions> permissions, QString *why,
                                QString *reason)
{
    QString bare;
    const auto failed = [&path, why, reason, &bare](const QString &text) {
        if (reason != nullptr)
            *reason = bare.isEmpty() ? text : bare;
        reportTo(why, QStringLiteral("File '%1' could not be written: %2").arg(path, text));
        return E_WRITE_RESULT::NotWritten;
    };

    const QString refusal = nonRegularFileReason(path);
    if (!refusal.isEmpty())
        return failed(refusal);

    // The file actually replaced: through a link, its target, beside which
    // the new file is made, so that the rename stays in one folder.
    const bool existing = checkRegularFile(path) == E_READ_OK;
    const QString replaced =
        existing ? QFileInfo(path).canonicalFilePath() : QFileInfo(path).absoluteFilePath();
#ifdef Q_OS_UNIX
    const QByteArray target = QFile::encodeName(replaced);
    struct stat old;
    const bool haveOld = existing && ::stat(target.constData(), &old) == 0;

    QByteArray temporary;
    int fd = createBeside(target, temporary);
    if (fd < 0)
        return failed(platformErrorText(errno));
    const auto discard = [&](const QString &text) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return failed(text);
    };

    const QString cut = writeAll(fd, content, &bare);
    if (!cut.isEmpty())
        return discard(cut);
    if (haveOld) {
        // The owner first: a change of owner may clear mode bits. Only root
        // may give a file away, so elsewhere the writer stays its owner.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            (void)::fchown(fd, old.st_uid, old.st_gid);
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return discard(platformErrorText(errno));
    } else if (permissions && ::fchmod(fd, modeOf(*permissions)) != 0) {
        return discard(platformErrorText(errno));
    }
    // Space the file system only promised is claimed here (or refused); the
    // sync covers the owner and the mode too.
    const QString injected = probed(E_WRITE_STEP::FileSynced, replaced);
    if (!injected.isEmpty())
        return discard(injected);
    if (::fsync(fd) != 0)
        return discard(platformErrorText(errno));
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return discard(platformErrorText(errno));
    (void)probed(E_WRITE_STEP::Renaming, replaced);
    if (::rename(temporary.constData(), target.constData()) != 0)
        return discard(platformErrorText(errno));
#else
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(out.errorString());
    const auto cancel = [&out, &failed](const QString &reason) {
        out.cancelWriting();
        return failed(reason);
    };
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
    if (!existing && permissions && !out.setPermissions(*permissions))
        return cancel(out.errorString());
    (void)probed(E_WRITE_STEP::Renaming, replaced);
    if (!out.commit())
        return failed(out.errorString());
#endif
    (void)probed(E_WRITE_STEP::Replaced, replaced);
    return syncFolderAfterRename(path, replaced, why, reason);
}

#ifdef Q_OS_UNIX
namespace {

// A hard link that the file system does not make, as opposed to a name
// that is taken or a folder that may not be written.
bool noHardLinks(int code)
{
    return code == EPERM || code == EOPNOTSUPP || code == ENOSYS;
}

// Gives the file at from the name to unless something has it: 0, or -1 with
// errno (EEXIST when the name is taken). The probe's naming step comes right
// before each call that would give the name.
int renameNoReplace(const QByteArray &from, const QByteArray &to, const QString &placed)
{
    // Where the flag is not used, as a kernel without it answers.
    errno = EINVAL;
#if defined(Q_OS_LINUX) && defined(RENAME_NOREPLACE)
    if (renameSupport().renameFlag) {
        (void)probed(E_WRITE_STEP::Renaming, placed);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) ==
            0)
            return 0;
    }
#endif
    // A kernel or file system without the flag: a hard link, which never
    // replaces a name either.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    errno = EPERM; // as a file system without hard links answers
    if (renameSupport().hardLinks) {
        (void)probed(E_WRITE_STEP::Renaming, placed);
        if (::link(from.constData(), to.constData()) == 0) {
            (void)::unlink(from.constData());
            return 0;
        }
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
    (void)probed(E_WRITE_STEP::Renaming, placed);
    return ::rename(from.constData(), to.constData());
}

} // namespace
#endif

namespace {

// writeNewFileChecked, with the bare reason of a failure (the system's
// words) in reason when it is given.
E_WRITE_RESULT writeNewFile(const QString &path, const QByteArray &content, QString *why,
                            QString *reason)
{
    QString bare;
    const auto failed = [&path, why, reason, &bare](const QString &text) {
        if (reason != nullptr)
            *reason = bare.isEmpty() ? text : bare;
        reportTo(why, QStringLiteral("File '%1' could not be written: %2").arg(path, text));
        return E_WRITE_RESULT::NotWritten;
    };
    const QString taken = QStringLiteral("something is there already");
#ifdef Q_OS_UNIX
    const QString placed = QFileInfo(path).absoluteFilePath();
    const QByteArray target = QFile::encodeName(placed);
    struct stat entry;
    if (::lstat(target.constData(), &entry) == 0)
        return failed(taken);

    QByteArray temporary;
    int fd = createBeside(target, temporary);
    if (fd < 0)
        return failed(platformErrorText(errno));
    const auto discard = [&](const QString &text) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return failed(text);
    };

    const QString cut = writeAll(fd, content, &bare);
    if (!cut.isEmpty())
        return discard(cut);
    const QString injected = probed(E_WRITE_STEP::FileSynced, placed);
    if (!injected.isEmpty())
        return discard(injected);
    if (::fsync(fd) != 0)
        return discard(platformErrorText(errno));
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return discard(platformErrorText(errno));
    if (renameNoReplace(temporary, target, placed) != 0) {
        const int code = errno;
        return discard(code == EEXIST ? taken : platformErrorText(code));
    }
    (void)probed(E_WRITE_STEP::Replaced, placed);
    return syncFolderAfterRename(path, placed, why, reason);
#else
    const QFileInfo target(path);
    if (target.exists() || target.isSymLink())
        return failed(taken);
    QString full;
    const E_WRITE_RESULT written = writeFileChecked(path, content, std::nullopt, &full);
    if (written != E_WRITE_RESULT::Done) {
        if (reason != nullptr)
            *reason = full;
        reportTo(why, full);
    }
    return written;
#endif
}

} // namespace

E_WRITE_RESULT writeNewFileChecked(const QString &path, const QByteArray &content, QString *why)
{
    return writeNewFile(path, content, why, nullptr);
}

int renameWithoutReplacing(const QString &from, const QString &to)
{
#ifdef Q_OS_UNIX
    return renameNoReplace(QFile::encodeName(from), QFile::encodeName(to), to);
#else
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
        errno = EEXIST;
        return -1;
    }
    (void)probed(E_WRITE_STEP::Renaming, to);
    return QDir().rename(from, to) ? 0 : -1;
#endif
}

E_WRITE_RESULT copyFileChecked(const QString &from, const QString &to, qint64 maxBytes,
                               QString *why, QString *reason)
{
    const auto failed = [&](const QString &text, const QString &bare) {
        if (why != nullptr)
            *why = text;
        if (reason != nullptr)
            *reason = bare;
        return E_WRITE_RESULT::NotWritten;
    };
    const QFileInfo target(to);
    if (target.exists() || target.isSymLink())
        return failed(QStringLiteral("File '%1' exists already: not replaced by a copy").arg(to),
                      QStringLiteral("something is there already"));
    QByteArray bytes;
    const E_READ_STATUS read = readRegularFile(from, maxBytes, bytes);
    if (read != E_READ_OK) {
        const QString problem = readProblemText(read, from, maxBytes);
        return failed(problem, problem);
    }
    QString bare;
    const E_WRITE_RESULT written = writeNewFile(to, bytes, nullptr, &bare);
    if (written == E_WRITE_RESULT::NotWritten)
        return failed(QStringLiteral("File '%1' could not be copied to '%2'").arg(from, to), bare);
    if (written == E_WRITE_RESULT::InPlaceNotSynced && reason != nullptr)
        *reason = bare;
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
