#include "core/leftovers.h"

#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The writer's temporary name: the file's own name, a dot and six letters
// or digits, whether the checked writer or QSaveFile made it.
const QString K_TEMPORARY_TAIL = QStringLiteral("\\.[A-Za-z0-9]{6}$");

const QRegularExpression &dataFolderTemporary()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(project_autosave\\.taloryn|sequence_autosave\\.txt|unsaved_work\\.txt|"
                       "clean_exit\\.txt|config\\.ini|"
                       // the copies of a crashed run's work a named project replaced
                       "project_autosave\\.recovered(-[0-9]+)?\\.taloryn|"
                       "sequence_autosave\\.recovered(-[0-9]+)?\\.txt)") +
        K_TEMPORARY_TAIL);
    return pattern;
}

// An installed model is named up to the first dot of the file it came from.
const QRegularExpression &modelTemporary()
{
    static const QRegularExpression pattern(QStringLiteral("^[^.]+\\.vqm") + K_TEMPORARY_TAIL);
    return pattern;
}

bool isRegularFile(const QByteArray &path)
{
    struct stat entry;
    return ::lstat(path.constData(), &entry) == 0 && S_ISREG(entry.st_mode);
}

void removeIn(const QString &folder, const QRegularExpression &ours, QStringList &removed)
{
    // Names first, removals after: the folder is not changed under the walk.
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        if (ours.match(it.fileName()).hasMatch())
            found << it.filePath();
    }
    for (const QString &path : found) {
        const QByteArray local = QFile::encodeName(path);
        // unlink() never follows a link, so a link put here after the check
        // loses only itself.
        if (!isRegularFile(local))
            continue;
        if (::unlink(local.constData()) != 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            qWarning().noquote() << QStringLiteral("File '%1', left by a write that did not "
                                                   "end, could not be removed: %2")
                                        .arg(path, reason);
            continue;
        }
        removed << path;
        qInfo().noquote()
            << QStringLiteral("Removed '%1', left by a write that did not end").arg(path);
    }
}

} // namespace

QStringList removeWriteLeftovers(const QString &dataFolder)
{
    QStringList removed;
    if (dataFolder.isEmpty())
        return removed;
    removeIn(dataFolder, dataFolderTemporary(), removed);
    removeIn(dataFolder + QStringLiteral("/models"), modelTemporary(), removed);
    return removed;
}
