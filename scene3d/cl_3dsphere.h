#pragma once
#include <QColor>
#include <QPointer>
#include <Qt3DCore/QEntity>

namespace Qt3DCore {
class QNode;
class QTransform;
} // namespace Qt3DCore
#include "scene3d/cl_3dtext.h"

// A ball marker with a label that lives under another node (the scene root).
class CL_3DSphere : public Qt3DCore::QEntity
{
    Q_OBJECT

public:
    CL_3DSphere(Qt3DCore::QNode *parent, Qt3DCore::QNode *labelParent, QColor color, float zoom);
    ~CL_3DSphere() override;

    // Scales the ball only; the label is zoomed by its owner.
    void pb_fn_SetZoom(float zoom);

public:
    // Guarded: the label parent may delete it before the marker goes.
    QPointer<CL_3DText> label;
    Qt3DCore::QTransform *transform = nullptr;
    float scaleFactor = 0.07f;
    Qt3DCore::QTransform *scaleTransform = nullptr;
};
