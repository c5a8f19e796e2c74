// The demo model "VEKO" (built into the build tree) and its meshes (in the
// source tree), copied into the test's own data folder.
#pragma once

#include "core/settingsglobals.h"

#include <QDir>
#include <QFile>
#include <QStringList>

inline QString hexDemoModelPath()
{
    return QString::fromLocal8Bit(qgetenv("HEX_BINARY_DIR")) + "/data/models/VEKO.vqm";
}

inline QString hexDemoMeshFolder()
{
    return QString::fromLocal8Bit(qgetenv("HEX_SOURCE_DIR")) + "/data/objects/VEKO";
}

inline const QStringList &hexDemoMeshNames()
{
    static const QStringList names = {"actuator_body", "actuator_rod", "fixed_platform",
                                      "mobile_platform"};
    return names;
}

// Copies the model file, and the meshes listed, into "/models/" and
// "/objects/VEKO/" of the data folder; false when a copy fails.
inline bool hexInstallDemo(const QStringList &meshes = hexDemoMeshNames())
{
    QDir().mkpath(G_DataFolder + "/models");
    const QString model = G_DataFolder + "/models/VEKO.vqm";
    QFile::remove(model);
    if (!QFile::copy(hexDemoModelPath(), model))
        return false;
    const QString folder = G_DataFolder + "/objects/VEKO";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (const QString &mesh : meshes) {
        if (!QFile::copy(hexDemoMeshFolder() + "/" + mesh + ".obj", folder + "/" + mesh + ".obj"))
            return false;
    }
    return true;
}

// A fresh folder for one start of the program: "<base>/data" with the demo
// model and "<base>/tmp"; empty when the model could not be copied.
inline QString hexNewRunFolder(const QString &base)
{
    QDir().mkpath(base + "/tmp");
    const QString keep = G_DataFolder;
    G_DataFolder = base + "/data";
    const bool installed = hexInstallDemo();
    G_DataFolder = keep;
    return installed ? base : QString();
}
