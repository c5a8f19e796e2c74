/*
 * Builds a flat textured rectangle: an outer transform for placement, and a child surface holding
 * the plane mesh with a fixed orientation and a scale of 1 over the zoom.
 */
#include "scene3d/cl_3dplane.h"

#include <QUrl>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QPlaneMesh>
#include <Qt3DExtras/QTextureMaterial>
#include <Qt3DRender/QTexture>
#include <QtGlobal>

CL_3DPlane::CL_3DPlane(Qt3DCore::QNode *parent, float width, float height, float zoom,
                       QString texturePath)
    : Qt3DCore::QEntity(parent)
{
    scale = 1.0f / zoom;
    transform = new Qt3DCore::QTransform();
    addComponent(transform);

    auto *mesh = new Qt3DExtras::QPlaneMesh();
    mesh->setWidth(width);
    mesh->setHeight(height);

    auto *surfaceTransform = new Qt3DCore::QTransform();
    surfaceTransform->setScale(scale);
    // The plane mesh lies in XZ; it is turned by -90 degrees about X and 180 degrees about Y.
    surfaceTransform->setRotationX(-90.0f);
    surfaceTransform->setRotationY(180.0f);

    auto *surface = new Qt3DCore::QEntity(this);
    surface->addComponent(mesh);
    surface->addComponent(surfaceTransform);

    // Without a path, the surface is left with no material and a warning is logged.
    if (texturePath.isEmpty()) {
        qWarning("Plane created without texture : no source");
        return;
    }
    auto *loader = new Qt3DRender::QTextureLoader();
    loader->setSource(QUrl::fromLocalFile(texturePath));
    loader->setMirrored(false);
    auto *material = new Qt3DExtras::QTextureMaterial();
    material->setTexture(loader);
    surface->addComponent(material);
}

CL_3DPlane::~CL_3DPlane() = default;
