/*
 * Builds a flat text label: an outer transform scaled by 0.15 over the zoom and G_DisplayScale,
 * and a child glyph entity with the text mesh, a Phong material and an inner transform. Zoom
 * changes touch only the outer scale, so the offset set through the inner transform grows and
 * shrinks with the glyphs.
 */
#include "scene3d/cl_3dtext.h"

#include "core/settingsglobals.h"

#include <QFont>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QExtrudedTextMesh>
#include <Qt3DExtras/QPhongMaterial>

CL_3DText::CL_3DText(Qt3DCore::QNode *parent, QColor color, float zoom) : Qt3DCore::QEntity(parent)
{
    outerTransform = new Qt3DCore::QTransform();
    // For example, zoom 2 with a display scale of 1 gives 0.075.
    outerTransform->setScale(scaleFactor / zoom / G_DisplayScale);
    addComponent(outerTransform);

    auto *material = new Qt3DExtras::QPhongMaterial();
    material->setDiffuse(color);

    QFont font(QStringLiteral("Calibri"));
    font.setPointSize(4);
    textMesh = new Qt3DExtras::QExtrudedTextMesh();
    textMesh->setDepth(0.0f);
    textMesh->setFont(font);

    innerTransform = new Qt3DCore::QTransform();

    auto *glyphs = new Qt3DCore::QEntity(this);
    glyphs->addComponent(material);
    glyphs->addComponent(textMesh);
    glyphs->addComponent(innerTransform);
}

CL_3DText::~CL_3DText() = default;

void CL_3DText::pb_fn_SetText(QString text)
{
    textMesh->setText(text);
}

void CL_3DText::pb_fn_SetPosition(QVector3D offset)
{
    innerTransform->setTranslation(offset);
}

void CL_3DText::pb_fn_SetZoom(float zoom)
{
    outerTransform->setScale(scaleFactor / zoom / G_DisplayScale);
}
