#include "app/unsavedworkrecord.h"

#include "core/boundedread.h"
#include "core/filebounds.h"
#include "core/settingsglobals.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const E_UNSAVED_WORK_FLAGS kAll = UNSAVED_SETUP | UNSAVED_ROWS;

QByteArray recordText(E_UNSAVED_WORK_FLAGS unsaved)
{
    QByteArray text;
    if (unsaved.testFlag(UNSAVED_SETUP))
        text += "set-up\n";
    if (unsaved.testFlag(UNSAVED_ROWS))
        text += "rows\n";
    return text;
}

// The record as the run before left it. One that is not of the program's
// own making counts as all unsaved: asking once too often loses nothing.
E_UNSAVED_WORK_FLAGS readRecord(const QString &path)
{
    QByteArray bytes;
    const E_READ_STATUS status = readAutosaveMark(path, bytes);
    if (status == E_READ_MISSING)
        return {};
    if (status != E_READ_OK)
        return kAll;
    for (E_UNSAVED_WORK_FLAGS unsaved :
         {E_UNSAVED_WORK_FLAGS(UNSAVED_SETUP), E_UNSAVED_WORK_FLAGS(UNSAVED_ROWS), kAll})
        if (bytes == recordText(unsaved))
            return unsaved;
    return kAll;
}

} // namespace

E_READ_STATUS readAutosaveMark(const QString &path, QByteArray &bytes)
{
    const E_READ_STATUS status = readRegularFile(path, K_CLEAN_EXIT_MAX_BYTES, bytes);
    if (status != E_READ_OK && status != E_READ_MISSING)
        qWarning().noquote() << readProblemText(status, path, K_CLEAN_EXIT_MAX_BYTES);
    return status;
}

CL_UnsavedWorkRecord::CL_UnsavedWorkRecord()
    : CL_UnsavedWorkRecord(G_DataFolder + QStringLiteral("/unsaved_work.txt"))
{}

CL_UnsavedWorkRecord::CL_UnsavedWorkRecord(const QString &path) : path(path) {}

E_UNSAVED_WORK_FLAGS CL_UnsavedWorkRecord::pb_fn_TakeAtStart(bool cleanExit)
{
    if (!cleanExit) {
        claimed = readRecord(path);
        return claimed;
    }
    // A record the removal leaves behind claims more than the autosave
    // holds: that only asks once too often.
    claimed = {};
    pv_fn_Put({});
    return {};
}

bool CL_UnsavedWorkRecord::pb_fn_Gain(E_UNSAVED_WORK_FLAGS unsaved)
{
    if (unsaved & ~claimed)
        pv_fn_Put(claimed | unsaved);
    return (unsaved & ~claimed) == 0;
}

void CL_UnsavedWorkRecord::pb_fn_Lower(E_UNSAVED_WORK_FLAGS unsaved, E_WRITE_RESULT autosave)
{
    // Lowered while the old autosave may still come back, the record could
    // claim less than it holds.
    if (autosave != E_WRITE_RESULT::Done)
        return;
    if (unsaved != claimed)
        pv_fn_Put(unsaved);
}

void CL_UnsavedWorkRecord::pv_fn_Put(E_UNSAVED_WORK_FLAGS unsaved)
{
    QString why;
    E_WRITE_RESULT written = E_WRITE_RESULT::NotWritten;
    if (unsaved) {
        written = writeFileChecked(path, recordText(unsaved), std::nullopt, &why);
    } else {
        // Something that is not a regular file is not the program's to
        // remove. A removal is not synced: the old record coming back
        // only claims more.
        const E_READ_STATUS status = checkRegularFile(path);
        if (status == E_READ_MISSING || (status == E_READ_OK && QFile::remove(path)))
            written = E_WRITE_RESULT::Done;
        else
            why = QStringLiteral("File '%1' could not be removed").arg(path);
    }
    // After a power cut the disk holds the new record, the old one, or
    // (in place, not synced) either: what both claim.
    switch (written) {
    case E_WRITE_RESULT::Done:
        claimed = unsaved;
        break;
    case E_WRITE_RESULT::InPlaceNotSynced:
        claimed &= unsaved;
        break;
    case E_WRITE_RESULT::NotWritten:
        break;
    }
    if (written == E_WRITE_RESULT::Done) {
        failed = false;
    } else if (!failed) {
        // Tried again at the next autosave; said once.
        failed = true;
        qWarning().noquote() << why;
    }
}

QString recoveredCopyPath(const QString &path, int number)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const QString counted = number > 1 ? QStringLiteral("-%1").arg(number) : QString();
    return info.dir().filePath(stem + QStringLiteral(".recovered") + counted + extension);
}

std::optional<ST_RECOVERED_COPY> keepRecoveredCopy(const QString &path, qint64 maxBytes)
{
    QByteArray bytes;
    const E_READ_STATUS read = readRegularFile(path, maxBytes, bytes);
    if (read == E_READ_MISSING)
        return std::nullopt;
    ST_RECOVERED_COPY kept{path, recoveredCopyPath(path, 1), QString()};
    if (read != E_READ_OK) {
        kept.why = readProblemText(read, path, maxBytes);
        return kept;
    }
    for (int number = 1; number <= K_RECOVERED_COPY_NAMES; ++number) {
        kept.to = recoveredCopyPath(path, number);
        const auto taken = [&kept] {
            const QFileInfo at(kept.to);
            return at.exists() || at.isSymLink();
        };
        if (taken())
            continue;
        QString why;
        const E_WRITE_RESULT written = writeNewFileChecked(kept.to, bytes, &why);
        if (written == E_WRITE_RESULT::NotWritten) {
            // A failed write leaves nothing at the name: what is there came
            // while the copy was written, and the next name may be free.
            if (taken()) {
                qInfo().noquote() << QStringLiteral("'%1' was taken while a copy of '%2' was "
                                                    "written: the copy takes the next name.")
                                         .arg(kept.to, path);
                continue;
            }
            kept.why = why;
        } else if (written == E_WRITE_RESULT::InPlaceNotSynced) {
            // The whole copy is there; only its folder's sync failed.
            qWarning().noquote() << why;
        }
        return kept;
    }
    kept.why = QStringLiteral("every name up to '%1' is taken").arg(kept.to);
    return kept;
}

ST_RECOVERED_WORK keepRecoveredWork(const QString &projectAutosave, const QString &sequenceAutosave)
{
    ST_RECOVERED_WORK work;
    if (!projectAutosave.isEmpty())
        work.project = keepRecoveredCopy(projectAutosave, K_PROJECT_MAX_BYTES);
    if (!sequenceAutosave.isEmpty())
        work.sequence = keepRecoveredCopy(sequenceAutosave, K_SEQUENCE_MAX_BYTES);
    for (const std::optional<ST_RECOVERED_COPY> &copy : {work.project, work.sequence}) {
        if (!copy)
            continue;
        if (copy->why.isEmpty())
            qInfo().noquote() << QStringLiteral("Unsaved work of the last run in '%1' was kept "
                                                "as '%2'.")
                                     .arg(copy->from, copy->to);
        else
            qWarning().noquote() << QStringLiteral("Unsaved work of the last run in '%1' is "
                                                   "given up: it could not be kept as '%2': %3")
                                        .arg(copy->from, copy->to, copy->why);
    }
    return work;
}
