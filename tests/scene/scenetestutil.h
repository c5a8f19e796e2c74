// Shared set-up of the scene tests: the demo model copied into the test's own
// data folder, a scene on a bare root entity, and waiting for a load.
#pragma once

#include "core/settingsglobals.h"
#include "hexdemo.h"
#include "scene3d/cl_scenemodifier.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <Qt3DCore/QEntity>
#include <Qt3DRender/QCamera>
#include <QtTest>

namespace scenetest {

inline QString demoModelPath()
{
    return hexDemoModelPath();
}
inline QString demoMeshFolder()
{
    return hexDemoMeshFolder();
}
inline const QStringList &meshNames()
{
    return hexDemoMeshNames();
}
inline bool installDemo(const QStringList &meshes = meshNames())
{
    return hexInstallDemo(meshes);
}

// A scene modifier on its own root entity and camera, as the view dock makes it.
struct Scene
{
    Qt3DCore::QEntity root;
    Qt3DRender::QCamera *camera = nullptr;
    CL_SceneModifier *modifier = nullptr;

    Scene()
    {
        camera = new Qt3DRender::QCamera(&root);
        camera->lens()->setPerspectiveProjection(45.0f, 16.0f / 9.0f, 0.1f, 1000.0f);
        modifier = new CL_SceneModifier(&root, camera);
    }
    ~Scene()
    {
        delete modifier;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Requests the model and waits for the deferred load.
    bool load(const QString &name, bool withMeshes)
    {
        QSignalSpy loaded(modifier, &CL_SceneModifier::pb_sg_ModelLoaded);
        modifier->pb_fn_LoadModel(name, withMeshes);
        if (!loaded.wait(3000))
            return false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return loaded.count() == 1;
    }
};

inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace scenetest
