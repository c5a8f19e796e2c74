/*
 * Thin layer over POSIX and Qt for locations, user names and folders, usable before any
 * application object exists. platformFolderState and platformMakeFolder both sort errno codes into
 * three states; outOfReach fills the optional reason through platformErrorText. Account names come
 * from getpwuid_r, with a buffer that grows on demand, and nothing is kept between calls.
 */
#include "core/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString envText(const char *name)
{
    // Bytes up to the first zero byte, as local 8-bit text.
    return QString::fromLocal8Bit(qgetenv(name).constData());
}

// Writes the reason only when a pointer is given, and always returns OutOfReach.
E_FOLDER_STATE outOfReach(int code, QString *why)
{
    if (why != nullptr)
        *why = platformErrorText(code);
    return E_FOLDER_STATE::OutOfReach;
}

} // namespace

QString platformErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString platformUserDataLocation()
{
    QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Falls back to a path under the home folder when Qt finds no location.
    if (location.isEmpty())
        location = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(QDir::fromNativeSeparators(location));
}

QString platformExecutableFolder()
{
    const QString target = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    // The link cannot be read when /proc is not mounted.
    if (target.isEmpty())
        return QString();
    return QFileInfo(target).absolutePath();
}

QStringList platformGenericDataLocations()
{
    // The shared machine-wide folder that other systems offer at entry 1 is
    // not writable for a user here, so the per-user location takes its place.
    QStringList locations;
    const QString user = platformUserDataLocation();
    locations << user << user;
    const QString program = platformExecutableFolder();
    if (!program.isEmpty())
        locations << program;
    return locations;
}

QString platformDataFolderOverride()
{
    const QString dir = envText("TALORYN_DATA_DIR");
    if (dir.isEmpty())
        return QString();
    // A relative override is resolved against the current working folder.
    return QDir::cleanPath(QDir(QDir::fromNativeSeparators(dir)).absolutePath());
}

QString platformUserName()
{
    for (const char *name : {"USERNAME", "USER", "LOGNAME"}) {
        const QString value = envText(name);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

E_FOLDER_STATE platformFolderState(const QString &folder, QString *why)
{
    const auto failed = [why](int code) {
        // A missing name, or a file on the way, is Missing; any other error is OutOfReach with its
        // reason.
        return code == ENOENT || code == ENOTDIR ? E_FOLDER_STATE::Missing : outOfReach(code, why);
    };
    const QByteArray path = QFile::encodeName(folder);
    struct stat info;
    if (::stat(path.constData(), &info) != 0)
        return failed(errno);
    // A file at the path is Missing without a reason.
    if (!S_ISDIR(info.st_mode))
        return E_FOLDER_STATE::Missing;
    // Looking up "." in the folder needs the right to search it.
    if (::stat((path + "/.").constData(), &info) != 0)
        return failed(errno);
    return E_FOLDER_STATE::Present;
}

E_FOLDER_STATE platformMakeFolder(const QString &folder, QString *why)
{
    const QByteArray path = QFile::encodeName(folder);
    // Tries each prefix that ends before a '/', and then the whole path: "/a/b" tries "/a", then
    // "/a/b".
    for (int end = 1; end <= path.size(); ++end) {
        if (end < path.size() && path.at(end) != '/')
            continue;
        const QByteArray step = path.left(end);
        // The process umask trims the 0777 mode.
        if (::mkdir(step.constData(), 0777) == 0)
            continue;
        const int code = errno;
        struct stat info;
        // EEXIST counts as success only when the existing name is a folder.
        if (code == EEXIST && ::stat(step.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        if (code == EEXIST || code == ENOENT || code == ENOTDIR)
            return E_FOLDER_STATE::Missing;
        return outOfReach(code, why);
    }
    return E_FOLDER_STATE::Present;
}

QString platformAccountName(uint uid)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // Falls back to a 16384-byte buffer when sysconf gives no bound.
    QByteArray buffer(int(size > 0 ? size : 16384), '\0');
    struct passwd entry;
    struct passwd *found = nullptr;
    int rc = 0;
    // On ERANGE the buffer doubles, from 16384 up to at most 1 MiB, and the lookup is tried again.
    while ((rc = ::getpwuid_r(uid_t(uid), &entry, buffer.data(), size_t(buffer.size()), &found)) ==
               ERANGE &&
           buffer.size() < (1 << 20))
        buffer.resize(buffer.size() * 2);
    if (rc == 0 && found != nullptr && found->pw_name != nullptr && *found->pw_name != '\0')
        return QFile::decodeName(found->pw_name);
    // With no entry or an empty name, uid 1000 gives "1000".
    return QString::number(uid);
}
