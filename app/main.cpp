#include "app/cl_customapplication.h"
#include "app/cl_mainwindow.h"
#include "app/messagehandler.h"
#include "app/startreport.h"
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
#include <QStringList>
#include <QTextStream>
#include <QThread>

#include <memory>

namespace {
// The status of a start that closed because the program cannot run (no
// model could be loaded); a second instance ends with -42.
constexpr int K_EXIT_START_FAILED = 1;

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
    CL_StartReport report;
    if (unique)
        report.pb_fn_SetForeignEntries(
            takeBackDataFolder(G_DataFolder, CL_StartReport::pb_fn_ProgramFileNames(), holder));
    initConfig();
    CL_Generic::pb_fn_InitGenericTexts();
    // Always in the source language: no translator is installed yet.
    if (!unique) {
        CL_PopUpManager::pb_fn_PopUp(
            CL_Generic::pb_fn_GetText(E_TEXT_MULTIPLE_INSTANCES).arg(QStringLiteral("Taloryn")),
            E_POPUP_WARNING);
        app.reset();
        return -42;
    }

    // Found before any application object existed.
    report.pb_fn_SetFolderUnreachable(G_DataFolderProblem);
    // An installed program brings its models; a new data folder gets them
    // before the window builds its model list. A copy that fails is made
    // again at the next start; this one runs with what is there, and the
    // user hears why (a full disk, a folder that may not be written) before
    // the window says what is missing.
    QString copyProblem;
    if (!fillDataFolderFromShared(G_DataFolder, sharedDataFolder(), &copyProblem)) {
        qWarning("The models delivered with the program are not all in the data folder; "
                 "the next start tries again");
        report.pb_fn_SetModelsNotCopied(copyProblem);
    }
    // Without the data folder's lock the run goes on unguarded.
    report.pb_fn_SetLockUnavailable(app->pb_fn_DataFolderLockProblem());
    // In one box, before the window, in the language of config.ini.
    report.pb_fn_Show();

    int result = 0;
    {
        CL_MainWindow window(nullptr);
        // Said in the box above: not said again as the window loads them.
        window.startReportedPaths = report.pb_fn_ForeignFiles();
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
