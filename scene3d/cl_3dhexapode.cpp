/*
 * Holds references to platform and actuator parts built elsewhere; pb_fn_Init only stores them as
 * given.
 */
#include "scene3d/cl_3dhexapode.h"

#include "scene3d/cl_3dobject.h"

CL_3DHexapode::CL_3DHexapode(Qt3DCore::QNode *parent) : Qt3DCore::QEntity(nullptr)
{
    setParent(parent);
}

CL_3DHexapode::~CL_3DHexapode()
{
    actuators.clear();
}

void CL_3DHexapode::pb_fn_Init(CL_3DObject *mobile, CL_3DObject *fixed,
                               QList<QPair<CL_3DObject *, CL_3DObject *>> actuatorList)
{
    mobilePlatform = mobile;
    fixedPlatform = fixed;
    actuators = actuatorList;
}
