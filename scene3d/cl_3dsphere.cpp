/*
 * Builds a marker ball of radius 2 whose child entity carries the mesh, a Phong material and a
 * scale of 0.07 over the zoom, so at zoom 1 its radius is 0.14. Its label is created under a
 * separate parent with zoom 1, so neither this entity's transform nor pb_fn_SetZoom affects it.
 */
#include "scene3d/cl_3dsphere.h"

#include "scene3d/cl_3darrow.h"
#include "scene3d/cl_3dtext.h"

#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QPhongMaterial>
#include <Qt3DExtras/QSphereMesh>

CL_3DSphere::CL_3DSphere(Qt3DCore::QNode *parent, Qt3DCore::QNode *labelParent, QColor color,
                         float zoom)
    : Qt3DCore::QEntity(parent)
{
    transform = new Qt3DCore::QTransform();
    addComponent(transform);

    scaleTransform = new Qt3DCore::QTransform();
    scaleTransform->setScale(scaleFactor / zoom);

    auto *mesh = new Qt3DExtras::QSphereMesh();
    mesh->setRings(20);
    mesh->setSlices(20);
    mesh->setRadius(2.0f);

    auto *material = new Qt3DExtras::QPhongMaterial();
    material->setDiffuse(color);
    // The ambient is a third of the colour, as on the arrows.
    material->setAmbient(CL_3DArrow::pb_fn_ThirdOf(color));

    auto *ball = new Qt3DCore::QEntity(this);
    ball->addComponent(mesh);
    ball->addComponent(material);
    ball->addComponent(scaleTransform);

    label = new CL_3DText(labelParent, color, 1.0f);
    label->pb_fn_SetPosition(QVector3D(1.0f, 0.0f, 1.0f));
}

CL_3DSphere::~CL_3DSphere()
{
    // The label hangs under another node; that node may already have taken
    // it down, in which case the guarded pointer is null.
    if (label)
        label->deleteLater();
}

void CL_3DSphere::pb_fn_SetZoom(float zoom)
{
    scaleTransform->setScale(scaleFactor / zoom);
}
