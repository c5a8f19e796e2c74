#include "app/cl_customapplication.h"
#include "app/cl_mainwindow.h"
#include "app/messagehandler.h"
#include "core/appconfig.h"
#include "core/checkedwrite.h"
#include "core/firststart.h"
#include "core/settingsglobals.h"
#include "gui/cl_generic.h"
#include "gui/cl_popupmanager.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>
#include <QThread>

#include <memory>

int main(int argc, char **argv)
{
    // Past a file-size limit a save fails and says so; the signal would end
    // the program and lose unsaved work.
    ignoreFileSizeLimitSignal();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    G_MainThread = QThread::currentThread();
    qInstallMessageHandler(messageHandler);

    auto app = std::make_unique<CL_CustomApplication>(argc, argv);
    initConfig();
    CL_Generic::pb_fn_InitGenericTexts();
    if (!app->pb_fn_IsUniqueInstance()) {
        CL_PopUpManager::pb_fn_PopUp(
            CL_Generic::pb_fn_GetText(E_TEXT_MULTIPLE_INSTANCES).arg(QStringLiteral("Taloryn")),
            E_POPUP_WARNING);
        app.reset();
        return -42;
    }

    // An installed program brings its models; a new data folder gets them
    // before the window builds its model list. A copy that fails is made
    // again at the next start; this one runs with what is there.
    if (!fillDataFolderFromShared(G_DataFolder, sharedDataFolder()))
        qWarning("The models delivered with the program are not all in the data folder; "
                 "the next start tries again");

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
            if (QFileInfo::exists(path))
                window.startupProjectPath = path;
        }
        result = app->exec();
    }
    app.reset();
    return result;
}
