/*
 * Builds a fixed stick figure of a six-leg machine from the kinematic parameter table. The
 * constructor reads the fixed and mobile joint fields and passes each value through the GUI
 * manager's mm conversion. It hands each set of six points to pv_fn_CreatePlatform, which draws a
 * closed ring of spheres and cylinders. The fixed ring is lifted by the height field and, for a
 * hexaglide, gets one rail per joint. Six body and rod pairs then come from
 * pv_fn_CreateActuatorPart, which needs sizeUnit and legLength set first; the constructor gives
 * these pairs no pose of their own.
 */
#include "scene3d/cl_wiredmodel.h"

#include "core/cl_kinematiccalcul.h"
#include "core/cl_kinematicfile.h"
#include "core/paramtable.h"
#include "gui/cl_guimanager.h"
#include "scene3d/cl_3dobject.h"

#include <QColor>
#include <QQuaternion>
#include <QStringList>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QCylinderMesh>
#include <Qt3DExtras/QDiffuseSpecularMaterial>
#include <Qt3DExtras/QPhongMaterial>
#include <Qt3DExtras/QSphereMesh>

namespace {

// The joint and rail-direction fields are read as 3 x 6 arrays through legVector, the rail lengths
// and the height as plain lists.
const int FIELD_FIXED_JOINTS = E_PARAM_ID_aCxA_FixedJointCoord;
const int FIELD_MOBILE_JOINTS = E_PARAM_ID_aCxA_MobileJointCoord;
const int FIELD_RAIL_DIRECTIONS = E_PARAM_ID_aCxA_Hexaglide_Vct;
const int FIELD_RAIL_LENGTHS = E_PARAM_ID_ad_Hexaglide_ArmLength;
const int FIELD_HEIGHT = E_PARAM_ID_dHeightInZeroPos;

// Reads the singleton's current parameter table on every call, so the figure reflects whatever set
// is loaded when the constructor runs.
QStringList fieldValues(int id)
{
    return getParamValues(CL_KinematicCalcul::pb_fn_GetInstance()->parameterFile.paramTable, id);
}

// A value the field does not hold (a missing field gives an empty list)
// reads as 0, so a short field draws a degenerate figure instead of crashing.
double valueAt(const QStringList &values, int index)
{
    if (index < 0 || index >= values.size())
        return 0.0;
    return values.at(index).toDouble();
}

double toMm(double metres)
{
    return CL_GuiManager::pb_fn_ConvertToSI(metres, QStringLiteral("mm"), false);
}

// Leg i of a 3 x 6 array stored row by row: (v[i], v[i+6], v[i+12]).
QVector3D legVector(const QStringList &values, int leg, bool inMm)
{
    double x = valueAt(values, leg);
    double y = valueAt(values, leg + 6);
    double z = valueAt(values, leg + 12);
    if (inMm) {
        x = toMm(x);
        y = toMm(y);
        z = toMm(z);
    }
    return QVector3D(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

// A black specular colour keeps the surfaces free of highlights, whatever the shininess.
Qt3DExtras::QDiffuseSpecularMaterial *newMaterial(const QColor &diffuse, const QColor &ambient)
{
    auto *material = new Qt3DExtras::QDiffuseSpecularMaterial();
    material->setDiffuse(QVariant::fromValue(diffuse));
    material->setAmbient(ambient);
    material->setSpecular(QVariant::fromValue(QColor(0, 0, 0)));
    material->setShininess(1000.0f);
    return material;
}

// QCylinderMesh lies along its local Y axis, centred on its origin; callers rotate and shift it
// from there.
Qt3DExtras::QCylinderMesh *newCylinder(float radius, float length)
{
    auto *mesh = new Qt3DExtras::QCylinderMesh();
    mesh->setRings(25);
    mesh->setSlices(20);
    mesh->setRadius(radius);
    mesh->setLength(length);
    return mesh;
}

} // namespace

CL_WiredModel::CL_WiredModel(Qt3DCore::QNode *parent, float modelScale, bool isHexaglide)
    : Qt3DCore::QEntity(parent)
{
    // All radii scale with sizeUnit, the inverse of modelScale: a modelScale of 2 gives sizeUnit
    // 0.05, edges 0.04, legs 0.05 and joints 0.07.
    sizeUnit = 0.1f / modelScale;
    edgeRadius = 0.8f * sizeUnit;
    legRadius = 1.0f * sizeUnit;
    jointRadius = 1.4f * sizeUnit;
    hexaglide = isHexaglide;

    // One rail material, parented to the model and shared by every rail stick of the fixed
    // platform.
    railMaterial = new Qt3DExtras::QPhongMaterial(this);
    railMaterial->setDiffuse(QColor(240, 195, 0));
    railMaterial->setAmbient(QColor(80, 65, 0));
    railMaterial->setSpecular(QColor(0, 0, 0));
    railMaterial->setShininess(1000.0f);

    const QStringList fixedValues = fieldValues(FIELD_FIXED_JOINTS);
    const QStringList mobileValues = fieldValues(FIELD_MOBILE_JOINTS);
    // Only the first entry of the height field is used.
    const double height = toMm(valueAt(fieldValues(FIELD_HEIGHT), 0));

    QList<QVector3D> fixedJoints;
    QList<QVector3D> mobileJoints;
    for (int i = 0; i < 6; ++i) {
        fixedJoints.append(legVector(fixedValues, i, true));
        mobileJoints.append(legVector(mobileValues, i, true));
    }

    // Every leg is drawn with leg 1's length.
    legLength = static_cast<double>((mobileJoints.at(0) - fixedJoints.at(0)).length());

    // The fixed ring is raised along Z by the height, while the mobile ring stays at the model's
    // origin.
    fixedPlatform = pv_fn_CreatePlatform(fixedJoints, true);
    fixedPlatform->transform->setTranslation(QVector3D(0.0f, 0.0f, static_cast<float>(height)));
    mobilePlatform = pv_fn_CreatePlatform(mobileJoints, false);

    // actuators[i] is the i-th pair created, body first, then rod.
    for (int i = 0; i < 6; ++i) {
        CL_3DObject *body = pv_fn_CreateActuatorPart(true);
        CL_3DObject *rod = pv_fn_CreateActuatorPart(false);
        actuators.append(qMakePair(body, rod));
    }
}

CL_WiredModel::~CL_WiredModel()
{
    actuators.clear();
}

// Joint i is linked to joint (i + 1) % n, so the last edge closes the ring back to the first
// joint; six joints give six spheres and six cylinders. The material is made once, parented to the
// part's mesh entity and added to every sphere and cylinder of the part.
CL_3DObject *CL_WiredModel::pv_fn_CreatePlatform(const QList<QVector3D> &joints, bool isFixed)
{
    const int n = joints.size();
    auto *part = new CL_3DObject(this);
    auto *material = newMaterial(QColor(24, 69, 140), QColor(0, 51, 153));
    material->setParent(part->meshEntity);
    part->opaqueMaterial = material;

    const bool withRails = isFixed && hexaglide;
    QStringList railDirections;
    QStringList railLengths;
    if (withRails) {
        railDirections = fieldValues(FIELD_RAIL_DIRECTIONS);
        railLengths = fieldValues(FIELD_RAIL_LENGTHS);
    }

    for (int i = 0; i < n; ++i) {
        const QVector3D joint = joints.at(i);
        const QVector3D edge = joints.at((i + 1) % n) - joint;

        auto *jointEntity = new Qt3DCore::QEntity(part->entity);
        auto *ball = new Qt3DExtras::QSphereMesh();
        ball->setRings(20);
        ball->setSlices(20);
        ball->setRadius(jointRadius);
        auto *jointTransform = new Qt3DCore::QTransform();
        jointTransform->setTranslation(joint);
        jointEntity->addComponent(ball);
        jointEntity->addComponent(jointTransform);
        jointEntity->addComponent(material);

        auto *edgeEntity = new Qt3DCore::QEntity(part->entity);
        auto *edgeTransform = new Qt3DCore::QTransform();
        // The cylinder is centred on the edge's midpoint and turned from Y onto the edge
        // direction, so its length spans joint to joint.
        edgeTransform->setTranslation(joint + edge / 2.0f);
        edgeTransform->setRotation(
            QQuaternion::rotationTo(QVector3D(0.0f, 1.0f, 0.0f), edge.normalized()));
        edgeEntity->addComponent(newCylinder(edgeRadius, edge.length()));
        edgeEntity->addComponent(edgeTransform);
        edgeEntity->addComponent(material);

        if (!withRails)
            continue;
        // Directions are used as read, without the mm conversion, while the arm length is
        // converted like the joints.
        const QVector3D direction = legVector(railDirections, i, false);
        const float armLength = static_cast<float>(toMm(valueAt(railLengths, i)));

        auto *railEntity = new Qt3DCore::QEntity(part->entity);
        auto *railTransform = new Qt3DCore::QTransform();
        railTransform->setTranslation(joint);
        // The rail frame sits at the joint with its X axis turned onto the rail direction; the
        // stick below is laid along that X.
        railTransform->setRotation(QQuaternion::rotationTo(QVector3D(1.0f, 0.0f, 0.0f), direction));
        railEntity->addComponent(railTransform);

        // The cylinder runs along Y; a quarter turn about Z lays it along X,
        // and half its length moves it to start at the joint.
        auto *railStick = new Qt3DCore::QEntity(railEntity);
        auto *stickTransform = new Qt3DCore::QTransform();
        stickTransform->setTranslation(QVector3D(armLength / 2.0f, 0.0f, 0.0f));
        stickTransform->setRotation(QQuaternion::fromEulerAngles(0.0f, 0.0f, 90.0f));
        railStick->addComponent(newCylinder(sizeUnit, armLength));
        railStick->addComponent(railMaterial);
        railStick->addComponent(stickTransform);
    }
    return part;
}

// For a hexaglide the body has radius 0.7 sizeUnit and the full leg length, and the rod has zero
// size. Otherwise the body has radius sizeUnit and 0.7 of the leg length, and the rod has radius
// 0.7 sizeUnit and 0.75 of the leg length. The body is shifted up Y by half its length and the rod
// down, so with a leg of 100 the body spans 0 to 70 and the rod 0 to -75 from the part's origin.
CL_3DObject *CL_WiredModel::pv_fn_CreateActuatorPart(bool isBody)
{
    auto *part = new CL_3DObject(this);
    auto *material = newMaterial(QColor(192, 203, 217), QColor(64, 67, 72));
    material->setParent(part->meshEntity);
    part->opaqueMaterial = material;

    const float leg = static_cast<float>(legLength);
    float radius = 0.0f;
    float length = 0.0f;
    if (isBody) {
        radius = hexaglide ? 0.7f * sizeUnit : sizeUnit;
        length = hexaglide ? leg : 0.7f * leg;
    } else {
        radius = hexaglide ? 0.0f : 0.7f * sizeUnit;
        length = hexaglide ? 0.0f : 0.75f * leg;
    }

    auto *stick = new Qt3DCore::QEntity(part->entity);
    auto *stickTransform = new Qt3DCore::QTransform();
    stickTransform->setTranslation(QVector3D(0.0f, (isBody ? 0.5f : -0.5f) * length, 0.0f));
    stick->addComponent(newCylinder(radius, length));
    stick->addComponent(material);
    stick->addComponent(stickTransform);
    return part;
}
