#include "core/datafolderowner.h"

#include "core/boundedread.h"
#include "core/checkedwrite.h"
#include "core/filebounds.h"
#include "core/platform.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The largest of the bounds the program reads its files in the data folder
// with: a file it would read is never too large to be taken back.
constexpr qint64 K_TAKE_BACK_MAX_BYTES =
    qMax(qMax(K_PROJECT_MAX_BYTES, K_SEQUENCE_MAX_BYTES), K_SETTINGS_MAX_BYTES);

// The folders of the data folder whose owner the start looks at besides the
// data folder itself.
const char *const K_OWN_FOLDERS[] = {"models", "objects", "sequence"};

// The text as one word of a POSIX shell: as it is where nothing in it is
// special, else in single quotes, a quote in it closed, escaped and opened
// again.
QString shellWord(const QString &text, bool always)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.][A-Za-z0-9_.-]*$"));
    if (!always && plain.match(text).hasMatch())
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Whether the user running the program may not write in a folder that
// another user has.
bool othersUnwritableFolder(int at, const char *name, int flags)
{
    struct stat info;
    if (::fstatat(at, name, &info, flags) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid == ::geteuid())
        return false;
    return ::faccessat(at, name, W_OK | X_OK, AT_EACCESS) != 0;
}

// The bytes of the entry name of folder, which lstat gave as entry: read
// through the folder, never through a link, and only while it is the same
// file. Empty when read, else why not.
QString readEntry(int folder, const QByteArray &name, const struct stat &entry, QByteArray &bytes)
{
    int fd = -1;
    do {
        fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return QStringLiteral("it may not be read: %1").arg(platformErrorText(errno));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QStringLiteral("it may not be read: %1").arg(file.errorString());
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || opened.st_dev != entry.st_dev || opened.st_ino != entry.st_ino)
        return QStringLiteral("it was replaced while it was looked at");
    switch (readAtMost(file, K_TAKE_BACK_MAX_BYTES, bytes)) {
    case E_READ_OK:
        return QString();
    case E_READ_TOO_LARGE:
        return QStringLiteral("it is larger than %1 bytes").arg(K_TAKE_BACK_MAX_BYTES);
    default:
        return QStringLiteral("it could not be read: %1").arg(file.errorString());
    }
}

QString modeText(mode_t mode)
{
    return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0'));
}

} // namespace

ST_FOREIGN_ENTRIES takeBackDataFolder(const QString &dataFolder, const QStringList &names,
                                      bool takeBack)
{
    ST_FOREIGN_ENTRIES foreign;
    const QByteArray local = QFile::encodeName(dataFolder);
    const bool folderOutOfReach = othersUnwritableFolder(AT_FDCWD, local.constData(), 0);
    if (folderOutOfReach)
        foreign.folders << dataFolder;
    // The data folder itself may be a link (a folder on another disk); what
    // is in it is looked at as it is.
    int folder = -1;
    do {
        folder = ::open(local.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (folder < 0 && errno == EINTR);
    if (folder < 0)
        return foreign;
    const auto closeFolder = qScopeGuard([folder] { ::close(folder); });
    // In a folder of another user's with the sticky bit only that user (or
    // root) may replace another user's file, as the take-back does.
    struct stat folderInfo;
    const bool stickyForeign = ::fstat(folder, &folderInfo) == 0 &&
                               (folderInfo.st_mode & S_ISVTX) != 0 &&
                               folderInfo.st_uid != ::geteuid();
    for (const char *name : K_OWN_FOLDERS) {
        if (othersUnwritableFolder(folder, name, AT_SYMLINK_NOFOLLOW))
            foreign.folders << dataFolder + QLatin1Char('/') + QLatin1String(name);
    }

    const QString user = platformAccountName(::geteuid());
    for (const QString &name : names) {
        const QByteArray entryName = QFile::encodeName(name);
        struct stat entry;
        if (::fstatat(folder, entryName.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(entry.st_mode) || entry.st_uid == ::geteuid() ||
            ::faccessat(folder, entryName.constData(), W_OK, AT_EACCESS) == 0)
            continue;
        const QString path = dataFolder + QLatin1Char('/') + name;
        const QString owner = platformAccountName(entry.st_uid);
        const auto keptAway = [&](const QString &why) {
            foreign.files << path;
            qWarning().noquote() << QStringLiteral("File '%1' belongs to %2 and may not be "
                                                   "written by %3; it stays %2's: %4")
                                        .arg(path, owner, user, why);
        };
        if (folderOutOfReach) {
            keptAway(QStringLiteral("the data folder may not be written"));
            continue;
        }
        if (stickyForeign) {
            keptAway(QStringLiteral("the data folder is %1's, with the sticky bit")
                         .arg(platformAccountName(folderInfo.st_uid)));
            continue;
        }
        if (!takeBack) {
            keptAway(QStringLiteral("this start does not hold the data folder's lock"));
            continue;
        }
        // Another name of the same file is somebody else's.
        if (entry.st_nlink > 1) {
            keptAway(QStringLiteral("it has more than one name"));
            continue;
        }
        QByteArray bytes;
        const QString unread = readEntry(folder, entryName, entry, bytes);
        if (!unread.isEmpty()) {
            keptAway(unread);
            continue;
        }
        QString why;
        QString reason;
        const E_WRITE_RESULT written = writeTakenBackFileChecked(path, bytes, &why, &reason);
        if (written == E_WRITE_RESULT::NotWritten) {
            // The same file of one name still there: the write itself
            // failed, which no change of owner mends. Anything else changed
            // under the take-back and stays as the writer found it.
            struct stat now;
            if (::fstatat(folder, entryName.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
                now.st_dev != entry.st_dev || now.st_ino != entry.st_ino || now.st_nlink != 1 ||
                now.st_uid != entry.st_uid) {
                keptAway(reason);
                continue;
            }
            foreign.unwritten << ST_UNWRITTEN_FILE{path, reason};
            qWarning().noquote() << QStringLiteral("File '%1', left by %2, could not be made "
                                                   "%3's again; the next start tries again: %4")
                                        .arg(path, owner, user, reason);
            continue;
        }
        if (written == E_WRITE_RESULT::InPlaceNotSynced)
            qWarning().noquote() << why;
        struct stat placed;
        const QString mode =
            ::fstatat(folder, entryName.constData(), &placed, AT_SYMLINK_NOFOLLOW) == 0
                ? modeText(placed.st_mode)
                : QStringLiteral("unknown");
        qInfo().noquote() << QStringLiteral("File '%1', left by %2, is %3's again, with mode %4")
                                 .arg(path, owner, user, mode);
    }
    return foreign;
}

QString giveBackCommand(const QString &folder)
{
    // The folder itself rather than a link to it, which chown -R would
    // change alone; -H would follow it, but would then change the targets
    // of the links inside too.
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    return QStringLiteral("chown -R %1 %2")
        .arg(shellWord(platformAccountName(::geteuid()), false),
             shellWord(resolved.isEmpty() ? folder : resolved, true));
}
