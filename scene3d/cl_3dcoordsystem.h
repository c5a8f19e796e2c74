#pragma once
#include "scene3d/cl_3dtext.h"

#include <QPointer>
#include <Qt3DCore/QEntity>

namespace Qt3DCore {
class QNode;
class QTransform;
} // namespace Qt3DCore
class CL_3DArrow;

// One coordinate frame: X, Y, Z arrows, a letter per axis and a name label.
// The four labels live under a separate label parent (the scene root).
class CL_3DCoordSystem : public Qt3DCore::QEntity
{
    Q_OBJECT

public:
    CL_3DCoordSystem(Qt3DCore::QNode *parent, Qt3DCore::QNode *labelParent, float zoom,
                     float nameLabelHeight, bool pickable);
    ~CL_3DCoordSystem() override;

    // Arrows and letters; the name label keeps its own zoom.
    void pb_fn_SetZoom(float zoom);
    // Shows or hides the three letters (not the name).
    void pb_fn_ShowLabels(bool show);

signals:
    // 0 X, 1 Y, 2 Z, -1 none of them.
    void pb_sg_AxisClicked(int index);

private slots:
    void pv_sl_AxisClicked();

public:
    Qt3DCore::QTransform *transform = nullptr;
    // Labels are guarded: the label parent may delete them first.
    QPointer<CL_3DText> nameLabel;
    QPointer<CL_3DText> xLabel;
    QPointer<CL_3DText> yLabel;
    QPointer<CL_3DText> zLabel;
    CL_3DArrow *xArrow = nullptr;
    CL_3DArrow *yArrow = nullptr;
    CL_3DArrow *zArrow = nullptr;
};
