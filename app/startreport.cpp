#include "app/startreport.h"

#include "app/cl_languagemenu.h"
#include "app/unsavedworkrecord.h"
#include "core/appconfig.h"
#include "core/projectrecord.h"
#include "core/settingsglobals.h"
#include "gui/cl_popupmanager.h"

#include <QDebug>
#include <QFileInfo>

namespace {

QString inDataFolder(const QString &name)
{
    return G_DataFolder + QLatin1Char('/') + name;
}

QString quotedList(const QStringList &paths)
{
    QStringList quoted;
    for (const QString &path : paths)
        quoted << QStringLiteral("'%1'").arg(path);
    return quoted.join(QStringLiteral(", "));
}

} // namespace

QStringList CL_StartReport::pb_fn_ProgramFileNames()
{
    const QString unsavedWork = CL_UnsavedWorkRecord().pb_fn_Path();
    const QString sequenceAutosave = inDataFolder(QLatin1String(K_SEQUENCE_AUTOSAVE_NAME));
    QStringList names;
    for (const QString &path : {G_ConfigPath, G_AutosavePath, sequenceAutosave, unsavedWork,
                                inDataFolder(QLatin1String(K_CLEAN_EXIT_NAME))})
        names << QFileInfo(path).fileName();
    for (int number = 1; number <= K_RECOVERED_COPY_NAMES; ++number) {
        for (const QString &autosave : {G_AutosavePath, sequenceAutosave})
            names << QFileInfo(recoveredCopyPath(autosave, number)).fileName();
    }
    return names;
}

QString CL_StartReport::pb_fn_Text() const
{
    QString text;
    if (!folderUnreachable.isEmpty())
        text =
            tr("The data folder '%1' cannot be reached: %2.").arg(G_DataFolder, folderUnreachable);
    else if (!modelsNotCopied.isEmpty())
        text = tr("The models delivered with the program could not all be copied into the data "
                  "folder '%1': %2. The next start tries again.")
                   .arg(G_DataFolder, modelsNotCopied);
    else if (!lockUnavailable.isEmpty())
        text = tr("The data folder '%1' cannot be locked: %2. Another instance on the same data "
                  "folder is not refused, and files left by an interrupted write are not removed.")
                   .arg(G_DataFolder, lockUnavailable);
    // The models' sentence already says that the next start tries again.
    const QString foreignText =
        pv_fn_ForeignText(folderUnreachable.isEmpty() && !modelsNotCopied.isEmpty());
    if (text.isEmpty())
        return foreignText;
    if (!foreignText.isEmpty())
        text += QLatin1Char(' ') + foreignText;
    return text;
}

// Which files and folders stay another user's, which take-backs failed and
// why (and that the next start tries again, unless retrySaid), what of this
// run is lost by them, and how to give them back. Empty when nothing stays
// another user's.
QString CL_StartReport::pv_fn_ForeignText(bool retrySaid) const
{
    if (foreign.isEmpty())
        return QString();
    QStringList unwrittenPaths;
    for (const ST_UNWRITTEN_FILE &file : foreign.unwritten)
        unwrittenPaths << file.path;
    const bool folder = foreign.folders.contains(G_DataFolder);
    const auto lost = [&](const QStringList &paths) {
        if (folder)
            return true;
        for (const QString &path : paths) {
            if (foreign.files.contains(path) || unwrittenPaths.contains(path))
                return true;
        }
        return false;
    };
    QStringList sentences;
    const QStringList owned = foreign.folders + foreign.files;
    if (!owned.isEmpty())
        sentences << tr("These belong to another user and may not be written by this user: %1.")
                         .arg(quotedList(owned));
    // A take-back that failed in the write (a full disk, a size limit) has
    // its own cause, which no chown mends; one sentence a cause.
    QStringList reasons;
    for (const ST_UNWRITTEN_FILE &file : foreign.unwritten) {
        if (!reasons.contains(file.reason))
            reasons << file.reason;
    }
    for (const QString &reason : qAsConst(reasons)) {
        QStringList paths;
        for (const ST_UNWRITTEN_FILE &file : foreign.unwritten) {
            if (file.reason == reason)
                paths << file.path;
        }
        sentences
            << tr("%1 could not be made this user's again: %2.").arg(quotedList(paths), reason);
    }
    if (!reasons.isEmpty() && !retrySaid)
        sentences << tr("The next start tries again.");
    // After a clean exit the next start takes the rows from the project
    // autosave; the sequence autosave brings them back only after a run that
    // did not end cleanly. A record of unsaved work that cannot be written
    // holds back the project autosave.
    QStringList kept;
    if (lost({G_ConfigPath}))
        kept << tr("the settings") << tr("the window's state");
    if (lost({G_AutosavePath, CL_UnsavedWorkRecord().pb_fn_Path()}))
        kept << tr("the project's set-up");
    if (lost({G_AutosavePath}))
        kept << tr("the sequence rows");
    else if (lost({inDataFolder(QLatin1String(K_SEQUENCE_AUTOSAVE_NAME))}))
        kept << tr("the sequence rows, if this run does not end cleanly");
    if (!kept.isEmpty())
        sentences << tr("Of this run, these are not kept for the next start: %1.")
                         .arg(kept.join(QStringLiteral(", ")));
    if (foreign.folders.contains(inDataFolder(QStringLiteral("models"))))
        sentences << tr("Models cannot be installed.");
    if (!owned.isEmpty())
        sentences << tr("To give them back to this user, run as root: %1")
                         .arg(giveBackCommand(G_DataFolder));
    return sentences.join(QLatin1Char(' '));
}

void CL_StartReport::pb_fn_Show() const
{
    if (folderUnreachable.isEmpty() && modelsNotCopied.isEmpty() && lockUnavailable.isEmpty() &&
        foreign.isEmpty())
        return;
    // The window's language menu owns the program's translator; until it
    // exists, these catalogues give the box the language of config.ini (the
    // source language where config.ini could not be read). A missing or
    // damaged catalogue leaves the box in the source language; the menu
    // says so once the window is built.
    CL_LanguageCatalogues language;
    const QString sourceCode = G_Languages.isEmpty() ? QString() : G_Languages.first().code;
    const QString code = findLanguage(G_AppConfig.Language).code;
    if (G_AppConfig.Language != sourceCode && code != sourceCode) {
        QString why;
        if (!language.pb_fn_Install(code, &why)) {
            // All of the box in one language.
            language.pb_fn_Remove();
            qInfo().noquote() << QStringLiteral("The start's box is in the source language: %1")
                                     .arg(why.isEmpty()
                                              ? CL_LanguageCatalogues::pb_fn_FilePath(code)
                                              : why);
        }
    }
    // Looked up now, with the catalogues in place.
    CL_PopUpManager::pb_fn_PopUp(pb_fn_Text(), E_POPUP_WARNING);
}
