#pragma once
#include <QList>
#include <QPair>
#include <QVector3D>
#include <Qt3DCore/QEntity>

namespace Qt3DCore {
class QNode;
}
namespace Qt3DExtras {
class QPhongMaterial;
}
class CL_3DObject;

// Stick figure of the loaded model, built from its parameter set only. The
// first three members mean what CL_3DHexapode's do.
class CL_WiredModel : public Qt3DCore::QEntity
{
    Q_OBJECT

public:
    CL_WiredModel(Qt3DCore::QNode *parent, float modelScale, bool isHexaglide);
    ~CL_WiredModel() override;

private:
    CL_3DObject *pv_fn_CreatePlatform(const QList<QVector3D> &joints, bool isFixed);
    CL_3DObject *pv_fn_CreateActuatorPart(bool isBody);

public:
    CL_3DObject *mobilePlatform = nullptr;
    CL_3DObject *fixedPlatform = nullptr;
    QList<QPair<CL_3DObject *, CL_3DObject *>> actuators;
    Qt3DExtras::QPhongMaterial *railMaterial = nullptr;
    float sizeUnit = 0.1f;
    double legLength = 0.0;
    float edgeRadius = 0.08f;
    float legRadius = 0.1f;
    float jointRadius = 0.14f;
    bool hexaglide = false;
};
