// A scene modifier with the demo model loaded, without a window: the
// dialogs reach it through their test seam.
#pragma once

#include "core/settingsglobals.h"
#include "scene3d/cl_qdialog_3dconfig.h"
#include "scene3d/cl_scenemodifier.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>
#include <Qt3DCore/QEntity>
#include <Qt3DRender/QCamera>

struct SceneFixture
{
    Qt3DCore::QEntity *root = nullptr;
    Qt3DRender::QCamera *camera = nullptr;
    CL_SceneModifier *scene = nullptr;

    static bool copyFile(const QString &from, const QString &to)
    {
        QFile::remove(to);
        return QFile::copy(from, to);
    }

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

        const QString models = G_DataFolder + QStringLiteral("/models");
        const QString meshes = G_DataFolder + QStringLiteral("/objects/VEKO");
        QDir().mkpath(models);
        QDir().mkpath(meshes);
        const QString vqm = QString::fromLocal8Bit(qgetenv("HEX_BINARY_DIR"))
            + QStringLiteral("/data/models/VEKO.vqm");
        if (!copyFile(vqm, models + QStringLiteral("/VEKO.vqm")))
            return QStringLiteral("cannot copy ") + vqm;
        const QDir source(QString::fromLocal8Bit(qgetenv("HEX_SOURCE_DIR")) + QStringLiteral("/data/objects/VEKO"));
        for (const QString &name : source.entryList({QStringLiteral("*.obj")}, QDir::Files))
            copyFile(source.filePath(name), meshes + QLatin1Char('/') + name);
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
