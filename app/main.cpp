#include "app/cl_customapplication.h"
#include "app/cl_mainwindow.h"
#include "app/messagehandler.h"
#include "app/unsavedworkrecord.h"
#include "core/appconfig.h"
#include "core/boundedread.h"
#include "core/checkedwrite.h"
#include "core/datafolderowner.h"
#include "core/firststart.h"
#include "core/settingsglobals.h"
#include "core/temporaryfiles.h"
#include "gui/cl_generic.h"
#include "gui/cl_popupmanager.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>
#include <QThread>

#include <memory>

namespace {
// The status of a start that closed because the program cannot run (no
// model could be loaded); a second instance ends with -42.
constexpr int K_EXIT_START_FAILED = 1;

QString inDataFolder(const QString &name)
{
    return G_DataFolder + QLatin1Char('/') + name;
}

// The program's own files in the data folder, which a run as another user
// (root) leaves as that user's: the autosaves, their marks, config.ini and
// the copies of unsaved work kept beside the autosaves.
QStringList programFileNames()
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

// What the start says of what stays another user's in the data folder:
// which files and folders, what of this run is lost by it, and how to give
// them back. Empty when nothing is.
QString foreignEntriesText(const ST_FOREIGN_ENTRIES &foreign)
{
    if (foreign.isEmpty())
        return QString();
    QStringList listed;
    for (const QString &path : foreign.folders + foreign.files)
        listed << QStringLiteral("'%1'").arg(path);
    const bool folder = foreign.folders.contains(G_DataFolder);
    const auto lost = [&foreign, folder](const QStringList &paths) {
        if (folder)
            return true;
        for (const QString &path : paths) {
            if (foreign.files.contains(path))
                return true;
        }
        return false;
    };
    // After a clean exit the next start takes the rows from the project
    // autosave; the sequence autosave brings them back only after a run that
    // did not end cleanly. A record of unsaved work that cannot be written
    // holds back the project autosave.
    QStringList kept;
    if (lost({G_ConfigPath}))
        kept << QCoreApplication::translate("CL_MainWindow", "the settings")
             << QCoreApplication::translate("CL_MainWindow", "the window's state");
    if (lost({G_AutosavePath, CL_UnsavedWorkRecord().pb_fn_Path()}))
        kept << QCoreApplication::translate("CL_MainWindow", "the project's set-up");
    if (lost({G_AutosavePath}))
        kept << QCoreApplication::translate("CL_MainWindow", "the sequence rows");
    else if (lost({inDataFolder(QLatin1String(K_SEQUENCE_AUTOSAVE_NAME))}))
        kept << QCoreApplication::translate("CL_MainWindow",
                                            "the sequence rows, if this run does not end cleanly");
    QStringList sentences = {
        QCoreApplication::translate(
            "CL_MainWindow",
            "These belong to another user and may not be written by this user: %1.")
            .arg(listed.join(QStringLiteral(", ")))};
    if (!kept.isEmpty())
        sentences << QCoreApplication::translate(
                         "CL_MainWindow", "Of this run, these are not kept for the next start: %1.")
                         .arg(kept.join(QStringLiteral(", ")));
    if (foreign.folders.contains(inDataFolder(QStringLiteral("models"))))
        sentences << QCoreApplication::translate("CL_MainWindow", "Models cannot be installed.");
    sentences << QCoreApplication::translate("CL_MainWindow",
                                             "To give them back to this user, run as root: %1")
                     .arg(giveBackCommand(G_DataFolder));
    return sentences.join(QLatin1Char(' '));
}
} // namespace

int main(int argc, char **argv)
{
    // Past a file-size limit a save fails and says so; the signal would end
    // the program and lose unsaved work.
    ignoreFileSizeLimitSignal();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    G_MainThread = QThread::currentThread();
    qInstallMessageHandler(messageHandler);

    auto app = std::make_unique<CL_CustomApplication>(argc, argv);
    // The locks first: only the one running instance on the data folder
    // may take what a killed run's writes left there, and before anything
    // writes there (a repaired config.ini included).
    const bool unique = app->pb_fn_IsUniqueInstance();
    const bool holder = unique && app->pb_fn_HoldsDataFolder();
    if (holder)
        removeWriteLeftovers(G_DataFolder);
    // What a run as another user (root) left there is the user's again
    // before anything writes there, where this start holds the lock; what
    // stays out of reach is said below, with or without the lock.
    ST_FOREIGN_ENTRIES foreign;
    if (unique)
        foreign = takeBackDataFolder(G_DataFolder, programFileNames(), holder);
    initConfig();
    CL_Generic::pb_fn_InitGenericTexts();
    if (!unique) {
        CL_PopUpManager::pb_fn_PopUp(
            CL_Generic::pb_fn_GetText(E_TEXT_MULTIPLE_INSTANCES).arg(QStringLiteral("Taloryn")),
            E_POPUP_WARNING);
        app.reset();
        return -42;
    }

    // What another user has in the data folder is said once: in the first
    // box below that names the folder's trouble, which is then its cause
    // too, else in a box of its own after them.
    QString foreignText = foreignEntriesText(foreign);
    const auto withForeign = [&foreignText](QString text) {
        if (!foreignText.isEmpty())
            text += QLatin1Char(' ') + foreignText;
        foreignText.clear();
        return text;
    };

    // Found before any application object existed. Said first and once: the
    // files in the folder then fail for this one reason. config.ini is out
    // of reach too, so the language is the default one.
    if (!G_DataFolderProblem.isEmpty())
        CL_PopUpManager::pb_fn_PopUp(
            withForeign(QCoreApplication::translate("CL_MainWindow",
                                                    "The data folder '%1' cannot be reached: %2.")
                            .arg(G_DataFolder, G_DataFolderProblem)),
            E_POPUP_WARNING);

    // An installed program brings its models; a new data folder gets them
    // before the window builds its model list. A copy that fails is made
    // again at the next start; this one runs with what is there, and the
    // user hears why (a full disk, a folder that may not be written) before
    // the window says what is missing. An unreachable data folder was said
    // above, once.
    QString copyProblem;
    bool folderSaid = !G_DataFolderProblem.isEmpty();
    if (!fillDataFolderFromShared(G_DataFolder, sharedDataFolder(), &copyProblem)) {
        qWarning("The models delivered with the program are not all in the data folder; "
                 "the next start tries again");
        if (!folderSaid)
            CL_PopUpManager::pb_fn_PopUp(
                withForeign(QCoreApplication::translate(
                                "CL_MainWindow",
                                "The models delivered with the program could not all be copied "
                                "into the data folder '%1': %2. The next start tries again.")
                                .arg(G_DataFolder, copyProblem)),
                E_POPUP_WARNING);
        folderSaid = true;
    }
    // Without the data folder's lock the run goes on unguarded: said once,
    // unless a box above already named the folder's trouble, which is then
    // the lock's too.
    const QString lockProblem = app->pb_fn_DataFolderLockProblem();
    if (!lockProblem.isEmpty() && !folderSaid)
        CL_PopUpManager::pb_fn_PopUp(
            withForeign(QCoreApplication::translate(
                            "CL_MainWindow",
                            "The data folder '%1' cannot be locked: %2. Another instance on the "
                            "same data folder is not refused, and files left by an interrupted "
                            "write are not removed.")
                            .arg(G_DataFolder, lockProblem)),
            E_POPUP_WARNING);
    if (!foreignText.isEmpty())
        CL_PopUpManager::pb_fn_PopUp(foreignText, E_POPUP_WARNING);

    int result = 0;
    {
        CL_MainWindow window(nullptr);
        window.show();

        QFile styleFile(QStringLiteral(":/resources/styles/styles.qss"));
        if (styleFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream stream(&styleFile);
            app->setStyleSheet(stream.readAll());
            styleFile.close();
        } else {
            qWarning("Cannot open file : styles.qss");
        }

        const QStringList arguments = QCoreApplication::arguments();
        if (arguments.size() > 1) {
            const QString path = arguments.at(1);
            // One string value: quoted, with its quotes and backslashes
            // escaped, so the path reads back whatever it holds.
            qInfo() << QStringLiteral("Loading project file : ") + path;
            // Nothing there: the autosave's project, as without a name.
            // Anything else, a file out of reach included, goes to the
            // window, which says why it cannot be opened.
            if (checkRegularFile(path) != E_READ_MISSING)
                window.startupProjectPath = path;
        }
        result = app->exec();
        // A launcher must not take a start that could not go on for a success.
        if (window.pb_fn_ClosedOnFatalError())
            result = K_EXIT_START_FAILED;
    }
    app.reset();
    return result;
}
