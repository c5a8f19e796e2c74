/*
 * Builds an arrow from a cylinder shaft and a cone head that share one Phong material. Both parts
 * sit under an inner body entity scaled by 0.2 over the zoom, and the outer transform carries only
 * the rotation. pb_fn_SetDirection turns the outer transform and pb_fn_SetZoom rescales the body.
 * When pickable, picker events on the shaft recolour the shared material, so hovering darkens the
 * shaft and head together.
 */
#include "scene3d/cl_3darrow.h"

#include <QQuaternion>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QConeMesh>
#include <Qt3DExtras/QCylinderMesh>
#include <Qt3DExtras/QPhongMaterial>
#include <Qt3DRender/QObjectPicker>
#include <Qt3DRender/QPickEvent>

QColor CL_3DArrow::pb_fn_ThirdOf(const QColor &c)
{
    // For example (255, 128, 0) gives (85, 42, 0), which is used as the ambient colour next to the
    // full diffuse one.
    return QColor(c.red() / 3, c.green() / 3, c.blue() / 3);
}

QColor CL_3DArrow::pb_fn_HoverColor(const QColor &c)
{
    // The single-precision 0.7 is a hair below 0.7; taking the product in
    // double keeps that, so 10 gives 6 and 255 gives 178.
    const double k = static_cast<double>(0.7f);
    return QColor(static_cast<int>(c.red() * k), static_cast<int>(c.green() * k),
                  static_cast<int>(c.blue() * k));
}

CL_3DArrow::CL_3DArrow(Qt3DCore::QNode *parent, QColor colorIn, float zoom, bool pickable,
                       float lengthIn, float radiusIn)
    : Qt3DCore::QEntity(parent)
{
    transform = new Qt3DCore::QTransform();
    addComponent(transform);

    color = colorIn;
    length = lengthIn;
    radius = radiusIn;
    const QColor ambient = pb_fn_ThirdOf(color);

    auto *body = new Qt3DCore::QEntity(this);
    scaleTransform = new Qt3DCore::QTransform();
    // Scale and rotation sit on different entities, so a zoom change never disturbs the direction;
    // zoom 2 gives a scale of 0.1.
    scaleTransform->setScale(scaleFactor / zoom);
    body->addComponent(scaleTransform);

    auto *shaft = new Qt3DCore::QEntity(body);
    auto *shaftMesh = new Qt3DExtras::QCylinderMesh();
    shaftMesh->setRings(25);
    shaftMesh->setSlices(20);
    shaftMesh->setRadius(radius);
    shaftMesh->setLength(length);
    auto *shaftTransform = new Qt3DCore::QTransform();
    // The cylinder mesh is centred on its origin along Y, so lifting it by half its length makes
    // it run from 0 to length along +Y.
    shaftTransform->setTranslation(QVector3D(0.0f, length / 2.0f, 0.0f));

    // One material serves both parts, so the hover slots change only this object and the shaft and
    // head follow together.
    material = new Qt3DExtras::QPhongMaterial();
    material->setDiffuse(color);
    material->setAmbient(ambient);
    material->setSpecular(QColor(0, 0, 0));
    material->setShininess(1000.0f);

    shaft->addComponent(shaftMesh);
    shaft->addComponent(material);
    shaft->addComponent(shaftTransform);

    auto *head = new Qt3DCore::QEntity(body);
    auto *headMesh = new Qt3DExtras::QConeMesh();
    headMesh->setTopRadius(0.0f);
    headMesh->setBottomRadius(2.0f * radius);
    headMesh->setLength(4.0f * radius);
    headMesh->setRings(25);
    headMesh->setSlices(20);
    auto *headTransform = new Qt3DCore::QTransform();
    // The head sits at the shaft's far end; with radius 0.2 its base radius is 0.4 and it is 0.8
    // long.
    headTransform->setTranslation(QVector3D(0.0f, length, 0.0f));
    head->addComponent(headMesh);
    head->addComponent(material);
    head->addComponent(headTransform);

    if (pickable) {
        // Only the shaft reacts; the head is too small to aim at reliably.
        auto *picker = new Qt3DRender::QObjectPicker();
        picker->setHoverEnabled(true);
        shaft->addComponent(picker);
        connect(picker, &Qt3DRender::QObjectPicker::clicked, this, &CL_3DArrow::pv_sl_Clicked);
        connect(picker, &Qt3DRender::QObjectPicker::entered, this, &CL_3DArrow::pv_sl_Entered);
        connect(picker, &Qt3DRender::QObjectPicker::exited, this, &CL_3DArrow::pv_sl_Exited);
    }
}

CL_3DArrow::~CL_3DArrow() = default;

void CL_3DArrow::pb_fn_SetDirection(QVector3D newDirection)
{
    direction = newDirection;
    transform->setRotation(QQuaternion::rotationTo(QVector3D(0.0f, 1.0f, 0.0f), direction));
}

void CL_3DArrow::pb_fn_SetZoom(float zoom)
{
    scaleTransform->setScale(scaleFactor / zoom);
}

void CL_3DArrow::pv_sl_Clicked(Qt3DRender::QPickEvent *event)
{
    Q_UNUSED(event)
    pv_sl_Exited();
    emit pb_sg_MeshClicked();
}

void CL_3DArrow::pv_sl_Entered()
{
    const QColor hover = pb_fn_HoverColor(color);
    material->setDiffuse(hover);
    // The ambient follows the darkened diffuse: a red channel of 255 becomes 178 diffuse and 59
    // ambient.
    material->setAmbient(pb_fn_ThirdOf(hover));
}

void CL_3DArrow::pv_sl_Exited()
{
    material->setDiffuse(color);
    material->setAmbient(pb_fn_ThirdOf(color));
}
