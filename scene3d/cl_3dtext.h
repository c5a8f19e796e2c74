#pragma once
#include <QColor>
#include <QString>
#include <QVector3D>
#include <Qt3DCore/QEntity>

namespace Qt3DCore {
class QNode;
class QTransform;
} // namespace Qt3DCore
namespace Qt3DExtras {
class QExtrudedTextMesh;
}

// A flat label of extruded glyphs. Its scale is divided by the zoom and by
// G_DisplayScale (read when the scale is set).
class CL_3DText : public Qt3DCore::QEntity
{
    Q_OBJECT

public:
    CL_3DText(Qt3DCore::QNode *parent, QColor color, float zoom);
    ~CL_3DText() override;

    void pb_fn_SetText(QString text);
    // Offset of the glyphs, inside the outer scale.
    void pb_fn_SetPosition(QVector3D offset);
    void pb_fn_SetZoom(float zoom);

public:
    Qt3DCore::QTransform *outerTransform = nullptr;
    float scaleFactor = 0.15f;
    Qt3DCore::QTransform *innerTransform = nullptr;
    Qt3DExtras::QExtrudedTextMesh *textMesh = nullptr;
};
