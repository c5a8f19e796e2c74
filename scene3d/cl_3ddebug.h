#pragma once
#include <QList>
#include <QStringList>
#include <Qt3DCore/QEntity>

namespace Qt3DCore {
class QNode;
class QTransform;
} // namespace Qt3DCore
class CL_3DText;

// A text block: a column of labels, one per line, reused between updates.
class CL_3DDebug : public Qt3DCore::QEntity
{
    Q_OBJECT

public:
    CL_3DDebug(Qt3DCore::QNode *parent, double zoom);
    ~CL_3DDebug() override;

    void pb_fn_SetLines(QStringList texts);
    // Schedules every line for deletion; the next line starts at the top.
    void pb_fn_Clear();
    void pb_fn_SetZoom(float zoom);

public:
    QList<CL_3DText *> lines;
    Qt3DCore::QTransform *transform = nullptr;
    double zoom = 1.0;
    float nextLineHeight = 0.0f;
};
