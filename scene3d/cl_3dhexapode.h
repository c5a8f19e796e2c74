#pragma once
#include <QList>
#include <QPair>
#include <Qt3DCore/QEntity>

namespace Qt3DCore {
class QNode;
}
class CL_3DObject;

// The mesh-built machine: mobile platform, fixed platform and six
// (body, rod) pairs, legs 1 to 6 in list order. The parts are children of
// this entity; the members only refer to them.
class CL_3DHexapode : public Qt3DCore::QEntity
{
    Q_OBJECT

public:
    explicit CL_3DHexapode(Qt3DCore::QNode *parent);
    ~CL_3DHexapode() override;

    void pb_fn_Init(CL_3DObject *mobile, CL_3DObject *fixed,
                    QList<QPair<CL_3DObject *, CL_3DObject *>> actuatorList);

public:
    CL_3DObject *mobilePlatform = nullptr;
    CL_3DObject *fixedPlatform = nullptr;
    QList<QPair<CL_3DObject *, CL_3DObject *>> actuators;
};
