#include "core/checkedwrite.h"

#include "core/boundedread.h"
#include "core/platform.h"
#include "core/temporaryfiles.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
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

// Flushes the folder's entries, so that a rename in it survives a power cut:
// through the folder's handle where the caller holds one. Empty when done,
// else the reason.
QString syncFolder(const QString &folder, int handle)
{
    const QString injected = probed(E_WRITE_STEP::FolderSynced, folder);
    if (!injected.isEmpty())
        return injected;
#ifdef Q_OS_UNIX
    const int dir = handle >= 0 ? handle
                                : ::open(QFile::encodeName(folder).constData(),
                                         O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return platformErrorText(errno);
    int rc = 0;
    do {
        rc = ::fsync(dir);
    } while (rc != 0 && errno == EINTR);
    const int code = errno;
    if (dir != handle)
        ::close(dir);
    // A file system that has nothing to sync for a folder says so.
    if (rc != 0 && code != EINVAL && code != ENOTSUP)
        return platformErrorText(code);
#else
    Q_UNUSED(handle)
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
// the caller named it): the folder's sync, through folderHandle where the
// caller holds one (else -1). Once the rename is made, no message may say
// the file was not written.
E_WRITE_RESULT syncFolderAfterRename(const QString &path, const QString &placed, QString *why,
                                     QString *reason, int folderHandle)
{
    const QString folder = QFileInfo(placed).absolutePath();
    const QString unsynced = syncFolder(folder, folderHandle);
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

// Whether the last name of path is longer than its folder takes (where
// the folder cannot be asked, than NAME_MAX).
bool nameTooLong(const QString &path)
{
    const QByteArray local = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const int slash = local.lastIndexOf('/');
    return local.size() - slash - 1 > nameMaxAt(local.left(slash + 1));
}

// Why the entry, as lstat gives it, is no file another user left for the
// user to take back; empty when it is one. A link's target and a file of
// more than one name are someone else's.
QString takeBackRefusal(const struct stat &entry)
{
    if (S_ISLNK(entry.st_mode))
        return QStringLiteral("it is a link");
    if (!S_ISREG(entry.st_mode))
        return QStringLiteral("it is not a regular file");
    if (entry.st_nlink > 1)
        return QStringLiteral("it has more than one name");
    if (entry.st_uid == ::geteuid())
        return QStringLiteral("it is this user's own");
    return QString();
}

// A hard link that the file system does not make, as opposed to a name
// that is taken or a folder that may not be written.
bool noHardLinks(int code)
{
    return code == EPERM || code == EOPNOTSUPP || code == ENOSYS;
}

// Gives the entry from (in fromFolder) the name to (in toFolder) unless
// something has it: 0, or -1 with errno (EEXIST when the name is taken).
// The probe's naming step, with placed, comes right before each call that
// would give the name.
int renameNoReplaceAt(int fromFolder, const QByteArray &from, int toFolder, const QByteArray &to,
                      const QString &placed)
{
    // Where the flag is not used, as a kernel without it answers.
    errno = EINVAL;
#if defined(Q_OS_LINUX) && defined(RENAME_NOREPLACE)
    if (renameSupport().renameFlag) {
        (void)probed(E_WRITE_STEP::Renaming, placed);
        if (::renameat2(fromFolder, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) ==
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
        if (::linkat(fromFolder, from.constData(), toFolder, to.constData(), 0) == 0) {
            (void)::unlinkat(fromFolder, from.constData(), 0);
            return 0;
        }
    }
    if (!noHardLinks(errno))
        return -1;
    // Neither (some FUSE file systems, a virtual machine's shared folder):
    // the name is looked at again right before a plain rename, which would
    // replace what it found.
    struct stat entry;
    if (::fstatat(toFolder, to.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT)
        return -1;
    (void)probed(E_WRITE_STEP::Renaming, placed);
    return ::renameat(fromFolder, from.constData(), toFolder, to.constData());
}

} // namespace
#endif

namespace {

// How the new file takes its name: in place of what has it, or only while
// the name is free; or, taking back a file that another user left, in place
// of that entry itself, which the user may not write.
enum class E_PLACING
{
    Replacing,
    NeverReplacing,
    TakingBack
};

// A write that failed before the rename: text for the log (or why), and
// for reason the bare reason, where the failure gave one, else text.
E_WRITE_RESULT notWritten(const QString &path, const QString &text, QString *why, QString *reason,
                          const QString &bare = QString())
{
    if (reason != nullptr)
        *reason = bare.isEmpty() ? text : bare;
    reportTo(why, QStringLiteral("File '%1' could not be written: %2").arg(path, text));
    return E_WRITE_RESULT::NotWritten;
}

const QString &takenText()
{
    static const QString text = QStringLiteral("something is there already");
    return text;
}

// What both ways of writing are given: the name as the caller gave it, the
// file actually replaced (through a link, its target) or made, and whether
// one is there to replace.
struct ST_WRITE_TARGET
{
    QString path;
    QString placed;
    bool existing = false;
};

#ifdef Q_OS_UNIX
// Makes a file of its own beside the target with the mark, gives it its
// owner, group and mode before the first byte, fills, syncs and closes it,
// and puts it in place as placing says; then syncs the folder. Whatever
// fails before the name is given leaves the old file (or none) and nothing
// of the write's beside it.
E_WRITE_RESULT writeInFolder(const ST_WRITE_TARGET &target, const QByteArray &content,
                             std::optional<QFileDevice::Permissions> permissions,
                             E_PLACING placing, QString *why, QString *reason)
{
    const QString &path = target.path;
    const QString &placed = target.placed;
    QString bare;
    const auto failed = [&path, why, reason, &bare](const QString &text) {
        return notWritten(path, text, why, reason, bare);
    };
    const bool replacing = placing != E_PLACING::NeverReplacing;
    const bool takingBack = placing == E_PLACING::TakingBack;
    const QByteArray local = QFile::encodeName(placed);
    const int slash = local.lastIndexOf('/');
    const QByteArray name = local.mid(slash + 1);
    const QString folderPath = QFileInfo(placed).absolutePath();
    if (!replacing) {
        struct stat entry;
        if (::lstat(local.constData(), &entry) == 0)
            return failed(takenText());
    }
    // The folder's handle, for every step in it. A folder that may be
    // written and searched but not read (mode 0300) is still written in:
    // through a handle that only names it, with nothing to list there and
    // its sync left to the path.
    const QByteArray folderName = local.left(slash + 1);
    bool readable = true;
    int folder = -1;
    do {
        folder = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (folder < 0 && errno == EINTR);
#ifdef O_PATH
    if (folder < 0 && errno == EACCES) {
        readable = false;
        folder = ::open(folderName.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
#endif
    if (folder < 0)
        return failed(platformErrorText(errno));
    const auto closeFolder = qScopeGuard([folder] { ::close(folder); });

    struct stat old;
    const bool existing = target.existing && ::fstatat(folder, name.constData(), &old,
                                                       takingBack ? AT_SYMLINK_NOFOLLOW : 0) == 0;
    if (takingBack) {
        const QString unfit = existing ? takeBackRefusal(old) : platformErrorText(errno);
        if (!unfit.isEmpty())
            return failed(unfit);
    } else if (existing && ::faccessat(folder, name.constData(), W_OK, AT_EACCESS) != 0) {
        // A file the user may not write is not replaced, though its folder
        // would let a rename through: the effective user's rights, as an
        // open for writing checks them (root's pass).
        return failed(platformErrorText(errno));
    }

    const long nameMax = nameMaxOf(folder);
    // What a cut write of this name left beside it (the program killed, the
    // machine down) goes before this one leaves its own.
    if (readable)
        (void)removeOwnTemporariesOf(folder, folderPath, name, nameMax);

    // Never more rights than the file it becomes: the temporary beside an
    // existing file is made for its owner alone and gets that file's owner,
    // group and mode before its first byte; a new file's is made with no
    // more than the new file's mode, which it gets whole at the end.
    const mode_t made = existing ? 0600 : permissions ? (modeOf(*permissions) & 0600) : 0666;
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryNameFor(name, nameMax);
        do {
            fd = ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          made);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return failed(platformErrorText(errno));
    const auto discard = [&](const QString &text) {
        if (fd >= 0)
            ::close(fd);
        ::unlinkat(folder, temporary.constData(), 0);
        return failed(text);
    };

    if (existing) {
        // The owner first: a change of owner may clear mode bits. Only root
        // may give a file away; a member of the file's group may give it
        // that group. A file taken back stays the user's, as a copy made by
        // hand would, which the user may read and write, with no set-id bits.
        if (takingBack) {
            if (old.st_gid != ::getegid())
                (void)::fchown(fd, uid_t(-1), old.st_gid);
        } else if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            if (::fchown(fd, old.st_uid, old.st_gid) != 0)
                (void)::fchown(fd, uid_t(-1), old.st_gid);
        }
        const mode_t mode =
            takingBack ? (old.st_mode & 0777) | S_IRUSR | S_IWUSR : old.st_mode & 07777;
        if (::fchmod(fd, mode) != 0)
            return discard(platformErrorText(errno));
    }
    (void)probed(E_WRITE_STEP::Created, placed);
    const QString cut = writeAll(fd, content, &bare);
    if (!cut.isEmpty())
        return discard(cut);
    if (!existing && permissions && ::fchmod(fd, modeOf(*permissions)) != 0)
        return discard(platformErrorText(errno));
    // Space the file system only promised is claimed here (or refused); the
    // sync covers the owner and the mode too.
    const QString injected = probed(E_WRITE_STEP::FileSynced, placed);
    if (!injected.isEmpty())
        return discard(injected);
    if (::fsync(fd) != 0)
        return discard(platformErrorText(errno));
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return discard(platformErrorText(errno));
    int named = -1;
    if (replacing) {
        (void)probed(E_WRITE_STEP::Renaming, placed);
        named = ::renameat(folder, temporary.constData(), folder, name.constData());
    } else {
        named = renameNoReplaceAt(folder, temporary, folder, name, placed);
    }
    if (named != 0) {
        const int code = errno;
        return discard(!replacing && code == EEXIST ? takenText() : platformErrorText(code));
    }
    (void)probed(E_WRITE_STEP::Replaced, placed);
    return syncFolderAfterRename(path, placed, why, reason, readable ? folder : -1);
}
#else
// Where the system has no POSIX calls: Qt's own save file, which cannot
// give a new file its name only while it is free, so the name is looked at
// first.
E_WRITE_RESULT writeWithSaveFile(const ST_WRITE_TARGET &target, const QByteArray &content,
                                 std::optional<QFileDevice::Permissions> permissions,
                                 E_PLACING placing, QString *why, QString *reason)
{
    const QString &path = target.path;
    const QString &placed = target.placed;
    const auto failed = [&path, why, reason](const QString &text) {
        return notWritten(path, text, why, reason);
    };
    if (placing == E_PLACING::NeverReplacing &&
        (QFileInfo::exists(path) || QFileInfo(path).isSymLink()))
        return failed(takenText());
    if (target.existing && !QFileInfo(path).isWritable())
        return failed(QStringLiteral("Permission denied"));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(out.errorString());
    const auto cancel = [&out, &failed](const QString &text) {
        out.cancelWriting();
        return failed(text);
    };
    (void)probed(E_WRITE_STEP::Created, placed);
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
    if (!target.existing && permissions && !out.setPermissions(*permissions))
        return cancel(out.errorString());
    (void)probed(E_WRITE_STEP::Renaming, placed);
    if (!out.commit())
        return failed(out.errorString());
    (void)probed(E_WRITE_STEP::Replaced, placed);
    return syncFolderAfterRename(path, placed, why, reason, -1);
}
#endif

// The one write of both public writers: checks the name, then writes in
// the system's way.
E_WRITE_RESULT writeChecked(const QString &path, const QByteArray &content,
                            std::optional<QFileDevice::Permissions> permissions, E_PLACING placing,
                            QString *why, QString *reason)
{
#ifdef Q_OS_UNIX
    if (nameTooLong(path))
        return notWritten(path, platformErrorText(ENAMETOOLONG), why, reason);
#endif
    ST_WRITE_TARGET target;
    target.path = path;
    if (placing == E_PLACING::Replacing) {
        const QString refusal = nonRegularFileReason(path);
        if (!refusal.isEmpty())
            return notWritten(path, refusal, why, reason);
        target.existing = checkRegularFile(path) == E_READ_OK;
    }
    // The file actually replaced: through a link, its target, beside which
    // the new file is made, so that the rename stays in one folder. A file
    // taken back is the entry itself, looked at through its folder.
    target.placed = target.existing ? QFileInfo(path).canonicalFilePath()
                                    : QFileInfo(path).absoluteFilePath();
    target.existing = target.existing || placing == E_PLACING::TakingBack;
#ifdef Q_OS_UNIX
    return writeInFolder(target, content, permissions, placing, why, reason);
#else
    return writeWithSaveFile(target, content, permissions, placing, why, reason);
#endif
}

} // namespace

E_WRITE_RESULT writeFileChecked(const QString &path, const QByteArray &content,
                                std::optional<QFileDevice::Permissions> permissions, QString *why,
                                QString *reason)
{
    return writeChecked(path, content, permissions, E_PLACING::Replacing, why, reason);
}

E_WRITE_RESULT writeNewFileChecked(const QString &path, const QByteArray &content, QString *why)
{
    return writeChecked(path, content, std::nullopt, E_PLACING::NeverReplacing, why, nullptr);
}

E_WRITE_RESULT writeTakenBackFileChecked(const QString &path, const QByteArray &content,
                                         QString *why, QString *reason)
{
    return writeChecked(path, content, std::nullopt, E_PLACING::TakingBack, why, reason);
}

int renameWithoutReplacing(const QString &from, const QString &to)
{
#ifdef Q_OS_UNIX
    return renameNoReplaceAt(AT_FDCWD, QFile::encodeName(from), AT_FDCWD, QFile::encodeName(to),
                             to);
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
    const E_WRITE_RESULT written =
        writeChecked(to, bytes, std::nullopt, E_PLACING::NeverReplacing, nullptr, &bare);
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
