// One start of the program as main does it, that prints "LOADED" when the 3D
// scene reports the demo model loaded, then quits. Started by bench_startup.
#include "app/cl_customapplication.h"
#include "app/cl_mainwindow.h"
#include "app/messagehandler.h"
#include "core/appconfig.h"
#include "gui/cl_generic.h"
#include "scene3d/cl_scenemodifier.h"

#include <QFile>
#include <QTextStream>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    G_MainThread = QThread::currentThread();
    CL_CustomApplication app(argc, argv);
    initConfig();
    CL_Generic::pb_fn_InitGenericTexts();
    if (!app.pb_fn_IsUniqueInstance())
        return 3;
    CL_MainWindow window(nullptr);
    QObject::connect(window.pb_fn_GetSceneModifier(), &CL_SceneModifier::pb_sg_ModelLoaded, &app,
                     [&app]() {
                         std::fputs("LOADED\n", stdout);
                         std::fflush(stdout);
                         app.quit();
                     });
    window.show();
    QFile styleFile(QStringLiteral(":/resources/styles/styles.qss"));
    if (styleFile.open(QIODevice::ReadOnly | QIODevice::Text))
        app.setStyleSheet(QTextStream(&styleFile).readAll());
    return app.exec();
}
