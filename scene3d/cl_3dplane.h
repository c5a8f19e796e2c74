/*
 * Declares the textured rectangle; scale holds 1 over the zoom and is set only in the constructor.
 */
#pragma once
#include <QString>
#include <Qt3DCore/QEntity>

namespace Qt3DCore {
class QNode;
class QTransform;
} // namespace Qt3DCore

// A textured rectangle.
class CL_3DPlane : public Qt3DCore::QEntity
{
public:
    CL_3DPlane(Qt3DCore::QNode *parent, float width, float height, float zoom, QString texturePath);
    ~CL_3DPlane() override;

public:
    Qt3DCore::QTransform *transform = nullptr;
    float scale = 1.0f;
};
