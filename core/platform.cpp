#include "core/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString envText(const char *name)
{
    // Bytes up to the first zero byte, as local 8-bit text.
    return QString::fromLocal8Bit(qgetenv(name).constData());
}

} // namespace

QString platformUserDataLocation()
{
    QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (location.isEmpty())
        location = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(QDir::fromNativeSeparators(location));
}

QString platformExecutableFolder()
{
    const QString target = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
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
