#include "app/cl_customapplication.h"
#include "app/cl_mainwindow.h"
#include "app/messagehandler.h"
#include "core/appconfig.h"
#include "core/boundedread.h"
#include "core/checkedwrite.h"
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
    if (unique && app->pb_fn_HoldsDataFolder())
        removeWriteLeftovers(G_DataFolder);
    initConfig();
    CL_Generic::pb_fn_InitGenericTexts();
    if (!unique) {
        CL_PopUpManager::pb_fn_PopUp(
            CL_Generic::pb_fn_GetText(E_TEXT_MULTIPLE_INSTANCES).arg(QStringLiteral("Taloryn")),
            E_POPUP_WARNING);
        app.reset();
        return -42;
    }

    // Found before any application object existed. Said first and once: the
    // files in the folder then fail for this one reason. config.ini is out
    // of reach too, so the language is the default one.
    if (!G_DataFolderProblem.isEmpty())
        CL_PopUpManager::pb_fn_PopUp(
            QCoreApplication::translate("CL_MainWindow",
                                        "The data folder '%1' cannot be reached: %2.")
                .arg(G_DataFolder, G_DataFolderProblem),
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
                QCoreApplication::translate("CL_MainWindow",
                                            "The models delivered with the program could not all "
                                            "be copied into the data folder '%1': %2. The next "
                                            "start tries again.")
                    .arg(G_DataFolder, copyProblem),
                E_POPUP_WARNING);
        folderSaid = true;
    }
    // Without the data folder's lock the run goes on unguarded: said once,
    // unless a box above already named the folder's trouble, which is then
    // the lock's too.
    const QString lockProblem = app->pb_fn_DataFolderLockProblem();
    if (!lockProblem.isEmpty() && !folderSaid)
        CL_PopUpManager::pb_fn_PopUp(
            QCoreApplication::translate("CL_MainWindow",
                                        "The data folder '%1' cannot be locked: %2. Another "
                                        "instance on the same data folder is not refused, and "
                                        "files left by an interrupted write are not removed.")
                .arg(G_DataFolder, lockProblem),
            E_POPUP_WARNING);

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
