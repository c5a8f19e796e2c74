#include "core/firststart.h"

#include "core/boundedread.h"
#include "core/checkedwrite.h"
#include "core/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtDebug>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// The hidden name a folder is built under; QTemporaryDir puts six letters or
// digits in place of the X.
const QString K_STAGING_PREFIX = QStringLiteral(".taloryn-copy-");

QString stagingTemplate(const QString &target)
{
    return QFileInfo(target).absolutePath() + QLatin1Char('/') + K_STAGING_PREFIX +
           QFileInfo(target).fileName() + QStringLiteral("-XXXXXX");
}

// Removes the staging folders a killed copy left in folder. Only a real
// folder of that name holding nothing but files is taken for one of ours.
void removeLeftovers(const QString &folder)
{
    static const QRegularExpression ours(QStringLiteral("^\\.taloryn-copy-.+-[A-Za-z0-9]{6}$"));
    const QFileInfoList found = QDir(folder).entryInfoList(
        {K_STAGING_PREFIX + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : found) {
        if (entry.isSymLink() || !ours.match(entry.fileName()).hasMatch())
            continue;
        QDir leftover(entry.absoluteFilePath());
        if (!leftover.entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                 .isEmpty())
            continue;
        const QStringList files =
            leftover.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &file : files)
            leftover.remove(file);
        if (QDir(folder).rmdir(entry.fileName()))
            qInfo().noquote() << QStringLiteral("Removed '%1', left by a copy that did not end")
                                     .arg(entry.absoluteFilePath());
    }
}

// The folder mode mkdir gives with the process's umask; QTemporaryDir makes
// its folder 0700.
bool giveFolderDefaultMode(const QString &folder)
{
#ifdef Q_OS_UNIX
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return ::chmod(QFile::encodeName(folder).constData(), 0777 & ~mask) == 0;
#else
    Q_UNUSED(folder)
    return true;
#endif
}

// Copies the regular files of one folder (no sub-folders) whose names pass
// the filter into a new folder named target, built under a temporary name
// beside it; a file over maxBytes is not copied. False when a copy failed.
bool copyFolder(const QString &source, const QString &target, const QStringList &filter,
                qint64 maxBytes, QString *why)
{
    const QString parent = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(parent)) {
        *why = parent + QStringLiteral(": cannot be created");
        return false;
    }
    QTemporaryDir staging(stagingTemplate(target));
    if (!staging.isValid()) {
        *why = parent + QStringLiteral(": ") + staging.errorString();
        return false;
    }
    const QStringList files = QDir(source).entryList(filter, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const E_WRITE_RESULT copied =
            copyFileChecked(source + QLatin1Char('/') + file,
                            staging.path() + QLatin1Char('/') + file, maxBytes, why);
        if (copied == E_WRITE_RESULT::InPlaceNotSynced)
            *why = staging.path() + QStringLiteral(": cannot be synced to the disk");
        if (copied != E_WRITE_RESULT::Done)
            return false;
    }
    if (!giveFolderDefaultMode(staging.path())) {
        *why = staging.path() + QStringLiteral(": its mode cannot be set");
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
    if (sharedFolder.isEmpty())
        return true;
    const QString objects = dataFolder + QStringLiteral("/objects");
    removeLeftovers(dataFolder);
    removeLeftovers(objects);

    bool ok = true;
    QString why;
    const QString models = dataFolder + QStringLiteral("/models");
    const QString sharedModels = sharedFolder + QStringLiteral("/models");
    // The models only into a data folder that has none: a user's own set is
    // never added to.
    const QFileInfo modelsInfo(models);
    if (!modelsInfo.exists() && !modelsInfo.isSymLink() && QFileInfo(sharedModels).isDir()) {
        if (copyFolder(sharedModels, models, {QStringLiteral("*.vqm")}, K_MODEL_MAX_BYTES, &why)) {
            qInfo().noquote() << QStringLiteral("Models installed from %1").arg(sharedFolder);
        } else {
            qWarning().noquote()
                << QStringLiteral("Cannot install the models from %1: %2").arg(sharedFolder, why);
            ok = false;
        }
    }

    // The meshes of each model, unless the data folder has its own already.
    const QString sharedObjects = sharedFolder + QStringLiteral("/objects");
    const QStringList names =
        QDir(sharedObjects).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QString target = objects + QLatin1Char('/') + name;
        const QFileInfo targetInfo(target);
        if (targetInfo.exists() || targetInfo.isSymLink())
            continue;
        if (!copyFolder(sharedObjects + QLatin1Char('/') + name, target, {QStringLiteral("*.obj")},
                        K_MESH_MAX_BYTES, &why)) {
            qWarning().noquote()
                << QStringLiteral("Cannot install the meshes of %1: %2").arg(name, why);
            ok = false;
        }
    }
    return ok;
}
