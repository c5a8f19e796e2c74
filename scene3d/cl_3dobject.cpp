#include "scene3d/cl_3dobject.h"

#include <Qt3DCore/QComponent>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QDiffuseSpecularMaterial>
#include <Qt3DExtras/QPhongAlphaMaterial>
#include <Qt3DRender/QEffect>
#include <Qt3DRender/QMesh>
#include <Qt3DRender/QParameter>

namespace {

// The shader's diffuse colour: the effect's own "kd" parameter, while the
// diffuse is a colour and not a texture.
Qt3DRender::QParameter *diffuseParameter(Qt3DExtras::QDiffuseSpecularMaterial *material)
{
    Qt3DRender::QEffect *effect = material->effect();
    if (effect == nullptr)
        return nullptr;
    for (Qt3DRender::QParameter *parameter : effect->parameters()) {
        if (parameter->name() == QLatin1String("kd"))
            return parameter;
    }
    return nullptr;
}

// setDiffuse() adds the colour layer to the material's shader builders once
// more at every call, even for the same colour, and each layer change makes
// the renderer build and link the shaders again: with the layer set when the
// material was made, a new colour only changes the parameter's value.
void recolour(Qt3DExtras::QDiffuseSpecularMaterial *material, const QColor &diffuse)
{
    const QVariant colour = QVariant::fromValue(diffuse);
    if (Qt3DRender::QParameter *kd = diffuseParameter(material)) {
        kd->setValue(colour);
        return;
    }
    if (material->diffuse() != colour)
        material->setDiffuse(colour);
}

} // namespace

CL_3DObject::CL_3DObject(Qt3DCore::QNode *parent) : Qt3DCore::QEntity(nullptr)
{
    entity = this;
    transform = new Qt3DCore::QTransform();
    addComponent(transform);
    setParent(parent);
    meshEntity = new Qt3DCore::QEntity(this);
}

CL_3DObject::~CL_3DObject()
{
    sourcePath.clear();
}

void CL_3DObject::pb_fn_SetMesh(Qt3DRender::QMesh *newMesh, double meshScale, bool mirrored)
{
    Q_UNUSED(meshScale)
    Q_UNUSED(mirrored)
    // Setting the mesh already held must not schedule it for deletion.
    if (newMesh == mesh)
        return;
    if (mesh != nullptr)
        mesh->deleteLater();
    mesh = newMesh;
    if (mesh != nullptr)
        meshEntity->addComponent(mesh);
}

void CL_3DObject::pb_fn_RemoveMesh()
{
    if (mesh == nullptr)
        return;
    mesh->deleteLater();
    mesh = nullptr;
}

void CL_3DObject::pb_fn_SetColor(QColor diffuse, QColor ambient, bool transparent)
{
    if (transparent) {
        if (opaqueMaterial != nullptr) {
            opaqueMaterial->deleteLater();
            opaqueMaterial = nullptr;
        }
        if (transparentMaterial == nullptr) {
            transparentMaterial = new Qt3DExtras::QPhongAlphaMaterial();
            transparentMaterial->setSpecular(QColor(0, 0, 0));
            transparentMaterial->setShininess(1000.0f);
            meshEntity->addComponent(transparentMaterial);
        }
        transparentMaterial->setDiffuse(diffuse);
        transparentMaterial->setAmbient(ambient);
        return;
    }

    if (transparentMaterial != nullptr) {
        transparentMaterial->deleteLater();
        transparentMaterial = nullptr;
    }
    if (opaqueMaterial == nullptr) {
        opaqueMaterial = new Qt3DExtras::QDiffuseSpecularMaterial();
        opaqueMaterial->setSpecular(QVariant::fromValue(QColor(0, 0, 0)));
        opaqueMaterial->setShininess(1000.0f);
        opaqueMaterial->setDiffuse(QVariant::fromValue(diffuse));
        meshEntity->addComponent(opaqueMaterial);
    } else {
        recolour(opaqueMaterial, diffuse);
    }
    opaqueMaterial->setAmbient(ambient);
}

void CL_3DObject::pb_fn_AddComponent(Qt3DCore::QComponent *component)
{
    meshEntity->addComponent(component);
}
