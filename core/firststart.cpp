#include "core/firststart.h"

#include "core/boundedread.h"
#include "core/checkedwrite.h"
#include "core/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtDebug>

namespace {

// Far above any model or mesh file; a larger one is not copied.
constexpr qint64 K_MAX_FILE_BYTES = 256 * 1024 * 1024;

bool copyChecked(const QString &from, const QString &to, QString *why)
{
    QByteArray bytes;
    const E_READ_STATUS read = readRegularFile(from, K_MAX_FILE_BYTES, bytes);
    if (read != E_READ_OK) {
        *why = readProblemText(read, from, K_MAX_FILE_BYTES);
        return false;
    }
    if (!writeFileChecked(to, bytes)) {
        *why = to + QStringLiteral(": cannot be written");
        return false;
    }
    // What counts is what the disk gives back.
    QFile back(to);
    if (!back.open(QIODevice::ReadOnly) || back.readAll() != bytes) {
        *why = to + QStringLiteral(": the copy does not read back whole");
        return false;
    }
    return true;
}

// Copies the regular files of one folder (no sub-folders) whose names pass
// the filter into a new folder named target, built under a temporary name
// beside it. False when the target exists already or a copy failed.
bool copyFolder(const QString &source, const QString &target, const QStringList &filter,
                QString *why)
{
    const QString parent = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(parent)) {
        *why = parent + QStringLiteral(": cannot be created");
        return false;
    }
    QTemporaryDir staging(parent + QStringLiteral("/.") + QFileInfo(target).fileName() +
                          QStringLiteral("-XXXXXX"));
    if (!staging.isValid()) {
        *why = parent + QStringLiteral(": ") + staging.errorString();
        return false;
    }
    const QStringList files = QDir(source).entryList(filter, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        if (!copyChecked(source + QLatin1Char('/') + file, staging.path() + QLatin1Char('/') + file,
                         why))
            return false;
    }
    // rename(2) of a folder: whole or not at all.
    if (!QDir().rename(staging.path(), target)) {
        *why = target + QStringLiteral(": cannot be put in place");
        return false;
    }
    staging.setAutoRemove(false);
    return true;
}

} // namespace

QString sharedDataFolder()
{
    const QString program = platformExecutableFolder();
    if (program.isEmpty())
        return QString();
    return QDir::cleanPath(program + QStringLiteral("/../share/taloryn"));
}

bool fillDataFolderFromShared(const QString &dataFolder, const QString &sharedFolder)
{
    const QString models = dataFolder + QStringLiteral("/models");
    const QString sharedModels = sharedFolder + QStringLiteral("/models");
    if (sharedFolder.isEmpty() || QFileInfo::exists(models) || !QFileInfo(sharedModels).isDir())
        return true;

    QString why;
    if (!copyFolder(sharedModels, models, {QStringLiteral("*.vqm")}, &why)) {
        qWarning().noquote() << QStringLiteral("Cannot install the models from %1: %2")
                                    .arg(sharedFolder, why);
        return false;
    }
    qInfo().noquote() << QStringLiteral("Models installed from %1").arg(sharedFolder);

    // The meshes of each model, unless the data folder has its own already.
    const QString sharedObjects = sharedFolder + QStringLiteral("/objects");
    const QStringList names =
        QDir(sharedObjects).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    bool ok = true;
    for (const QString &name : names) {
        const QString target = dataFolder + QStringLiteral("/objects/") + name;
        if (QFileInfo::exists(target))
            continue;
        if (!copyFolder(sharedObjects + QLatin1Char('/') + name, target,
                        {QStringLiteral("*.obj")}, &why)) {
            qWarning().noquote() << QStringLiteral("Cannot install the meshes of %1: %2")
                                        .arg(name, why);
            ok = false;
        }
    }
    return ok;
}
