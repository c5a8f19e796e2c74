#pragma once
#include <QColor>
#include <QString>
#include <Qt3DCore/QEntity>

namespace Qt3DCore {
class QComponent;
class QNode;
class QTransform;
} // namespace Qt3DCore
namespace Qt3DExtras {
class QDiffuseSpecularMaterial;
class QPhongAlphaMaterial;
} // namespace Qt3DExtras
namespace Qt3DRender {
class QMesh;
}

// One displayable mesh part with its own transform and at most one material
// (opaque or transparent). The entity is reached through `entity` only.
class CL_3DObject : private Qt3DCore::QEntity
{
public:
    explicit CL_3DObject(Qt3DCore::QNode *parent);
    ~CL_3DObject() override;

    // Replaces the mesh; the previous one is deleted later (deferred).
    // Scale and mirrored are accepted and not applied.
    void pb_fn_SetMesh(Qt3DRender::QMesh *newMesh, double meshScale, bool mirrored);
    void pb_fn_RemoveMesh();
    void pb_fn_SetColor(QColor diffuse, QColor ambient, bool transparent);
    void pb_fn_AddComponent(Qt3DCore::QComponent *component);

public:
    Qt3DCore::QEntity *entity = nullptr;
    Qt3DCore::QTransform *transform = nullptr;
    Qt3DExtras::QDiffuseSpecularMaterial *opaqueMaterial = nullptr;
    QString sourcePath;
    Qt3DExtras::QPhongAlphaMaterial *transparentMaterial = nullptr;
    Qt3DRender::QMesh *mesh = nullptr;
    Qt3DCore::QEntity *meshEntity = nullptr;
};
