#include "core/cl_kinematiccalcul.h"

#include "core/cl_math3d.h"
#include "core/projectrecord.h"
#include "gui/cl_guimanager.h"

#include <QQuaternion>
#include <Qt3DCore/QTransform>
#include <QtDebug>

#include <cmath>
#include <cstring>

namespace {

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
    static Qt3DCore::QTransform *transform = new Qt3DCore::QTransform();
    QVector3D t;
    QQuaternion q;
    if (!(matrix == QMatrix4x4())) {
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
    CL_KinematicCalcul::pb_fn_GetInstance()->gravityDirection = QVector3D(x, y, z).normalized();
}

// ---------------------------------------------------------------- model values

const CL_KinematicCalcul::ST_MODEL_VALUES &CL_KinematicCalcul::pv_fn_ModelValues()
{
    const ST_PARAM_TABLE &table = parameterFile.paramTable;
    if (modelValues.valid && modelValues.table.defs.isSharedWith(table.defs) &&
        modelValues.table.ids.isSharedWith(table.ids))
        return modelValues;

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
    }
    modelValues = m;
    return modelValues;
}

// ---------------------------------------------------------------- inverse kinematics

ST_KINEMATIC_RESULT &
CL_KinematicCalcul::pb_fn_ComputeInverseKinematics(ST_KINEMATIC_RESULT &result, float Tx, float Ty,
                                                   float Tz, float Rx, float Ry, float Rz,
                                                   bool computeLoads, bool isMachinePose)
{
    for (int k = 0; k < 6; ++k) {
        result.commandPose[k] = 0.0f;
        result.machinePose[k] = 0.0f;
        result.mobileJointsInMachine[k] = QVector3D();
        result.legVectors[k] = QVector3D();
        result.legOk[k] = true;
    }
    result.commandMatrix.setToIdentity();
    result.machineMatrix.setToIdentity();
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
        const ST_KINEMATIC_POSE machine = pb_fn_MatrixToPose(
            userFrameMatrix * result.commandMatrix * objectFrameMatrix.inverted());
        for (int k = 0; k < 6; ++k)
            result.machinePose[k] = machine[k];
        const float *mp = result.machinePose;
        result.machineMatrix = poseMatrix(mp[0], mp[1], mp[2], mp[3], mp[4], mp[5]);
    }
    const QMatrix4x4 &M = result.machineMatrix;

    // Load wrench: the support the legs must give, -10 m g, about the platform
    // origin; forces in N, moments in N.mm.
    double wrench[6] = {0, 0, 0, 0, 0, 0};
    QVector3D origin;
    QVector3D g;
    if (computeLoads) {
        origin = M * QVector3D(0.0f, 0.0f, 0.0f);
        const QVector3D p1 = M * payloadCoG;
        const QVector3D p2 = M * model.platformCoG;
        g = gravityDirection.normalized();
        const QVector3D w1 = static_cast<float>(-kGravity * payloadMass) * g;
        const QVector3D w2 = static_cast<float>(-kGravity * model.platformMass) * g;
        const QVector3D force = w1 + w2;
        const QVector3D torque =
            QVector3D::crossProduct(p1 - origin, w1) + QVector3D::crossProduct(p2 - origin, w2);
        wrench[0] = force.x();
        wrench[1] = force.y();
        wrench[2] = force.z();
        wrench[3] = torque.x();
        wrench[4] = torque.y();
        wrench[5] = torque.z();
    }

    double axialWeight[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        const QVector3D p = M * mobileJointPoints[i];
        result.mobileJointsInMachine[i] = p;
        const QVector3D L = p - fixedJointPoints[i];
        result.legVectors[i] = L;
        const QVector3D u = L.normalized();
        const QVector3D a = M.mapVector(mobileJointVectors[i]);
        const QVector3D b = M.mapVector(mobileOrgAngleVectors[i]);

        if (model.screwing) {
            const QVector3D c1 = QVector3D::crossProduct(fixedJointVectors[i], u);
            const QVector3D c2 = QVector3D::crossProduct(a, u);
            const QVector3D c3 = QVector3D::crossProduct(c2, c1);
            const float d = QVector3D::dotProduct(c2, c1);
            const double s = (QVector3D::dotProduct(c3, u) < 0.0f) ? 1.0 : -1.0;
            if (isMachinePose)
                referenceTorsions[i] = 0.0;
            result.legTorsions[i] =
                std::atan2(s * static_cast<double>(c3.length()), static_cast<double>(d)) *
                kRadToDeg * model.lead[i] / 360.0;
        } else {
            result.legTorsions[i] = 0.0;
            referenceTorsions[i] = 0.0;
        }
        if (isMachinePose)
            referenceTorsions[i] = result.legTorsions[i];
        result.legLengths[i] =
            static_cast<double>(L.length()) - result.legTorsions[i] + referenceTorsions[i];

        if (computeLoads) {
            const QVector3D &f = fixedOrgAngleVectors[i];
            result.fixedJointAngles[i] =
                std::atan2(static_cast<double>(QVector3D::crossProduct(u, f).length()),
                           static_cast<double>(QVector3D::dotProduct(u, f))) *
                kRadToDeg;
            const float sigma = model.positiveLegSign ? 1.0f : -1.0f;
            const QVector3D su = sigma * u;
            result.mobileJointAngles[i] =
                std::atan2(static_cast<double>(QVector3D::crossProduct(su, b).length()),
                           static_cast<double>(QVector3D::dotProduct(su, b))) *
                kRadToDeg;
            const QVector3D moment = QVector3D::crossProduct(u, origin - p);
            result.jacobian[0][i] = u.x();
            result.jacobian[1][i] = u.y();
            result.jacobian[2][i] = u.z();
            result.jacobian[3][i] = moment.x();
            result.jacobian[4][i] = moment.y();
            result.jacobian[5][i] = moment.z();
            // Compression positive, as f = J^-1 w: the moving mass loads its leg.
            const QVector3D w3 = static_cast<float>(-kGravity * model.actuatorMass[i]) * g;
            axialWeight[i] = QVector3D::dotProduct(u, w3);
        }
    }

    if (computeLoads) {
        const bool inverted =
            CL_Math3D::pb_fn_Inverse6x6(&result.jacobian[0][0], &result.jacobianInverse[0][0]);
        if (!inverted) {
            qDebug("Singular matrix, can't find its inverse");
            // No inverse, no forces: never the figures of an earlier pose.
            for (int i = 0; i < 6; ++i)
                result.legForces[i] = 0.0;
        } else {
            for (int i = 0; i < 6; ++i) {
                double sum = 0.0;
                for (int k = 0; k < 6; ++k)
                    sum += result.jacobianInverse[i][k] * wrench[k];
                result.legForces[i] = sum + axialWeight[i];
            }
        }
    }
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

bool CL_KinematicCalcul::pv_fn_IsPoseValid(int axis, double value, const float pose[6])
{
    float p[6];
    for (int k = 0; k < 6; ++k)
        p[k] = pose[k];
    p[axis] = static_cast<float>(value);
    ST_KINEMATIC_RESULT &r = searchResult;
    pb_fn_ComputeAndCheckPose(r, p[0], p[1], p[2], p[3], p[4], p[5]);
    return r.status == 0;
}

double CL_KinematicCalcul::pb_fn_FindAxisTravelLimit(int axis, bool searchMaximum, float Tx,
                                                     float Ty, float Tz, float Rx, float Ry,
                                                     float Rz)
{
    if (axis < 0 || axis > 5)
        return 0.0;
    const float pose[6] = {Tx, Ty, Tz, Rx, Ry, Rz};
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
