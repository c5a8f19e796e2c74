#include "core/firststart.h"

#include "core/boundedread.h"
#include "core/checkedwrite.h"
#include "core/platform.h"
#include "core/temporaryfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes folder and the missing folders above it. Empty when it is there,
// else the system's reason; a name that is no folder in the way is said as
// the system says a path through a file.
QString makeFolders(const QString &folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    for (int end = 1; end <= path.size(); ++end) {
        if (end < path.size() && path.at(end) != '/')
            continue;
        const QByteArray step = path.left(end);
        if (::mkdir(step.constData(), 0777) == 0)
            continue;
        const int code = errno;
        struct stat info;
        if (code == EEXIST && ::stat(step.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        return platformErrorText(code == EEXIST ? ENOTDIR : code);
    }
    return QString();
}

// The folder mode mkdir gives with the process's umask; the folder a copy
// is built in is made 0700 until it is whole.
bool giveFolderDefaultMode(const QString &folder)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return ::chmod(QFile::encodeName(folder).constData(), 0777 & ~mask) == 0;
}

// Copies the regular files of one folder (no sub-folders) whose names pass
// the filter into a new folder named target, built under a temporary name
// beside it; a file over maxBytes is not copied. False when a copy failed,
// with the whole message in why and the bare reason in reason.
bool copyFolder(const QString &source, const QString &target, const QStringList &filter,
                qint64 maxBytes, QString *why, QString *reason)
{
    const QString parent = QFileInfo(target).absolutePath();
    const QString unmade = makeFolders(parent);
    if (!unmade.isEmpty()) {
        *why = QStringLiteral("%1: cannot be created: %2").arg(parent, unmade);
        *reason = unmade;
        return false;
    }
    QByteArray staging;
    int made = -1;
    for (int attempt = 0; attempt < 100 && made != 0; ++attempt) {
        staging = temporaryPathFor(QFile::encodeName(QFileInfo(target).absoluteFilePath()));
        made = ::mkdir(staging.constData(), 0700);
        if (made != 0 && errno != EEXIST)
            break;
    }
    if (made != 0) {
        *reason = platformErrorText(errno);
        *why = QStringLiteral("%1: no folder can be made there: %2").arg(parent, *reason);
        return false;
    }
    const QString stagingPath = QFile::decodeName(staging);
    // Until it takes its name, the folder and what is in it are this
    // copy's own: removed on every failure.
    const auto fail = [&stagingPath]() {
        QDir(stagingPath).removeRecursively();
        return false;
    };
    const QStringList files = QDir(source).entryList(filter, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const E_WRITE_RESULT copied =
            copyFileChecked(source + QLatin1Char('/') + file, stagingPath + QLatin1Char('/') + file,
                            maxBytes, why, reason);
        if (copied == E_WRITE_RESULT::InPlaceNotSynced)
            *why = stagingPath + QStringLiteral(": cannot be synced to the disk");
        if (copied != E_WRITE_RESULT::Done)
            return fail();
    }
    if (!giveFolderDefaultMode(stagingPath)) {
        *reason = platformErrorText(errno);
        *why = stagingPath + QStringLiteral(": its mode cannot be set: ") + *reason;
        return fail();
    }
    // The rename of a folder: whole or not at all, and never over what took
    // the name meanwhile (even an empty folder).
    if (renameWithoutReplacing(stagingPath, target) != 0) {
        *reason = errno == EEXIST ? QStringLiteral("something is there already") : platformErrorText(errno);
        *why = target + QStringLiteral(": cannot be put in place: ") + *reason;
        return fail();
    }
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

bool fillDataFolderFromShared(const QString &dataFolder, const QString &sharedFolder,
                              QString *firstReason)
{
    if (sharedFolder.isEmpty())
        return true;
    const QString objects = dataFolder + QStringLiteral("/objects");

    bool ok = true;
    QString why;
    QString reason;
    const auto failed = [&ok, &reason, firstReason]() {
        if (ok && firstReason != nullptr)
            *firstReason = reason;
        ok = false;
    };
    const QString models = dataFolder + QStringLiteral("/models");
    const QString sharedModels = sharedFolder + QStringLiteral("/models");
    // The models only into a data folder that has none: a user's own set is
    // never added to.
    const QFileInfo modelsInfo(models);
    if (!modelsInfo.exists() && !modelsInfo.isSymLink() && QFileInfo(sharedModels).isDir()) {
        if (copyFolder(sharedModels, models, {QStringLiteral("*.vqm")}, K_MODEL_MAX_BYTES, &why,
                       &reason)) {
            qInfo().noquote() << QStringLiteral("Models installed from %1").arg(sharedFolder);
        } else {
            qWarning().noquote()
                << QStringLiteral("Cannot install the models from %1: %2").arg(sharedFolder, why);
            failed();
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
                        K_MESH_MAX_BYTES, &why, &reason)) {
            qWarning().noquote()
                << QStringLiteral("Cannot install the meshes of %1: %2").arg(name, why);
            failed();
        }
    }
    return ok;
}
