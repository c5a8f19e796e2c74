/*
 * Assembles one coordinate frame from three arrows of length 4 and radius 0.2 under this entity,
 * plus four text labels under a separate label parent. Clicks from any arrow go through one slot,
 * which tells the arrows apart by sender and re-emits an axis index. Zoom and show/hide calls are
 * forwarded to the arrows and the letter labels, skipping any label that is gone.
 */
#include "scene3d/cl_3dcoordsystem.h"

#include "scene3d/cl_3darrow.h"
#include "scene3d/cl_scenemodifier.h"

#include <QColor>
#include <Qt3DCore/QTransform>

CL_3DCoordSystem::CL_3DCoordSystem(Qt3DCore::QNode *parent, Qt3DCore::QNode *labelParent,
                                   float zoom, float nameLabelHeight, bool pickable)
    : Qt3DCore::QEntity(parent)
{
    transform = new Qt3DCore::QTransform();
    addComponent(transform);

    const QColor red(255, 0, 0);
    const QColor green(0, 255, 0);
    const QColor blue(67, 183, 245);
    const QVector3D ex(1.0f, 0.0f, 0.0f);
    const QVector3D ey(0.0f, 1.0f, 0.0f);
    const QVector3D ez(0.0f, 0.0f, 1.0f);

    xArrow = new CL_3DArrow(this, red, zoom, pickable, 4.0f, 0.2f);
    yArrow = new CL_3DArrow(this, green, zoom, pickable, 4.0f, 0.2f);
    zArrow = new CL_3DArrow(this, blue, zoom, pickable, 4.0f, 0.2f);
    xArrow->pb_fn_SetDirection(ex);
    // The Y arrow is left unrotated, because an arrow already points along +Y.
    zArrow->pb_fn_SetDirection(ez);

    for (CL_3DArrow *arrow : {xArrow, yArrow, zArrow})
        connect(arrow, &CL_3DArrow::pb_sg_MeshClicked, this, &CL_3DCoordSystem::pv_sl_AxisClicked);

    nameLabel = new CL_3DText(labelParent, QColor(0, 0, 0), 1.0f);
    // The labels hang under the label parent, so this position is in that parent's frame and
    // moving this entity's transform does not carry them along.
    nameLabel->pb_fn_SetPosition(QVector3D(1.0f, nameLabelHeight, 1.0f));

    xLabel = new CL_3DText(labelParent, red, zoom);
    yLabel = new CL_3DText(labelParent, green, zoom);
    zLabel = new CL_3DText(labelParent, blue, zoom);
    xLabel->pb_fn_SetText(QStringLiteral("X"));
    yLabel->pb_fn_SetText(QStringLiteral("Y"));
    zLabel->pb_fn_SetText(QStringLiteral("Z"));
    // Each letter sits one unit out along its axis in the label parent's frame, on the same
    // transform that takes the zoom scale.
    xLabel->outerTransform->setTranslation(ex);
    yLabel->outerTransform->setTranslation(ey);
    zLabel->outerTransform->setTranslation(ez);
}

CL_3DCoordSystem::~CL_3DCoordSystem()
{
    // The labels live under the label parent, which may have gone first.
    for (CL_3DText *label : {nameLabel.data(), xLabel.data(), yLabel.data(), zLabel.data()}) {
        if (label)
            label->deleteLater();
    }
}

void CL_3DCoordSystem::pb_fn_SetZoom(float zoom)
{
    xArrow->pb_fn_SetZoom(zoom);
    yArrow->pb_fn_SetZoom(zoom);
    zArrow->pb_fn_SetZoom(zoom);
    if (xLabel)
        xLabel->pb_fn_SetZoom(zoom);
    if (yLabel)
        yLabel->pb_fn_SetZoom(zoom);
    if (zLabel)
        zLabel->pb_fn_SetZoom(zoom);
}

void CL_3DCoordSystem::pb_fn_ShowLabels(bool show)
{
    CL_SceneModifier::pb_fn_SetNodeEnabled(xLabel.data(), show);
    CL_SceneModifier::pb_fn_SetNodeEnabled(yLabel.data(), show);
    CL_SceneModifier::pb_fn_SetNodeEnabled(zLabel.data(), show);
}

void CL_3DCoordSystem::pv_sl_AxisClicked()
{
    QObject *from = sender();
    // The index stays -1 when the slot is called with no sender, or by an object that is none of
    // the three arrows.
    int index = -1;
    if (from != nullptr) {
        if (from == xArrow)
            index = 0;
        else if (from == yArrow)
            index = 1;
        else if (from == zArrow)
            index = 2;
    }
    emit pb_sg_AxisClicked(index);
}
