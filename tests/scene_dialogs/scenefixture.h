// A scene modifier with the demo model loaded, without a window: the
// dialogs reach it through their test seam.
#pragma once

#include "core/settingsglobals.h"
#include "hexdemo.h"
#include "scene3d/cl_qdialog_3dconfig.h"
#include "scene3d/cl_scenemodifier.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <Qt3DCore/QEntity>
#include <Qt3DRender/QCamera>
#include <QtTest>

struct SceneFixture
{
    Qt3DCore::QEntity *root = nullptr;
    Qt3DRender::QCamera *camera = nullptr;
    CL_SceneModifier *scene = nullptr;

    // Builds the scene; with loadModel, copies the demo model into the data
    // folder and loads it. Returns an empty text or what went wrong.
    QString setUp(bool loadModel)
    {
        root = new Qt3DCore::QEntity();
        camera = new Qt3DRender::QCamera(root);
        camera->setUpVector(QVector3D(0.0f, 0.0f, 1.0f));
        scene = new CL_SceneModifier(root, camera);
        setDialogSceneModifierForTest(scene);
        if (!loadModel)
            return QString();

        if (!hexInstallDemo())
            return QStringLiteral("cannot install the demo model from ") + hexDemoModelPath();
        if (scene->pb_fn_BuildModelList() < 0)
            return QStringLiteral("no model list");
        QSignalSpy loaded(scene, &CL_SceneModifier::pb_sg_ModelLoaded);
        scene->pb_fn_LoadModel(QStringLiteral("VEKO"), true);
        if (!loaded.wait(5000) || !scene->modelLoaded)
            return QStringLiteral("model not loaded");
        return QString();
    }

    void tearDown()
    {
        setDialogSceneModifierForTest(nullptr);
        delete scene;
        delete root;
        // Nodes scheduled for deletion (replaced grids, removed meshes).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scene = nullptr;
        root = nullptr;
    }
};
