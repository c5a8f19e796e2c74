/*
 * Keeps a vertical stack of text labels under this entity, one per string, which pb_fn_SetLines
 * rewrites in place. Each new label goes 1.25 times G_DisplayScale below the last one, and
 * pb_fn_Clear returns the stack to the top.
 */
#include "scene3d/cl_3ddebug.h"

#include "core/settingsglobals.h"
#include "scene3d/cl_3dtext.h"

#include <QColor>
#include <Qt3DCore/QTransform>

CL_3DDebug::CL_3DDebug(Qt3DCore::QNode *parent, double zoomIn)
    : Qt3DCore::QEntity(parent), zoom(zoomIn)
{
    transform = new Qt3DCore::QTransform();
    addComponent(transform);
}

CL_3DDebug::~CL_3DDebug()
{
    lines.clear();
}

void CL_3DDebug::pb_fn_SetLines(QStringList texts)
{
    // Refreshed at every motion step: reuse labels, rebuild only on shrink.
    if (lines.size() > texts.size())
        pb_fn_Clear();

    for (int i = 0; i < texts.size(); ++i) {
        if (i < lines.size()) {
            lines[i]->pb_fn_SetText(texts[i]);
            continue;
        }
        auto *line = new CL_3DText(this, QColor(24, 69, 140), static_cast<float>(zoom));
        line->pb_fn_SetPosition(QVector3D(1.0f, nextLineHeight, 1.0f));
        line->pb_fn_SetText(texts[i]);
        lines.append(line);
        nextLineHeight -= 1.25f * G_DisplayScale;
    }
}

void CL_3DDebug::pb_fn_Clear()
{
    for (CL_3DText *line : qAsConst(lines))
        line->deleteLater();
    lines.clear();
    nextLineHeight = 0.0f;
}

void CL_3DDebug::pb_fn_SetZoom(float zoomIn)
{
    zoom = static_cast<double>(zoomIn);
    for (CL_3DText *line : qAsConst(lines))
        line->pb_fn_SetZoom(zoomIn);
}
