// The real main window on the demo model, for the window benchmarks: the
// model and its meshes copied into the data folder, message boxes answered
// Ok, the window shown and left until the model is drawn.
#pragma once

#include "app/cl_mainwindow.h"
#include "core/appconfig.h"
#include "core/settingsglobals.h"
#include "gui/cl_generic.h"
#include "gui/cl_popupmanager.h"
#include "scene3d/cl_scenemodifier.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstdlib>

// The settings globals resolve (and create) the data folder during static
// initialisation; without a folder of its own a bench stops before that.
struct HexBenchDataFolderGuard
{
    HexBenchDataFolderGuard()
    {
        if (qEnvironmentVariableIsEmpty("TALORYN_DATA_DIR")) {
            std::fprintf(stderr, "set TALORYN_DATA_DIR to an empty folder\n");
            std::exit(2);
        }
    }
};
static const HexBenchDataFolderGuard hexBenchDataFolderGuard __attribute__((init_priority(150)));

// Null when the model did not load within 20 s.
inline CL_MainWindow *hexBenchOpenWindow()
{
    QDir().mkpath(G_DataFolder + "/models");
    QDir().mkpath(G_DataFolder + "/objects/VEKO");
    QFile::copy(QStringLiteral(HEX_BENCH_MODEL), G_DataFolder + "/models/VEKO.vqm");
    const QDir meshes(QStringLiteral(HEX_BENCH_MESHES));
    for (const QString &name : meshes.entryList({"*.obj"}, QDir::Files))
        QFile::copy(meshes.filePath(name), G_DataFolder + "/objects/VEKO/" + name);
    CL_PopUpManager::pb_fn_SetPopUpHook([](const ST_POPUP_RECORD &) { return QMessageBox::Ok; });
    initConfig();
    CL_Generic::pb_fn_InitGenericTexts();
    auto *window = new CL_MainWindow(nullptr);
    window->show();
    QElapsedTimer t;
    t.start();
    while (!window->pb_fn_GetSceneModifier()->modelLoaded && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Let the deferred camera restore and the first frames pass.
    while (t.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return window->pb_fn_GetSceneModifier()->modelLoaded ? window : nullptr;
}
