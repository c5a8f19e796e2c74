#pragma once
#include <QColor>
#include <QVector3D>
#include <Qt3DCore/QEntity>

namespace Qt3DCore {
class QNode;
class QTransform;
} // namespace Qt3DCore
namespace Qt3DExtras {
class QPhongMaterial;
}
namespace Qt3DRender {
class QPickEvent;
}

// A shaft along +Y with a pointed head; optionally clickable (shaft only).
// Its drawn size does not depend on the zoom given to it.
class CL_3DArrow : public Qt3DCore::QEntity
{
    Q_OBJECT

public:
    CL_3DArrow(Qt3DCore::QNode *parent, QColor color, float zoom, bool pickable, float length,
               float radius);
    ~CL_3DArrow() override;

    // Rotation = shortest arc from (0, 1, 0) onto the direction; the
    // direction is stored as given.
    void pb_fn_SetDirection(QVector3D direction);
    void pb_fn_SetZoom(float zoom);

    // A third of a colour: each channel integer-divided by 3, opaque.
    static QColor pb_fn_ThirdOf(const QColor &color);
    // Hover colour: each channel times the float 0.7, truncated, opaque.
    static QColor pb_fn_HoverColor(const QColor &color);

signals:
    void pb_sg_MeshClicked();

private slots:
    void pv_sl_Clicked(Qt3DRender::QPickEvent *event);
    void pv_sl_Entered();
    void pv_sl_Exited();

public:
    Qt3DCore::QTransform *transform = nullptr;
    QVector3D direction{0.0f, 1.0f, 0.0f};
    Qt3DCore::QTransform *scaleTransform = nullptr;
    Qt3DExtras::QPhongMaterial *material = nullptr;
    QColor color;
    float scaleFactor = 0.2f;
    float length = 0.0f;
    float radius = 0.0f;
};
