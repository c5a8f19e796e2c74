#include "core/checkedwrite.h"

#include "core/boundedread.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <csignal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QString nonRegularFileReason(const QString &path)
{
    if (checkRegularFile(path) != E_READ_NOT_REGULAR)
        return QString();
    const QFileInfo info(path);
    if (!info.isSymLink())
        return QStringLiteral("it is not a regular file");
    return info.exists() ? QStringLiteral("it is a link to something that is not a regular file")
                         : QStringLiteral("it is a link to nothing");
}

bool writeFileChecked(const QString &path, const QByteArray &content,
                      std::optional<QFileDevice::Permissions> permissions)
{
    const auto failed = [&path](const QString &reason) {
        qWarning().noquote() << QStringLiteral("File '%1' could not be written: %2").arg(path, reason);
        return false;
    };

    const QString refusal = nonRegularFileReason(path);
    if (!refusal.isEmpty())
        return failed(refusal);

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
    if (!content.isEmpty() && out.write(content) != content.size())
        return cancel(out.errorString());
    if (!out.flush())
        return cancel(out.errorString());
#ifdef Q_OS_UNIX
    // Space the file system only promised is claimed here (or refused).
    if (::fsync(out.handle()) != 0)
        return cancel(QString::fromLocal8Bit(std::strerror(errno)));
#endif
    if (permissions && !out.setPermissions(*permissions))
        return cancel(out.errorString());
    if (!out.commit())
        return failed(out.errorString());
#ifdef Q_OS_UNIX
    // The rename itself, so that the new name survives a power cut.
    const QByteArray folder = QFile::encodeName(QFileInfo(out.fileName()).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#endif
    return true;
}

void ignoreFileSizeLimitSignal()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}
