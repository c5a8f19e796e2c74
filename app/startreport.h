// What the start found wrong with the data folder, each finding with its
// cause, and the one box that tells the user. The findings are gathered as
// the start goes; the text is built only when it is shown, in the language
// installed then.
#pragma once

#include "core/datafolderowner.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class CL_StartReport
{
    Q_DECLARE_TR_FUNCTIONS(CL_StartReport)

public:
    // The program's own files in the data folder, which a run as another
    // user (root) leaves as that user's: the autosaves, their marks,
    // config.ini and the copies of unsaved work kept beside the autosaves.
    // Names, not paths.
    static QStringList pb_fn_ProgramFileNames();

    // Each with the system's reason.
    void pb_fn_SetFolderUnreachable(const QString &reason) { folderUnreachable = reason; }
    void pb_fn_SetModelsNotCopied(const QString &reason) { modelsNotCopied = reason; }
    void pb_fn_SetLockUnavailable(const QString &reason) { lockUnavailable = reason; }
    void pb_fn_SetForeignEntries(const ST_FOREIGN_ENTRIES &entries) { foreign = entries; }

    // The files named as another user's that this user may not write (some
    // of which may not be read either): what the window loads of them is
    // not said again.
    QStringList pb_fn_ForeignFiles() const { return foreign.files; }

    // The text of the one box, in the language installed now; empty when
    // the start found nothing. The folder's trouble is said once: the first
    // of the folder out of reach, the models not copied and the lock not
    // had, which is then the cause of the others too; what another user has
    // follows in the same box.
    QString pb_fn_Text() const;

    // Shows the box, when there is one, in the language config.ini names:
    // that language is installed for the box only and removed again before
    // this returns, so the window's language menu installs its own.
    void pb_fn_Show() const;

private:
    QString pv_fn_ForeignText(bool retrySaid) const;

    QString folderUnreachable;
    QString modelsNotCopied;
    QString lockUnavailable;
    ST_FOREIGN_ENTRIES foreign;
};
