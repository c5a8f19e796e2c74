#include "core/cl_kinematiccalcul.h"

#include "core/cl_math3d.h"
#include "core/projectrecord.h"
#include "gui/cl_guimanager.h"

#include <QQuaternion>
#include <Qt3DCore/QTransform>
#include <QtDebug>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The hot paths take their small helpers and Qt's inline matrix and vector
// operators in place: the same operations, without the calls.
#if defined(__GNUC__)
#define HEX_FLATTEN __attribute__((flatten))
#define HEX_NOINLINE __attribute__((noinline))
#else
#define HEX_FLATTEN
#define HEX_NOINLINE
#endif

constexpr float kGravity = 10.0f;
constexpr double kRadToDeg = 57.29577951308232;

// Value i of a field as a number; a value the set does not hold reads as 0.
double numberAt(const QStringList &values, int i)
{
    return i < values.size() ? values.at(i).toDouble() : 0.0;
}

double toMm(double v)
{
    return CL_GuiManager::pb_fn_ConvertToSI(v, QStringLiteral("mm"), false);
}

double toDeg(double v)
{
    return CL_GuiManager::pb_fn_ConvertToSI(v, QStringLiteral("deg"), false);
}

// QVector3D's out-of-line products, length and normalisation written inline:
// the same operations in the same order and precision (float, the length and
// normalisation in double), so the same bits without a call into the library.
inline QVector3D cross(const QVector3D &a, const QVector3D &b)
{
    return QVector3D(a.y() * b.z() - a.z() * b.y(), a.z() * b.x() - a.x() * b.z(),
                     a.x() * b.y() - a.y() * b.x());
}

inline float dot(const QVector3D &a, const QVector3D &b)
{
    return a.x() * b.x() + a.y() * b.y() + a.z() * b.z();
}

inline double squaredLength(const QVector3D &v)
{
    return double(v.x()) * double(v.x()) + double(v.y()) * double(v.y()) +
           double(v.z()) * double(v.z());
}

inline float length(const QVector3D &v)
{
    return static_cast<float>(std::sqrt(squaredLength(v)));
}

inline QVector3D unit(const QVector3D &v)
{
    const double len = squaredLength(v);
    if (qFuzzyIsNull(len - 1.0f))
        return v;
    if (qFuzzyIsNull(len))
        return QVector3D();
    const double root = std::sqrt(len);
    return QVector3D(static_cast<float>(double(v.x()) / root),
                     static_cast<float>(double(v.y()) / root),
                     static_cast<float>(double(v.z()) / root));
}

// Angle between two directions in degrees, [0, 180].
inline double jointAngle(const QVector3D &x, const QVector3D &y)
{
    return std::atan2(static_cast<double>(length(cross(x, y))), static_cast<double>(dot(x, y))) *
           kRadToDeg;
}

// Twist of a screw actuator as a length: the signed angle about the leg u
// from the base joint axis to the platform joint axis a, times the lead.
inline double screwTorsion(const QVector3D &fixedAxis, const QVector3D &a, const QVector3D &u,
                           double lead)
{
    const QVector3D c1 = cross(fixedAxis, u);
    const QVector3D c2 = cross(a, u);
    const QVector3D c3 = cross(c2, c1);
    const float d = dot(c2, c1);
    const double s = (dot(c3, u) < 0.0f) ? 1.0 : -1.0;
    return std::atan2(s * static_cast<double>(length(c3)), static_cast<double>(d)) * kRadToDeg *
           lead / 360.0;
}

// True when a transform component takes the matrix for a pure rotation and
// translation: then its decomposition is QQuaternion::fromRotationMatrix of
// the 3x3 part and the last column, with nothing else in between. The
// component allows 1e-5 on the determinant and the squared column norms (in
// float); this asks for half of it (in double), so no rounding difference can
// put a matrix on the other side. Any other matrix goes to the component.
bool isPlainRigidMotion(const QMatrix4x4 &m)
{
    if (!(m(3, 0) == 0.0f && m(3, 1) == 0.0f && m(3, 2) == 0.0f && m(3, 3) == 1.0f))
        return false;
    double a[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a[r][c] = m(r, c);
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    constexpr double margin = 0.5e-5;
    if (!(std::fabs(det - 1.0) <= margin))
        return false;
    for (int c = 0; c < 3; ++c) {
        const double n = a[0][c] * a[0][c] + a[1][c] * a[1][c] + a[2][c] * a[2][c];
        if (!(std::fabs(n - 1.0) <= margin))
            return false;
    }
    return true;
}

// Tests the travel search knows to pass without their arc tangent. The search
// needs only whether a test fails, so where the value provably lies inside
// the range (with a margin a million times any rounding of the arithmetic or
// of atan2) the arc tangent is not taken; near a limit it is, and the test
// is the full check's own. The result is the same "valid or not".
//
// A joint angle is atan2(y, x) * kRadToDeg with y = |a x b| >= 0, so it lies
// in [0, 180]: a lower limit <= 0 always holds, and for x > 0 the upper one
// holds when y / x is below tan(upper limit), less the margin. Returns that
// tangent; 0 when the certificate never applies, infinity when the range
// holds every angle.
double angleCertificate(double low, double high)
{
    if (!(low <= 0.0))
        return 0.0;
    if (high >= 180.001)
        return std::numeric_limits<double>::infinity();
    const double theta = high / kRadToDeg * (1.0 - 1e-9);
    return (theta > 0.0 && theta < 1.5) ? std::tan(theta) : 0.0;
}

inline bool angleSurelyInRange(double tangent, double y, double x)
{
    return x > 0.0 && y < x * tangent;
}

// A screw torsion is atan2(...) * kRadToDeg * lead / 360 with the arc
// tangent in [-pi, pi]: never more than half the lead.
double torsionBound(double lead)
{
    return std::fabs(lead) * 0.5 * (1.0 + 1e-9);
}

// Leg length |L| - torsion + reference, surely inside [low, high].
inline bool lengthSurelyInRange(double jointDistance, double reference, double bound, double low,
                                double high)
{
    const double middle = jointDistance + reference;
    const double slack =
        bound + 1e-9 * (std::fabs(jointDistance) + std::fabs(reference) + bound + 1.0);
    return middle - slack >= low && middle + slack <= high;
}

} // namespace

CL_KinematicCalcul *CL_KinematicCalcul::pb_fn_GetInstance()
{
    static CL_KinematicCalcul *instance = new CL_KinematicCalcul();
    return instance;
}

CL_KinematicCalcul::CL_KinematicCalcul() : QObject(nullptr) {}

CL_KinematicCalcul::~CL_KinematicCalcul() = default;

// ---------------------------------------------------------------- frames

ST_KINEMATIC_POSE CL_KinematicCalcul::pb_fn_MatrixToPose(const QMatrix4x4 &matrix)
{
    // Decomposed by a transform component, as the scene does. One component
    // is kept for the whole run; a fresh one ignores a matrix equal to the
    // identity and one that is kept ignores a matrix equal to its last one,
    // so both cases are brought back to what a fresh component gives.
    // The frame products of the engine are rigid motions: for them the
    // component's arithmetic is done here directly, without the object and
    // its notifications (isPlainRigidMotion says when that is exact).
    static Qt3DCore::QTransform *transform = new Qt3DCore::QTransform();
    QVector3D t;
    QQuaternion q;
    if (matrix == QMatrix4x4()) {
        // a fresh component ignores it: no translation, no rotation
    } else if (isPlainRigidMotion(matrix)) {
        q = QQuaternion::fromRotationMatrix(matrix.toGenericMatrix<3, 3>());
        t = QVector3D(matrix(0, 3), matrix(1, 3), matrix(2, 3));
    } else {
        const QMatrix4x4 last = transform->matrix();
        if (matrix == last &&
            std::memcmp(matrix.constData(), last.constData(), 16 * sizeof(float)) != 0) {
            delete transform; // equal but for the sign of a zero
            transform = new Qt3DCore::QTransform();
        }
        transform->setMatrix(matrix);
        t = transform->translation();
        q = transform->rotation();
    }
    const QVector3D r = CL_Math3D::pb_fn_RotationMatrixToEuler(q.toRotationMatrix());
    const QVector3D deg = CL_Math3D::pb_fn_RadToDeg(r.x(), r.y(), r.z());
    ST_KINEMATIC_POSE pose;
    const float six[6] = {t.x(), t.y(), t.z(), deg.x(), deg.y(), deg.z()};
    for (int k = 0; k < 6; ++k) {
        pose.value[k] = six[k];
        pose.value[k + 6] = six[k];
    }
    return pose;
}

namespace {
QMatrix4x4 poseMatrix(float Tx, float Ty, float Tz, float Rx, float Ry, float Rz)
{
    const QVector3D r = CL_Math3D::pb_fn_DegToRad(Rx, Ry, Rz);
    return CL_Math3D::pb_fn_PoseToMatrix(Tx, Ty, Tz, r.x(), r.y(), r.z());
}
} // namespace

ST_KINEMATIC_POSE CL_KinematicCalcul::pv_fn_UserPoseToMachinePose(float Tx, float Ty, float Tz,
                                                                  float Rx, float Ry,
                                                                  float Rz) const
{
    const QMatrix4x4 C = poseMatrix(Tx, Ty, Tz, Rx, Ry, Rz);
    return pb_fn_MatrixToPose(userFrameMatrix * C * objectFrameMatrix.inverted());
}

ST_KINEMATIC_POSE CL_KinematicCalcul::pb_fn_MachinePoseToCommandPose(float Tx, float Ty, float Tz,
                                                                     float Rx, float Ry,
                                                                     float Rz) const
{
    const QMatrix4x4 M = poseMatrix(Tx, Ty, Tz, Rx, Ry, Rz);
    return pb_fn_MatrixToPose(userFrameMatrix.inverted() * M * objectFrameMatrix);
}

ST_KINEMATIC_POSE CL_KinematicCalcul::pb_fn_ConvertPoseBetweenCS(const float c[6], const float u[6],
                                                                 const float o[6]) const
{
    const QMatrix4x4 C = poseMatrix(c[0], c[1], c[2], c[3], c[4], c[5]);
    const QMatrix4x4 newUser = poseMatrix(u[0], u[1], u[2], u[3], u[4], u[5]);
    const QMatrix4x4 newObject = poseMatrix(o[0], o[1], o[2], o[3], o[4], o[5]);
    const QMatrix4x4 M = userFrameMatrix * C * objectFrameMatrix.inverted();
    return pb_fn_MatrixToPose(newUser.inverted() * M * newObject);
}

void CL_KinematicCalcul::pb_fn_UpdateLimitsInUserCS()
{
    const ST_KINEMATIC_POSE zero = pb_fn_MachinePoseToCommandPose(0, 0, 0, 0, 0, 0);
    for (int k = 0; k < 6; ++k)
        zeroCommandPose[k] = zero[k];

    const ST_MODEL_VALUES &model = pv_fn_ModelValues();
    for (int pass = 0; pass < 2; ++pass) {
        const double *limit = (pass == 0) ? model.workspaceSup : model.workspaceInf;
        double *travel = (pass == 0) ? travelMax : travelMin;
        ST_KINEMATIC_POSE command[6];
        for (int k = 0; k < 6; ++k) {
            float machine[6] = {0, 0, 0, 0, 0, 0};
            machine[k] = static_cast<float>(limit[k]);
            command[k] = pb_fn_MachinePoseToCommandPose(machine[0], machine[1], machine[2],
                                                        machine[3], machine[4], machine[5]);
        }
        for (int j = 0; j < 6; ++j) {
            double extreme = 0.0;
            for (int k = 0; k < 6; ++k) {
                const double v = command[k][j];
                extreme = (pass == 0) ? std::max(extreme, v) : std::min(extreme, v);
            }
            travel[j] = extreme;
        }
    }
}

// ---------------------------------------------------------------- set-up

void setUserCoordinateSystem(float Tx, float Ty, float Tz, float Rx, float Ry, float Rz)
{
    const float v[6] = {Tx, Ty, Tz, Rx, Ry, Rz};
    for (int k = 0; k < 6; ++k)
        G_Project.CS_User[k] = v[k];
    for (int k = 0; k < 3; ++k)
        G_Project.CS_PivotPoint[k] = v[k];
    CL_KinematicCalcul::pb_fn_GetInstance()->userFrameMatrix = poseMatrix(Tx, Ty, Tz, Rx, Ry, Rz);
}

void setObjectCoordinateSystem(float Tx, float Ty, float Tz, float Rx, float Ry, float Rz)
{
    const float v[6] = {Tx, Ty, Tz, Rx, Ry, Rz};
    for (int k = 0; k < 6; ++k)
        G_Project.CS_Object[k] = v[k];
    CL_KinematicCalcul::pb_fn_GetInstance()->objectFrameMatrix = poseMatrix(Tx, Ty, Tz, Rx, Ry, Rz);
}

void setPayloadCentreOfGravity(float x, float y, float z)
{
    G_Project.Payload_CoG = {{x, y, z}};
    CL_KinematicCalcul::pb_fn_GetInstance()->payloadCoG = QVector3D(x, y, z);
}

void setPayloadMass(double mass)
{
    G_Project.Payload_Mass = mass;
    CL_KinematicCalcul::pb_fn_GetInstance()->payloadMass = mass;
}

void setMountingGravityVector(float x, float y, float z)
{
    G_Project.Mounting_GravityVct = {{x, y, z}};
    // A short vector keeps its direction; only a zero or non-finite one
    // points down, so that a load always acts.
    CL_KinematicCalcul::pb_fn_GetInstance()->gravityDirection =
        CL_Math3D::pb_fn_GravityDirection(x, y, z);
}

// ---------------------------------------------------------------- model values

const CL_KinematicCalcul::ST_MODEL_VALUES &CL_KinematicCalcul::pv_fn_ModelValues()
{
    const ST_PARAM_TABLE &table = parameterFile.paramTable;
    if (!modelValues.valid || !modelValues.table.defs.isSharedWith(table.defs) ||
        !modelValues.table.ids.isSharedWith(table.ids))
        pv_fn_ReadModelValues();
    return modelValues;
}

// Out of line, so that the check above stays a few instructions wherever it
// is taken in place.
HEX_NOINLINE void CL_KinematicCalcul::pv_fn_ReadModelValues()
{
    const ST_PARAM_TABLE &table = parameterFile.paramTable;
    ST_MODEL_VALUES m;
    m.table = table;
    m.valid = true;
    auto values = [&table](int id) { return getParamValues(table, id); };

    m.screwing = values(E_PARAM_ID_iActuatorScrewing).value(0).toInt() == 1;
    const QString name = values(E_PARAM_ID_sCAD_ModelName).value(0);
    m.positiveLegSign =
        name.contains(QLatin1String("GOLVA")) || name.contains(QLatin1String("TRAVINE"));
    m.platformMass = numberAt(values(E_PARAM_ID_dMobilePlatformMass), 0);
    const QStringList cog = values(E_PARAM_ID_adMobilePlatformCoG);
    m.platformCoG = QVector3D(static_cast<float>(toMm(numberAt(cog, 0))),
                              static_cast<float>(toMm(numberAt(cog, 1))),
                              static_cast<float>(toMm(numberAt(cog, 2))));
    const QStringList lead = values(E_PARAM_ID_adActuator_Ratio),
                      inertia = values(E_PARAM_ID_adActuator_InertiaOutput);
    m.payloadMax = numberAt(values(E_PARAM_ID_dPayload_Max), 0);
    const QStringList inf = values(E_PARAM_ID_aMvt_Limit_mTp_Inf),
                      sup = values(E_PARAM_ID_aMvt_Limit_mTp_Sup),
                      offset = values(E_PARAM_ID_aMvt_OffsetToSoftLimit);
    for (int k = 0; k < 6; ++k) {
        double (*convert)(double) = (k < 3) ? toMm : toDeg;
        m.workspaceInf[k] = convert(numberAt(inf, k));
        m.workspaceSup[k] = convert(numberAt(sup, k));
        const double off = convert(numberAt(offset, k));
        m.workspaceLow[k] = m.workspaceInf[k] - off;
        m.workspaceHigh[k] = off + m.workspaceSup[k];
    }
    const QStringList aMin = values(E_PARAM_ID_adActuator_Min),
                      aMax = values(E_PARAM_ID_adActuator_Max),
                      aDelta = values(E_PARAM_ID_adActuator_DeltaLimit);
    const QStringList fMin = values(E_PARAM_ID_adActuator_TorqueForce_Static_Min),
                      fMax = values(E_PARAM_ID_adActuator_TorqueForce_Static_Max);
    const QStringList jFixMin = values(E_PARAM_ID_adJoint_FixedAngle1_Min),
                      jFixMax = values(E_PARAM_ID_adJoint_FixedAngle1_Max);
    const QStringList jMobMin = values(E_PARAM_ID_adJoint_MobileAngle1_Min),
                      jMobMax = values(E_PARAM_ID_adJoint_MobileAngle1_Max),
                      jDelta = values(E_PARAM_ID_adJoint_DeltaUJ);
    for (int i = 0; i < 6; ++i) {
        m.lead[i] = toMm(numberAt(lead, i));
        m.actuatorMass[i] = numberAt(inertia, i);
        const double delta = toMm(numberAt(aDelta, i));
        m.lengthLow[i] = toMm(numberAt(aMin, i)) - delta;
        m.lengthHigh[i] = delta + toMm(numberAt(aMax, i));
        m.forceMin[i] = numberAt(fMin, i);
        m.forceMax[i] = numberAt(fMax, i);
        const double deltaUJ = toDeg(numberAt(jDelta, i));
        m.fixedLow[i] = toDeg(numberAt(jFixMin, i)) - deltaUJ;
        m.fixedHigh[i] = toDeg(numberAt(jFixMax, i)) + deltaUJ;
        m.mobileLow[i] = toDeg(numberAt(jMobMin, i)) - deltaUJ;
        m.mobileHigh[i] = toDeg(numberAt(jMobMax, i)) + deltaUJ;
        m.torsionBound[i] = torsionBound(m.lead[i]);
        m.fixedTan[i] = angleCertificate(m.fixedLow[i], m.fixedHigh[i]);
        m.mobileTan[i] = angleCertificate(m.mobileLow[i], m.mobileHigh[i]);
    }
    modelValues = m;
}

// ---------------------------------------------------------------- inverse kinematics

namespace {

// Load wrench: the support the legs must give, -10 m g, about the platform
// origin; forces in N, moments in N.mm.
struct ST_LOAD
{
    QVector3D origin; // platform origin in the machine frame
    QVector3D g;      // unit gravity
    double wrench[6] = {0, 0, 0, 0, 0, 0};
};

ST_LOAD loadOf(const QMatrix4x4 &M, const QVector3D &gravity, const QVector3D &payloadCoG,
               double payloadMass, const QVector3D &platformCoG, double platformMass)
{
    ST_LOAD load;
    load.origin = M * QVector3D(0.0f, 0.0f, 0.0f);
    const QVector3D p1 = M * payloadCoG;
    const QVector3D p2 = M * platformCoG;
    load.g = unit(gravity);
    const QVector3D w1 = static_cast<float>(-kGravity * payloadMass) * load.g;
    const QVector3D w2 = static_cast<float>(-kGravity * platformMass) * load.g;
    const QVector3D force = w1 + w2;
    const QVector3D torque = cross(p1 - load.origin, w1) + cross(p2 - load.origin, w2);
    load.wrench[0] = force.x();
    load.wrench[1] = force.y();
    load.wrench[2] = force.z();
    load.wrench[3] = torque.x();
    load.wrench[4] = torque.y();
    load.wrench[5] = torque.z();
    return load;
}

// Leg forces f = J^-1 w plus each actuator's own weight along its leg.
void legForcesOf(const double jacobian[6][6], double inverse[6][6], const double wrench[6],
                 const double axialWeight[6], double forces[6])
{
    if (!CL_Math3D::pb_fn_Inverse6x6(&jacobian[0][0], &inverse[0][0])) {
        qDebug("Singular matrix, can't find its inverse");
        // No inverse, no forces: never the figures of an earlier pose.
        for (int i = 0; i < 6; ++i)
            forces[i] = 0.0;
        return;
    }
    for (int i = 0; i < 6; ++i) {
        double sum = 0.0;
        for (int k = 0; k < 6; ++k)
            sum += inverse[i][k] * wrench[k];
        forces[i] = sum + axialWeight[i];
    }
}

} // namespace

const QMatrix4x4 &CL_KinematicCalcul::pv_fn_ObjectFrameInverse()
{
    // inverted() reads the whole object, values and type flags, so the kept
    // inverse is redone whenever a byte of it changes (the member may be
    // written directly).
    static_assert(sizeof(QMatrix4x4) == 17 * sizeof(float), "QMatrix4x4 holds no padding");
    if (!objectFrameInverseValid ||
        std::memcmp(static_cast<const void *>(&objectFrameSeen),
                    static_cast<const void *>(&objectFrameMatrix), sizeof(QMatrix4x4)) != 0) {
        objectFrameSeen = objectFrameMatrix;
        objectFrameInverse = objectFrameMatrix.inverted();
        objectFrameInverseValid = true;
    }
    return objectFrameInverse;
}

HEX_FLATTEN ST_KINEMATIC_RESULT &
CL_KinematicCalcul::pb_fn_ComputeInverseKinematics(ST_KINEMATIC_RESULT &result, float Tx, float Ty,
                                                   float Tz, float Rx, float Ry, float Rz,
                                                   bool computeLoads, bool isMachinePose)
{
    // The poses, matrices, joint points and leg vectors are all written
    // below before anything reads them, so they are not cleared first.
    for (int k = 0; k < 6; ++k)
        result.legOk[k] = true;
    result.status = 0;
    result.platformOk = true;

    const ST_MODEL_VALUES &model = pv_fn_ModelValues();

    const float input[6] = {Tx, Ty, Tz, Rx, Ry, Rz};
    for (int k = 0; k < 6; ++k)
        result.commandPose[k] = input[k];
    result.commandMatrix = poseMatrix(Tx, Ty, Tz, Rx, Ry, Rz);

    if (isMachinePose) {
        result.machineMatrix = result.commandMatrix;
        for (int k = 0; k < 6; ++k)
            result.machinePose[k] = result.commandPose[k];
    } else {
        const ST_KINEMATIC_POSE machine =
            pb_fn_MatrixToPose(userFrameMatrix * result.commandMatrix * pv_fn_ObjectFrameInverse());
        for (int k = 0; k < 6; ++k)
            result.machinePose[k] = machine[k];
        const float *mp = result.machinePose;
        result.machineMatrix = poseMatrix(mp[0], mp[1], mp[2], mp[3], mp[4], mp[5]);
    }
    const QMatrix4x4 &M = result.machineMatrix;

    ST_LOAD load;
    if (computeLoads)
        load = loadOf(M, gravityDirection, payloadCoG, payloadMass, model.platformCoG,
                      model.platformMass);

    const float sigma = model.positiveLegSign ? 1.0f : -1.0f;
    double axialWeight[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        const QVector3D p = M * mobileJointPoints[i];
        result.mobileJointsInMachine[i] = p;
        const QVector3D L = p - fixedJointPoints[i];
        result.legVectors[i] = L;
        const QVector3D u = unit(L);

        if (model.screwing) {
            const QVector3D a = M.mapVector(mobileJointVectors[i]);
            result.legTorsions[i] = screwTorsion(fixedJointVectors[i], a, u, model.lead[i]);
        } else {
            result.legTorsions[i] = 0.0;
            referenceTorsions[i] = 0.0;
        }
        if (isMachinePose)
            referenceTorsions[i] = result.legTorsions[i];
        result.legLengths[i] =
            static_cast<double>(length(L)) - result.legTorsions[i] + referenceTorsions[i];

        if (computeLoads) {
            const QVector3D b = M.mapVector(mobileOrgAngleVectors[i]);
            result.fixedJointAngles[i] = jointAngle(u, fixedOrgAngleVectors[i]);
            // Platform angle against sigma u: for most models the leg seen
            // from the platform joint.
            result.mobileJointAngles[i] = jointAngle(sigma * u, b);
            const QVector3D moment = cross(u, load.origin - p);
            result.jacobian[0][i] = u.x();
            result.jacobian[1][i] = u.y();
            result.jacobian[2][i] = u.z();
            result.jacobian[3][i] = moment.x();
            result.jacobian[4][i] = moment.y();
            result.jacobian[5][i] = moment.z();
            // Compression positive, as f = J^-1 w: the moving mass loads its leg.
            const QVector3D w3 = static_cast<float>(-kGravity * model.actuatorMass[i]) * load.g;
            axialWeight[i] = dot(u, w3);
        }
    }

    if (computeLoads)
        legForcesOf(result.jacobian, result.jacobianInverse, load.wrench, axialWeight,
                    result.legForces);
    return result;
}

// ---------------------------------------------------------------- limit checks

ST_KINEMATIC_RESULT &CL_KinematicCalcul::pb_fn_ComputeAndCheckPose(ST_KINEMATIC_RESULT &result,
                                                                   float Tx, float Ty, float Tz,
                                                                   float Rx, float Ry, float Rz)
{
    pb_fn_ComputeInverseKinematics(result, Tx, Ty, Tz, Rx, Ry, Rz, true, false);
    const ST_MODEL_VALUES &model = pv_fn_ModelValues();
    result.status = 0;

    for (int k = 0; k < 3; ++k) {
        const double t = result.machinePose[k];
        const double r = result.machinePose[k + 3];
        if (model.workspaceLow[k] > t || t > model.workspaceHigh[k] ||
            model.workspaceLow[k + 3] > r || r > model.workspaceHigh[k + 3]) {
            result.status |= E_KINEMATIC_FACTORY_WORKSPACE;
            result.platformOk = false;
        }
    }

    for (int i = 0; i < 6; ++i) {
        result.legOk[i] = true;
        const double length = result.legLengths[i];
        if (model.lengthLow[i] > length || length > model.lengthHigh[i]) {
            result.status |= E_KINEMATIC_ACTUATOR_LIMITS;
            result.legOk[i] = false;
        }
        const double force = result.legForces[i];
        if (model.forceMin[i] > force || force > model.forceMax[i]) {
            result.status |= E_KINEMATIC_ACTUATOR_FORCE;
            result.legOk[i] = false;
        }
        const double fixedAngle = result.fixedJointAngles[i];
        if (model.fixedLow[i] > fixedAngle || fixedAngle > model.fixedHigh[i]) {
            result.status |= E_KINEMATIC_JOINT_LIMITS;
            result.legOk[i] = false;
        }
        const double mobileAngle = result.mobileJointAngles[i];
        if (model.mobileLow[i] > mobileAngle || mobileAngle > model.mobileHigh[i]) {
            result.status |= E_KINEMATIC_JOINT_LIMITS;
            result.legOk[i] = false;
        }
    }

    if (payloadMass > model.payloadMax) {
        result.status |= E_KINEMATIC_PAYLOAD;
        result.platformOk = false;
    }

    // Past single precision the numbers turn infinite or NaN, and no
    // comparison above fails for NaN: such a pose is outside the workspace.
    for (int k = 0; k < 6; ++k) {
        if (!std::isfinite(result.commandPose[k]) || !std::isfinite(result.machinePose[k])) {
            result.status |= E_KINEMATIC_FACTORY_WORKSPACE;
            result.platformOk = false;
        }
    }
    for (int i = 0; i < 6; ++i) {
        if (!std::isfinite(result.legLengths[i]) || !std::isfinite(result.legForces[i]) ||
            !std::isfinite(result.fixedJointAngles[i]) ||
            !std::isfinite(result.mobileJointAngles[i])) {
            result.status |= E_KINEMATIC_FACTORY_WORKSPACE;
            result.legOk[i] = false;
            result.platformOk = false;
        }
    }

    for (int k = 0; k < 6; ++k) {
        result.summary[k] = result.commandPose[k];
        result.summary[6 + k] = result.machinePose[k];
        result.summary[12 + k] = result.legLengths[k];
        result.summary[18 + k] = result.fixedJointAngles[k];
        result.summary[24 + k] = result.mobileJointAngles[k];
        result.summary[30 + k] = result.legForces[k];
    }
    result.summary[36] = result.status;
    return result;
}

// ---------------------------------------------------------------- travel search

// poseMatrix of a pose with the rotation kept for the last angles (bit for
// bit: pb_fn_PoseToMatrix is this same rotation placed next to T). With a
// new machine rotation the platform's joint vectors are turned again.
QMatrix4x4 CL_KinematicCalcul::pv_fn_SearchPoseMatrix(const float pose[6], bool isMachinePose)
{
    ST_SEARCH_MEMO &memo = searchMemo;
    bool &kept = isMachinePose ? memo.machine : memo.command;
    float *angles = isMachinePose ? memo.machineAngles : memo.commandAngles;
    QMatrix3x3 &rotation = isMachinePose ? memo.machineRotation : memo.commandRotation;
    const bool fresh = !kept || std::memcmp(angles, pose + 3, 3 * sizeof(float)) != 0;
    if (fresh) {
        const QVector3D r = CL_Math3D::pb_fn_DegToRad(pose[3], pose[4], pose[5]);
        rotation = CL_Math3D::pb_fn_EulerToRotationMatrix(r.x(), r.y(), r.z());
        std::memcpy(angles, pose + 3, 3 * sizeof(float));
        kept = true;
    }
    const QMatrix4x4 M = CL_Math3D::pb_fn_RotationTranslationToMatrix(
        QVector3D(pose[0], pose[1], pose[2]), rotation);
    if (isMachinePose && fresh)
        for (int i = 0; i < 6; ++i) {
            memo.mobileJointVectors[i] = M.mapVector(mobileJointVectors[i]);
            memo.mobileOrgAngleVectors[i] = M.mapVector(mobileOrgAngleVectors[i]);
        }
    return M;
}

// The first six values of pb_fn_MatrixToPose, with the angles kept for the
// last rotation block: a rigid motion's angles are a function of that block
// alone, and a block seen before was taken as a rigid motion.
void CL_KinematicCalcul::pv_fn_SearchMachinePose(const QMatrix4x4 &product, float machinePose[6])
{
    ST_SEARCH_MEMO &memo = searchMemo;
    float block[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            block[3 * r + c] = product(r, c);
    const bool identity = product == QMatrix4x4();
    if (!identity && memo.euler && std::memcmp(block, memo.eulerBlock, sizeof block) == 0 &&
        product(3, 0) == 0.0f && product(3, 1) == 0.0f && product(3, 2) == 0.0f &&
        product(3, 3) == 1.0f) {
        for (int k = 0; k < 3; ++k) {
            machinePose[k] = product(k, 3);
            machinePose[k + 3] = memo.eulerDegrees[k];
        }
        return;
    }
    const ST_KINEMATIC_POSE pose = pb_fn_MatrixToPose(product);
    for (int k = 0; k < 6; ++k)
        machinePose[k] = pose[k];
    if (!identity && isPlainRigidMotion(product)) {
        std::memcpy(memo.eulerBlock, block, sizeof block);
        for (int k = 0; k < 3; ++k)
            memo.eulerDegrees[k] = pose[k + 3];
        memo.euler = true;
    }
}

// The search's check answers only "valid or not". It runs the same tests on
// the same numbers as pb_fn_ComputeAndCheckPose, computed by the same
// operations, but the cheapest first and only until one fails; the leg
// forces, and the 6x6 inverse they need, only once every other test holds.
// Valid here is therefore exactly status 0 there. Nothing of the full
// record is kept: a search's record is never shown.
HEX_FLATTEN bool CL_KinematicCalcul::pv_fn_IsPoseValid(int axis, double value, const float pose[6])
{
    const ST_MODEL_VALUES &model = pv_fn_ModelValues();
    if (payloadMass > model.payloadMax)
        return false;
    float c[6];
    for (int k = 0; k < 6; ++k)
        c[k] = pose[k];
    c[axis] = static_cast<float>(value);
    for (int k = 0; k < 6; ++k)
        if (!std::isfinite(c[k]))
            return false;
    // The one thing a full run leaves behind: without screw actuators it
    // clears the reference torsions.
    if (!model.screwing)
        for (int i = 0; i < 6; ++i)
            referenceTorsions[i] = 0.0;

    const QMatrix4x4 C = pv_fn_SearchPoseMatrix(c, false);
    float machine[6];
    pv_fn_SearchMachinePose(userFrameMatrix * C * pv_fn_ObjectFrameInverse(), machine);
    for (int k = 0; k < 6; ++k) {
        const double v = machine[k];
        if (!std::isfinite(v) || model.workspaceLow[k] > v || v > model.workspaceHigh[k])
            return false;
    }
    const QMatrix4x4 M = pv_fn_SearchPoseMatrix(machine, true);
    const QVector3D *turnedJointVectors = searchMemo.mobileJointVectors;
    const QVector3D *turnedOrgAngleVectors = searchMemo.mobileOrgAngleVectors;

    QVector3D points[6], units[6];
    for (int i = 0; i < 6; ++i) {
        const QVector3D p = M * mobileJointPoints[i];
        const QVector3D L = p - fixedJointPoints[i];
        const QVector3D u = unit(L);
        points[i] = p;
        units[i] = u;
        const double jointDistance = static_cast<double>(length(L));
        if (model.screwing &&
            lengthSurelyInRange(jointDistance, referenceTorsions[i], model.torsionBound[i],
                                model.lengthLow[i], model.lengthHigh[i]))
            continue;
        double torsion = 0.0;
        if (model.screwing)
            torsion = screwTorsion(fixedJointVectors[i], turnedJointVectors[i], u, model.lead[i]);
        const double legLength = jointDistance - torsion + referenceTorsions[i];
        if (!std::isfinite(legLength) || model.lengthLow[i] > legLength ||
            legLength > model.lengthHigh[i])
            return false;
    }

    const float sigma = model.positiveLegSign ? 1.0f : -1.0f;
    for (int i = 0; i < 6; ++i) {
        const QVector3D &u = units[i];
        const QVector3D &f = fixedOrgAngleVectors[i];
        if (!angleSurelyInRange(model.fixedTan[i], static_cast<double>(length(cross(u, f))),
                                static_cast<double>(dot(u, f)))) {
            const double fixedAngle = jointAngle(u, f);
            if (!std::isfinite(fixedAngle) || model.fixedLow[i] > fixedAngle ||
                fixedAngle > model.fixedHigh[i])
                return false;
        }
        const QVector3D su = sigma * u;
        const QVector3D &b = turnedOrgAngleVectors[i];
        if (!angleSurelyInRange(model.mobileTan[i], static_cast<double>(length(cross(su, b))),
                                static_cast<double>(dot(su, b)))) {
            const double mobileAngle = jointAngle(su, b);
            if (!std::isfinite(mobileAngle) || model.mobileLow[i] > mobileAngle ||
                mobileAngle > model.mobileHigh[i])
                return false;
        }
    }

    const ST_LOAD load =
        loadOf(M, gravityDirection, payloadCoG, payloadMass, model.platformCoG, model.platformMass);
    double jacobian[6][6], inverse[6][6], axialWeight[6], forces[6];
    for (int i = 0; i < 6; ++i) {
        const QVector3D &u = units[i];
        const QVector3D moment = cross(u, load.origin - points[i]);
        jacobian[0][i] = u.x();
        jacobian[1][i] = u.y();
        jacobian[2][i] = u.z();
        jacobian[3][i] = moment.x();
        jacobian[4][i] = moment.y();
        jacobian[5][i] = moment.z();
        const QVector3D w3 = static_cast<float>(-kGravity * model.actuatorMass[i]) * load.g;
        axialWeight[i] = dot(u, w3);
    }
    legForcesOf(jacobian, inverse, load.wrench, axialWeight, forces);
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(forces[i]) || model.forceMin[i] > forces[i] ||
            forces[i] > model.forceMax[i])
            return false;
    return true;
}

double CL_KinematicCalcul::pb_fn_FindAxisTravelLimit(int axis, bool searchMaximum, float Tx,
                                                     float Ty, float Tz, float Rx, float Ry,
                                                     float Rz)
{
    if (axis < 0 || axis > 5)
        return 0.0;
    const float pose[6] = {Tx, Ty, Tz, Rx, Ry, Rz};
    searchMemo = ST_SEARCH_MEMO(); // nothing carried over from another search
    const double A = travelMin[axis];
    const double B = travelMax[axis];
    const double Z = zeroCommandPose[axis];
    const double tolerance = (axis < 3) ? 0.01 : 0.001;
    const double step = std::fabs(B - A) / 100.0;

    // A payload above the model's maximum fails every check, so no value is
    // ever valid and the search ends on Z whatever it walks through.
    if (payloadMass > pv_fn_ModelValues().payloadMax)
        return Z;

    // Successive walk values may round to the same float; their check is
    // then the one just made.
    float lastChecked = 0.0f;
    bool lastValid = false;
    bool haveLast = false;
    auto check = [&](double v) {
        const float f = static_cast<float>(v);
        if (haveLast && std::memcmp(&f, &lastChecked, sizeof f) == 0)
            return lastValid;
        lastValid = pv_fn_IsPoseValid(axis, v, pose);
        lastChecked = f;
        haveLast = true;
        return lastValid;
    };

    const double S = searchMaximum ? B : A;
    bool valid = check(S);
    double lower = Z;
    double upper = Z;
    int n = 0;
    double v = S;
    if (valid == searchMaximum) {
        for (;;) {
            ++n;
            bool last;
            if (valid == searchMaximum) {
                lower = v;
                last = n >= 5000;
            } else {
                upper = v;
                last = true;
            }
            v = v + step;
            if (last)
                break; // the check after the last step is never used
            valid = check(v);
        }
    } else {
        for (;;) {
            ++n;
            bool last;
            if (valid == searchMaximum) {
                lower = v;
                last = true;
            } else {
                upper = v;
                last = n >= 5000;
            }
            v = v - step;
            if (last)
                break;
            valid = check(v);
        }
    }

    double R = searchMaximum ? lower : upper;
    double h = (upper - lower) / 2.0;
    double m = lower + h;
    if (!(h > tolerance))
        return R;
    for (int pass = 0; pass < 5000; ++pass) {
        const bool mValid = check(m);
        if (mValid)
            R = m;
        h = h / 2.0;
        if ((!mValid) == searchMaximum)
            m = m - h;
        else
            m = m + h;
        if (!(h > tolerance))
            break;
    }
    return R;
}

QString CL_KinematicCalcul::pb_fn_FormatResultLine(ST_KINEMATIC_RESULT result)
{
    QString line;
    for (double v : result.summary) {
        line += QString::number(v, 'f', 9);
        line += QLatin1Char(';');
    }
    line += QLatin1String("\r\n");
    return line;
}
