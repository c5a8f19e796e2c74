// Kinematics engine: frames, inverse kinematics, leg forces, limit checks and
// travel search, on hand-built symmetric models whose figures follow from
// geometry and statics, against a plain implementation of the algorithm
// (kin_reference.h) bit for bit, and on the demo model.
#include "core/cl_kinematiccalcul.h"
#include "core/cl_math3d.h"
#include "core/projectrecord.h"
#include "hexdemo.h"
#include "hextest.h"
#include "kin_reference.h"

#include <QFile>
#include <QRandomGenerator>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Every test uses this one engine, so frames, loads and model carry over from one test to the next
// unless init() resets them.
CL_KinematicCalcul *engine()
{
    return CL_KinematicCalcul::pb_fn_GetInstance();
}

// 17 significant digits make any double written into the table read back as exactly the same
// value.
QString text(double v)
{
    return QString::number(v, 'g', 17);
}

// Six pose values (Tx, Ty, Tz mm, Rx, Ry, Rz deg) as table-row text, each
// float written so it reads back to the same bits.
QString poseRow(const float p[6])
{
    // 9 significant digits are enough for any float to read back to the same bits. Integer-looking
    // text gets ".0" so that the 'f' suffix forms a float literal: 12 becomes 12.0f. The leading
    // "<< " lets the row be pasted after a newRow call.
    QStringList row;
    for (int k = 0; k < 6; ++k) {
        QString v = QString::number(double(p[k]), 'g', 9);
        if (!v.contains(QLatin1Char('.')) && !v.contains(QLatin1Char('e')))
            v += QStringLiteral(".0");
        row << v + QLatin1Char('f');
    }
    return QStringLiteral("<< ") + row.join(QStringLiteral(" << "));
}

// Prints the pose it watches when the test fails within its scope (a failed
// check returns from the test function), so a failing case, random or
// worked out in the test, can be pasted back as a table row.
class PoseOnFailure
{
public:
    // Only the pointer is stored, so the watched array must outlive the watcher. Declaring the
    // watcher after its array, as every test here does, destroys it first.
    PoseOnFailure(const char *what, const float *pose) : m_what(what), m_pose(pose) {}
    // The destructor runs when a failed check returns from the test function.
    // QTest::currentTestFailed is true by then, so the pose is printed only on failure.
    ~PoseOnFailure()
    {
        if (QTest::currentTestFailed())
            qWarning("%s %s", m_what, qPrintable(poseRow(m_pose)));
    }
    // Copying is deleted, so each pose has exactly one watcher and is printed at most once.
    PoseOnFailure(const PoseOnFailure &) = delete;
    PoseOnFailure &operator=(const PoseOnFailure &) = delete;

private:
    const char *m_what;
    const float *m_pose;
};

// Writes values into a field, padding with "0" up to the field's count.
void setField(ST_PARAM_TABLE &t, int id, const QVector<double> &values)
{
    // Each value is written with text() and the list is padded with "0" up to the definition's
    // count. A longer list is stored as given.
    ST_PARAM_DEF &d = t.defs[id];
    QStringList list;
    for (double v : values)
        list << text(v);
    while (list.size() < d.count)
        list << QStringLiteral("0");
    d.value = QVariant(list);
}

void setText(ST_PARAM_TABLE &t, int id, const QString &value)
{
    // The first entry holds the text and the remaining slots up to the count are empty strings.
    ST_PARAM_DEF &d = t.defs[id];
    QStringList list{value};
    while (list.size() < d.count)
        list << QString();
    d.value = QVariant(list);
}

QVector<double> six(double v)
{
    return QVector<double>(6, v);
}

// Parsing the version-1 formalism creates every field with its count before any value is set,
// which setField relies on for padding.
ST_PARAM_TABLE emptyModel()
{
    ST_PARAM_TABLE t;
    parseFormalism(t, getFormalismText(1));
    return t;
}

// Symmetric hexapod (in mm): base joints on a circle of radius 100 at z = 0,
// platform joints on a circle of radius 60 at z = 80 in the platform frame,
// base angle b_i = 120 * (i / 2) -/+ 10 deg, platform angle p_i = b_i -/+ 60.
// At the zero pose every leg is sqrt(100^2 + 60^2 - 2*100*60*cos 60 + 80^2)
// = sqrt(14000) long.
constexpr double kRb = 100.0, kRp = 60.0, kH = 80.0;
// Legs pair up in three 120 deg sectors: i / 2 picks the sector, even legs sit at -10 deg and odd
// legs at +10. Leg 3 is at 130 deg, leg 4 at 230.
double baseAngle(int i)
{
    return (120.0 * (i / 2) + (i % 2 ? 10.0 : -10.0)) * M_PI / 180.0;
}
// Each platform joint is turned 60 deg further in its leg's own sense. Leg 0 goes from -10 to -70
// deg, leg 1 from 10 to 70, so each pair crosses over to its neighbours.
double platformAngle(int i)
{
    return baseAngle(i) + (i % 2 ? 60.0 : -60.0) * M_PI / 180.0;
}

struct ModelOptions
{
    // Screwing only produces a torsion when leadMm is also nonzero, since the torsion length
    // scales with the lead.
    bool screwing = false;
    QString name = QStringLiteral("HEXA-TEST");
    double platformMass = 0;
    double platformCoGz = 0; // mm
    double actuatorMass = 0; // per leg, kg
    double leadMm = 0;       // per turn
};

ST_PARAM_TABLE symmetricModel(const ModelOptions &o = ModelOptions())
{
    // Positions are written in metres (mm / 1000), which the loader turns back into mm. Angle
    // limits are written in radians.
    ST_PARAM_TABLE t = emptyModel();
    // Each vector field has 18 entries in three blocks of six, matching the loader's x, y, z
    // layout.
    QVector<double> fixed(18), mobile(18), up(18), xAxis(18);
    for (int i = 0; i < 6; ++i) {
        fixed[i] = kRb * std::cos(baseAngle(i)) / 1000;
        fixed[i + 6] = kRb * std::sin(baseAngle(i)) / 1000;
        fixed[i + 12] = 0;
        mobile[i] = kRp * std::cos(platformAngle(i)) / 1000;
        mobile[i + 6] = kRp * std::sin(platformAngle(i)) / 1000;
        mobile[i + 12] = kH / 1000;
        up[i] = 0;
        up[i + 6] = 0;
        up[i + 12] = 2; // normalised on loading
        xAxis[i] = 1;
        xAxis[i + 6] = 0;
        xAxis[i + 12] = 0;
    }
    // Both joint axes lie along x and both reference angle vectors along +z. At the zero pose that
    // gives a fixed angle of 47.47 deg and a platform angle of 132.53 deg.
    setField(t, E_PARAM_ID_aCxA_FixedJointCoord, fixed);
    setField(t, E_PARAM_ID_aCxA_MobileJointCoord, mobile);
    setField(t, E_PARAM_ID_aCxA_FixedJointVct1, xAxis);
    setField(t, E_PARAM_ID_aCxA_MobileJointVct1, xAxis);
    setField(t, E_PARAM_ID_aCxA_FixedOrgAngleVct, up);
    setField(t, E_PARAM_ID_aCxA_MobileOrgAngleVct, up);
    setField(t, E_PARAM_ID_iActuatorScrewing, {o.screwing ? 1.0 : 0.0});
    setField(t, E_PARAM_ID_dMobilePlatformMass, {o.platformMass});
    setField(t, E_PARAM_ID_adMobilePlatformCoG, {0, 0, o.platformCoGz / 1000});
    setField(t, E_PARAM_ID_adActuator_Ratio, six(o.leadMm / 1000));
    setField(t, E_PARAM_ID_adActuator_InertiaOutput, six(o.actuatorMass));
    setText(t, E_PARAM_ID_sCAD_ModelName, o.name);
    // Limits: wide enough for the zero pose and moderate moves.
    setField(t, E_PARAM_ID_dPayload_Max, {10});
    setField(t, E_PARAM_ID_aMvt_Limit_mTp_Inf, {-0.05, -0.05, -0.05, -0.2, -0.2, -0.2});
    setField(t, E_PARAM_ID_aMvt_Limit_mTp_Sup, {0.05, 0.05, 0.05, 0.2, 0.2, 0.2});
    setField(t, E_PARAM_ID_aMvt_OffsetToSoftLimit, six(0));
    // The actuator range of 90..160 mm contains the 118.32 mm zero-pose length. The platform angle
    // range of 91..180 deg admits 132.53, and the fixed range of 0..89 admits 47.47.
    setField(t, E_PARAM_ID_adActuator_Min, six(0.09));
    setField(t, E_PARAM_ID_adActuator_Max, six(0.16));
    setField(t, E_PARAM_ID_adActuator_DeltaLimit, six(0));
    setField(t, E_PARAM_ID_adActuator_TorqueForce_Static_Min, six(-1000));
    setField(t, E_PARAM_ID_adActuator_TorqueForce_Static_Max, six(1000));
    setField(t, E_PARAM_ID_adJoint_FixedAngle1_Min, six(0));
    setField(t, E_PARAM_ID_adJoint_FixedAngle1_Max, six(89.0 * M_PI / 180));
    setField(t, E_PARAM_ID_adJoint_MobileAngle1_Min, six(91.0 * M_PI / 180));
    setField(t, E_PARAM_ID_adJoint_MobileAngle1_Max, six(M_PI));
    setField(t, E_PARAM_ID_adJoint_DeltaUJ, six(0));
    return t;
}

void resetFrames()
{
    // Identity frames and no payload. Gravity is written directly as the zero vector, because the
    // setter would turn zero into straight down. Tests therefore carry no weight unless they set
    // gravity themselves.
    setUserCoordinateSystem(0, 0, 0, 0, 0, 0);
    setObjectCoordinateSystem(0, 0, 0, 0, 0, 0);
    setPayloadCentreOfGravity(0, 0, 0);
    setPayloadMass(0);
    engine()->gravityDirection = QVector3D(0, 0, 0);
}

// The model is loaded by the plain loader, so the reference torsions come from its zero-pose run.
// The travel range is then recomputed, which every model change needs before a search.
void load(const ST_PARAM_TABLE &t)
{
    kinref::loadModel(engine(), t);
    engine()->pb_fn_UpdateLimitsInUserCS();
}

// memcmp compares representations. 0.0 and -0.0 therefore differ, and two identical NaNs are
// equal, which == could not show.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every number of two results, bit for bit; the first difference is named.
QString differs(const ST_KINEMATIC_RESULT &a, const ST_KINEMATIC_RESULT &b)
{
    // Checks run leg by leg, each leg's vectors, arrays, flags and Jacobian row before the next
    // leg. The matrices, summary and status follow, and only the first mismatch is named. An empty
    // string means every compared bit agrees.
    for (int k = 0; k < 6; ++k) {
        if (!sameBits(a.commandPose[k], b.commandPose[k]))
            return QString("commandPose %1").arg(k);
        if (!sameBits(a.machinePose[k], b.machinePose[k]))
            return QString("machinePose %1: %2 %3")
                .arg(k)
                .arg(a.machinePose[k], 0, 'g', 9)
                .arg(b.machinePose[k], 0, 'g', 9);
        for (int c = 0; c < 3; ++c) {
            if (!sameBits(a.mobileJointsInMachine[k][c], b.mobileJointsInMachine[k][c]))
                return QString("mobileJointsInMachine %1").arg(k);
            if (!sameBits(a.legVectors[k][c], b.legVectors[k][c]))
                return QString("legVectors %1").arg(k);
        }
        // Arrays 0..4 are lengths, forces, torsions, fixed angles and platform angles; the message
        // names the array by that index.
        const double *pa[] = {a.legLengths, a.legForces, a.legTorsions, a.fixedJointAngles,
                              a.mobileJointAngles};
        const double *pb[] = {b.legLengths, b.legForces, b.legTorsions, b.fixedJointAngles,
                              b.mobileJointAngles};
        for (int f = 0; f < 5; ++f)
            if (!sameBits(pa[f][k], pb[f][k]))
                return QString("leg array %1 leg %2: %3 %4")
                    .arg(f)
                    .arg(k)
                    .arg(pa[f][k], 0, 'g', 17)
                    .arg(pb[f][k], 0, 'g', 17);
        if (a.legOk[k] != b.legOk[k])
            return QString("legOk %1").arg(k);
        for (int c = 0; c < 6; ++c) {
            if (!sameBits(a.jacobian[k][c], b.jacobian[k][c]))
                return QString("jacobian %1 %2").arg(k).arg(c);
            if (!sameBits(a.jacobianInverse[k][c], b.jacobianInverse[k][c]))
                return QString("jacobianInverse %1 %2").arg(k).arg(c);
        }
    }
    // Matrices are compared through their 16 raw floats, so a sign of zero counts too.
    for (int k = 0; k < 16; ++k) {
        if (!sameBits(a.commandMatrix.constData()[k], b.commandMatrix.constData()[k]))
            return QString("commandMatrix %1").arg(k);
        if (!sameBits(a.machineMatrix.constData()[k], b.machineMatrix.constData()[k]))
            return QString("machineMatrix %1").arg(k);
    }
    // The 37 summary values include the status as a double at index 36.
    for (int k = 0; k < 37; ++k)
        if (!sameBits(a.summary[k], b.summary[k]))
            return QString("summary %1").arg(k);
    if (a.status != b.status)
        return QString("status %1 %2").arg(a.status).arg(b.status);
    if (a.platformOk != b.platformOk)
        return QString("platformOk");
    return QString();
}

// generateDouble lies in [0, 1). Each translation is therefore uniform in [-t, t) mm and each
// angle in [-r, r) deg, rounded to float.
void randomPose(QRandomGenerator &rng, float p[6], double t, double r)
{
    for (int k = 0; k < 3; ++k)
        p[k] = float((rng.generateDouble() * 2 - 1) * t);
    for (int k = 3; k < 6; ++k)
        p[k] = float((rng.generateDouble() * 2 - 1) * r);
}

// Leg length of the symmetric model for a pose of translation T and a
// rotation about z by gamma (rad), worked from the circle geometry.
double symmetricLegLength(int i, double tx, double ty, double tz, double gamma)
{
    // The platform joint sits at radius 60, turned by gamma and shifted by T. The base joint sits
    // at radius 100 on the floor. At zero pose, the 60 deg between them gives 100² + 60² - 6000 +
    // 80² = 14000.
    const double px = kRp * std::cos(platformAngle(i) + gamma) + tx;
    const double py = kRp * std::sin(platformAngle(i) + gamma) + ty;
    const double pz = kH + tz;
    const double bx = kRb * std::cos(baseAngle(i)), by = kRb * std::sin(baseAngle(i));
    return std::sqrt((px - bx) * (px - bx) + (py - by) * (py - by) + pz * pz);
}

// Model, frames and loads of the comparisons with the plain algorithm:
// 0 identity frames; 1 frames, payload, gravity; 2 as 1 with screw, GOLVA
// and masses; 3 as 2 with tilted gravity and tight limits.
void comparisonSetup(int setup)
{
    // Setups 2 and 3 add screw actuators with a 3 mm lead, the GOLVA naming and platform, actuator
    // and centre-of-gravity masses, on top of setup 1's frames and payload.
    ModelOptions o;
    if (setup >= 2) {
        o.screwing = true;
        o.leadMm = 3;
        o.name = "GOLVA-1";
        o.platformMass = 2.2;
        o.platformCoGz = 12;
        o.actuatorMass = 0.3;
    }
    ST_PARAM_TABLE t = symmetricModel(o);
    if (setup >= 2) { // GOLVA measures the platform angle along the leg
        setField(t, E_PARAM_ID_adJoint_MobileAngle1_Min, six(0));
        setField(t, E_PARAM_ID_adJoint_MobileAngle1_Max, six(M_PI));
    }
    if (setup == 3) {
        setField(t, E_PARAM_ID_adActuator_Max, six(0.13));
        setField(t, E_PARAM_ID_adActuator_TorqueForce_Static_Max, six(40));
        setField(t, E_PARAM_ID_adJoint_FixedAngle1_Max, six(60 * M_PI / 180));
    }
    load(t);
    // Frames and loads are set after the load so they apply to the new model. The final limits
    // update runs after everything, because frames move the travel range.
    if (setup >= 1) {
        setUserCoordinateSystem(5, -3, 2, 1, -2, 3);
        setObjectCoordinateSystem(0, 2, 15, 1, 0, -2);
        setPayloadMass(4);
        setPayloadCentreOfGravity(3, 1, 25);
        setMountingGravityVector(0, 0, -1);
    }
    // Setup 3 replaces the straight-down gravity with a tilted vector, which the engine
    // normalises.
    if (setup == 3)
        setMountingGravityVector(0.3f, -0.2f, -1);
    // The travel range is recomputed after the frames are set, because the frames move it.
    engine()->pb_fn_UpdateLimitsInUserCS();
}

} // namespace

class TestKinematics : public QObject
{
    Q_OBJECT

private slots:
    // Every test starts from identity frames, no weight and the plain symmetric model, whatever
    // the previous test left in the shared engine.
    void init()
    {
        resetFrames();
        load(symmetricModel());
    }

    // ---------------------------------------------------------- frames

    void identityFramesReturnTheInput()
    {
        const float pose[6] = {12.5f, -3.25f, 7, 4, -9, 33};
        const ST_KINEMATIC_POSE a =
            engine()->pv_fn_UserPoseToMachinePose(12.5f, -3.25f, 7, 4, -9, 33);
        const ST_KINEMATIC_POSE b =
            engine()->pb_fn_MachinePoseToCommandPose(12.5f, -3.25f, 7, 4, -9, 33);
        const float zero[6] = {0, 0, 0, 0, 0, 0};
        const ST_KINEMATIC_POSE c = engine()->pb_fn_ConvertPoseBetweenCS(pose, zero, zero);
        for (int k = 0; k < 6; ++k) {
            // Tolerances allow for float decomposition: 1e-5 mm on translations, 1e-3 deg on
            // angles.
            const float tol = k < 3 ? 1e-5f : 1e-3f;
            QVERIFY(std::fabs(a[k] - pose[k]) < tol);
            QVERIFY(std::fabs(b[k] - pose[k]) < tol);
            QVERIFY(std::fabs(c[k] - pose[k]) < tol);
            QCOMPARE(a[k + 6], a[k]);
            QCOMPARE(c[k + 6], c[k]);
        }
    }

    void matrixToPoseMatchesAFreshTransform()
    {
        // The engine keeps one transform component; every decomposition must
        // still be the one a fresh component gives, also for repeated
        // matrices, the identity and matrices equal but for zero signs.
        QVector<QMatrix4x4> ms;
        // Equal to the identity by value, but its x translation is -0.0, so only the bits differ.
        QMatrix4x4 negZero;
        negZero(0, 3) = -0.0f;
        // turn180b is the same 180 deg turn with two off-diagonal entries negated, so the two
        // matrices differ only in the signs of those entries.
        QMatrix4x4 turn180 = CL_Math3D::pb_fn_PoseToMatrix(0, 0, 0, float(M_PI), 0, 0);
        QMatrix4x4 turn180b = turn180;
        turn180b(1, 0) = -turn180(1, 0);
        turn180b(0, 1) = -turn180(0, 1);
        // An exact 180 deg turn about x. The two neg variants place -0.0 in one off-diagonal entry
        // or the other.
        QMatrix4x4 exact180(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1);
        QMatrix4x4 exact180neg(1, 0, 0, 0, 0, -1, -0.0f, 0, 0, 0.0f, -1, 0, 0, 0, 0, 1);
        QMatrix4x4 exact180neg2(1, 0, 0, 0, 0, -1, 0.0f, 0, 0, -0.0f, -1, 0, 0, 0, 0, 1);
        // Repeats and alternations give the engine's single transform the same matrix twice in a
        // row, and again after a different matrix.
        ms << QMatrix4x4() << negZero << QMatrix4x4() << exact180 << exact180neg << exact180neg2
           << exact180 << turn180 << turn180b << turn180 << negZero << exact180neg
           << CL_Math3D::pb_fn_PoseToMatrix(1, 2, 3, 0.1f, 0.2f, 0.3f)
           << CL_Math3D::pb_fn_PoseToMatrix(1, 2, 3, 0.1f, 0.2f, 0.3f)
           << QMatrix4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        for (int k = 0; k < ms.size(); ++k) {
            const ST_KINEMATIC_POSE a = CL_KinematicCalcul::pb_fn_MatrixToPose(ms[k]);
            float b[6];
            kinref::matrixToPose(ms[k], b);
            for (int c = 0; c < 6; ++c)
                QVERIFY2(
                    sameBits(a[c], b[c]),
                    qPrintable(
                        QString("matrix %1 value %2: %3 %4").arg(k).arg(c).arg(a[c]).arg(b[c])));
        }
        // Rx = 180 deg exactly: the two zero signs give +180 and -180.
        const ST_KINEMATIC_POSE p1 = CL_KinematicCalcul::pb_fn_MatrixToPose(exact180neg);
        const ST_KINEMATIC_POSE p2 = CL_KinematicCalcul::pb_fn_MatrixToPose(exact180neg2);
        QVERIFY(std::fabs(std::fabs(p1[3]) - 180) < 1e-3);
        QVERIFY(std::fabs(std::fabs(p2[3]) - 180) < 1e-3);
    }

    void shiftedAndTurnedUserFrame()
    {
        // The user frame sits at x = 10, turned 90 deg about z. A zero command puts the platform
        // at (10, 0, 0) turned 90.
        setUserCoordinateSystem(10, 0, 0, 0, 0, 90);
        const ST_KINEMATIC_POSE m = engine()->pv_fn_UserPoseToMachinePose(0, 0, 0, 0, 0, 0);
        const float expected[6] = {10, 0, 0, 0, 0, 90};
        for (int k = 0; k < 6; ++k)
            QVERIFY2(std::fabs(m[k] - expected[k]) < 1e-4, qPrintable(QString::number(m[k])));
        const ST_KINEMATIC_POSE back =
            engine()->pb_fn_MachinePoseToCommandPose(m[0], m[1], m[2], m[3], m[4], m[5]);
        for (int k = 0; k < 6; ++k)
            QVERIFY(std::fabs(back[k]) < 1e-4);
        // A command along the user frame's x runs along the machine's y.
        const ST_KINEMATIC_POSE along = engine()->pv_fn_UserPoseToMachinePose(5, 0, 0, 0, 0, 0);
        QVERIFY(std::fabs(along[0] - 10) < 1e-4);
        QVERIFY(std::fabs(along[1] - 5) < 1e-4);
    }

    void objectFrameIsRemovedFromTheMachinePose()
    {
        // With the object frame 20 mm above the platform origin, commanding
        // the object frame to the origin puts the platform 20 mm below it.
        setObjectCoordinateSystem(0, 0, 20, 0, 0, 0);
        const ST_KINEMATIC_POSE m = engine()->pv_fn_UserPoseToMachinePose(0, 0, 0, 0, 0, 0);
        QVERIFY(std::fabs(m[2] + 20) < 1e-5);
        // Turning the object by 90 deg about x moves the platform origin to
        // (0, 20, 0): Rx(90) applied to -(0, 0, 20).
        const ST_KINEMATIC_POSE t = engine()->pv_fn_UserPoseToMachinePose(0, 0, 0, 90, 0, 0);
        QVERIFY(std::fabs(t[1] - 20) < 1e-4);
        QVERIFY(std::fabs(t[2]) < 1e-4);
        QVERIFY(std::fabs(t[3] - 90) < 1e-3);
    }

    void frameRoundTrips()
    {
        QRandomGenerator rng(11);
        // Seeded generator, so every run draws the same hundred frame sets.
        for (int trial = 0; trial < 100; ++trial) {
            float u[6], o[6], c[6], u2[6], o2[6];
            randomPose(rng, u, 50, 40);
            randomPose(rng, o, 30, 40);
            randomPose(rng, c, 20, 30);
            randomPose(rng, u2, 50, 40);
            randomPose(rng, o2, 30, 40);
            // The watchers are declared after their arrays and are destroyed first, while the
            // arrays still exist.
            const PoseOnFailure showU("user frame", u), showO("object frame", o),
                showC("command pose", c), showU2("new user frame", u2),
                showO2("new object frame", o2);
            setUserCoordinateSystem(u[0], u[1], u[2], u[3], u[4], u[5]);
            setObjectCoordinateSystem(o[0], o[1], o[2], o[3], o[4], o[5]);
            const ST_KINEMATIC_POSE m =
                engine()->pv_fn_UserPoseToMachinePose(c[0], c[1], c[2], c[3], c[4], c[5]);
            const ST_KINEMATIC_POSE back =
                engine()->pb_fn_MachinePoseToCommandPose(m[0], m[1], m[2], m[3], m[4], m[5]);
            const ST_KINEMATIC_POSE same = engine()->pb_fn_ConvertPoseBetweenCS(c, u, o);
            const ST_KINEMATIC_POSE moved = engine()->pb_fn_ConvertPoseBetweenCS(c, u2, o2);
            for (int k = 0; k < 6; ++k) {
                const float tol = k < 3 ? 2e-3f : 2e-3f;
                QVERIFY2(std::fabs(back[k] - c[k]) < tol,
                         qPrintable(QString("%1 %2 %3").arg(trial).arg(k).arg(back[k] - c[k])));
                QVERIFY(std::fabs(same[k] - c[k]) < tol);
            }
            // Installing the new frames keeps the machine where it was.
            setUserCoordinateSystem(u2[0], u2[1], u2[2], u2[3], u2[4], u2[5]);
            setObjectCoordinateSystem(o2[0], o2[1], o2[2], o2[3], o2[4], o2[5]);
            const ST_KINEMATIC_POSE m2 = engine()->pv_fn_UserPoseToMachinePose(
                moved[0], moved[1], moved[2], moved[3], moved[4], moved[5]);
            // The machine poses are compared as matrices, which agree even where two Euler triples
            // describe one rotation. The 5e-3 tolerance covers chained float decompositions.
            const QMatrix4x4 a = kinref::poseMatrix(m.value), b = kinref::poseMatrix(m2.value);
            for (int k = 0; k < 16; ++k)
                QVERIFY(std::fabs(a.constData()[k] - b.constData()[k]) < 5e-3);
        }
    }

    void setUpFunctionsWriteProjectAndEngine()
    {
        // Angles are given in degrees. The project keeps them as given, while the engine builds
        // its matrix with the float degree-to-radian factor.
        setUserCoordinateSystem(1, 2, 3, 4, 5, 6);
        QCOMPARE(G_Project.CS_User[3], 4.0);
        QCOMPARE(G_Project.CS_User[5], 6.0);
        QCOMPARE(G_Project.CS_PivotPoint[0], 1.0);
        QCOMPARE(G_Project.CS_PivotPoint[2], 3.0);
        QCOMPARE(engine()->userFrameMatrix,
                 CL_Math3D::pb_fn_PoseToMatrix(1, 2, 3, 4 * 0.017453292f, 5 * 0.017453292f,
                                               6 * 0.017453292f));
        setObjectCoordinateSystem(-1, 0, 7, 0, 0, 45);
        QCOMPARE(G_Project.CS_Object[2], 7.0);
        QCOMPARE(G_Project.CS_Object[5], 45.0);
        // The pivot point keeps the user frame's translation; setting the object frame does not
        // move it.
        QCOMPARE(G_Project.CS_PivotPoint[2], 3.0);
        setPayloadCentreOfGravity(1, 2, 3);
        QCOMPARE(G_Project.Payload_CoG[1], 2.0);
        QCOMPARE(engine()->payloadCoG, QVector3D(1, 2, 3));
        setPayloadMass(2.5);
        QCOMPARE(G_Project.Payload_Mass, 2.5);
        QCOMPARE(engine()->payloadMass, 2.5);
        setMountingGravityVector(0, 0, -5);
        QCOMPARE(G_Project.Mounting_GravityVct[2], -5.0);
        // The project keeps the raw vector, and the engine keeps it normalised: (0, 0, -5) becomes
        // (0, 0, -1).
        QCOMPARE(engine()->gravityDirection, QVector3D(0, 0, -1));
        // No direction at all: the load still acts, straight down.
        setMountingGravityVector(0, 0, 0);
        QCOMPARE(engine()->gravityDirection, QVector3D(0, 0, -1));
        QCOMPARE(G_Project.Mounting_GravityVct[2], 0.0);
    }

    void travelLimitsInUserFrame()
    {
        ST_PARAM_TABLE t = symmetricModel();
        setField(t, E_PARAM_ID_aMvt_Limit_mTp_Inf,
                 {0.002, -0.03, -0.02, -0.1, -0.2, -0.3}); // lower Tx limit +2 mm
        setField(t, E_PARAM_ID_aMvt_Limit_mTp_Sup, {0.05, 0.04, 0.03, 0.1, 0.2, 0.3});
        load(t);
        // rd is 180/π, turning the stored radian limits into the degree values the engine reports.
        const double rd = 1 / 0.017453292519943295;
        const double sup[6] = {50, 40, 30, 0.1 * rd, 0.2 * rd, 0.3 * rd};
        const double inf[6] = {0, -30, -20, -0.1 * rd, -0.2 * rd, -0.3 * rd};
        for (int k = 0; k < 6; ++k) {
            const double tol = k < 3 ? 1e-5 : 1e-3;
            QVERIFY2(std::fabs(engine()->travelMax[k] - sup[k]) < tol,
                     qPrintable(QString::number(engine()->travelMax[k])));
            QVERIFY(std::fabs(engine()->travelMin[k] - inf[k]) < tol);
            QVERIFY(std::fabs(engine()->zeroCommandPose[k]) < 1e-6);
        }
        // Shifted user frame: seen from it the machine box moves by -10 on x.
        setUserCoordinateSystem(10, 0, 0, 0, 0, 0);
        engine()->pb_fn_UpdateLimitsInUserCS();
        QVERIFY(std::fabs(engine()->zeroCommandPose[0] + 10) < 1e-5);
        QVERIFY(std::fabs(engine()->travelMax[0] - 40) < 1e-5); // max(0, 50 - 10, -10)
        QVERIFY(std::fabs(engine()->travelMin[0] + 10) < 1e-5); // min(0, 2 - 10, -10)
        QVERIFY(std::fabs(engine()->travelMax[1] - 40) < 1e-5);
        QVERIFY(std::fabs(engine()->travelMin[1] + 30) < 1e-5);
    }

    // ---------------------------------------------------------- inverse kinematics

    void zeroPoseLengthsFromGeometry_data()
    {
        QTest::addColumn<bool>("screwing");
        QTest::newRow("plain") << false;
        QTest::newRow("screw") << true;
    }
    // With screwing and a 5 mm lead, the zero-pose machine run takes its own torsion as the
    // reference. Every leg length is therefore sqrt(14000) = 118.32 mm either way.
    void zeroPoseLengthsFromGeometry()
    {
        QFETCH(bool, screwing);
        ModelOptions o;
        o.screwing = screwing;
        o.leadMm = 5;
        load(symmetricModel(o));
        ST_KINEMATIC_RESULT r;
        engine()->pb_fn_ComputeInverseKinematics(r, 0, 0, 0, 0, 0, 0, false, true);
        for (int i = 0; i < 6; ++i) {
            QVERIFY2(std::fabs(r.legLengths[i] - std::sqrt(14000.0)) < 1e-4,
                     qPrintable(QString::number(r.legLengths[i], 'g', 12)));
            const QVector3D expected =
                engine()->mobileJointPoints[i] - engine()->fixedJointPoints[i];
            // With identity frames, the platform points are not moved, so each leg vector equals
            // the point difference exactly.
            QCOMPARE(r.legVectors[i], expected);
        }
    }

    void translatedAndTurnedLengths_data()
    {
        QTest::addColumn<double>("tx");
        QTest::addColumn<double>("ty");
        QTest::addColumn<double>("tz");
        QTest::addColumn<double>("rzDeg");
        QTest::newRow("up") << 0.0 << 0.0 << 10.0 << 0.0;
        QTest::newRow("sideways") << 5.0 << -3.0 << 0.0 << 0.0;
        QTest::newRow("turn") << 0.0 << 0.0 << 0.0 << 7.0;
        QTest::newRow("mixed") << -4.0 << 6.0 << -12.0 << -15.0;
    }
    // Identity frames make the machine pose equal the command, and the lengths follow from
    // symmetricLegLength within 2e-4 mm of float error.
    void translatedAndTurnedLengths()
    {
        QFETCH(double, tx);
        QFETCH(double, ty);
        QFETCH(double, tz);
        QFETCH(double, rzDeg);
        ST_KINEMATIC_RESULT r;
        engine()->pb_fn_ComputeInverseKinematics(r, float(tx), float(ty), float(tz), 0, 0,
                                                 float(rzDeg), false, false);
        for (int i = 0; i < 6; ++i) {
            const double expected = symmetricLegLength(i, tx, ty, tz, rzDeg * M_PI / 180);
            QVERIFY2(
                std::fabs(r.legLengths[i] - expected) < 2e-4,
                qPrintable(
                    QString("%1 %2").arg(r.legLengths[i], 0, 'g', 12).arg(expected, 0, 'g', 12)));
        }
        QCOMPARE(r.machinePose[0], float(tx));
        QCOMPARE(r.machinePose[2], float(tz));
    }

    void commandRunMatchesMachineRunWithIdentityFrames()
    {
        ModelOptions o;
        o.screwing = true;
        o.leadMm = 4;
        load(symmetricModel(o));
        double torsions[6];
        // The reference torsions are taken before any run, so they can be compared after the
        // command run and used in the length formula.
        std::memcpy(torsions, engine()->referenceTorsions, sizeof torsions);
        ST_KINEMATIC_RESULT a, b;
        engine()->pb_fn_ComputeInverseKinematics(a, 3, -2, 5, 2, -1, 8, false, false);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(engine()->referenceTorsions[i], torsions[i]); // untouched
        engine()->pb_fn_ComputeInverseKinematics(b, 3, -2, 5, 2, -1, 8, false, true);
        for (int k = 0; k < 6; ++k)
            QVERIFY(std::fabs(a.machinePose[k] - a.commandPose[k]) < (k < 3 ? 1e-5 : 1e-3));
        for (int i = 0; i < 6; ++i) {
            QVERIFY((a.legVectors[i] - b.legVectors[i]).length() < 1e-4);
            // The machine run takes its own torsions as the reference.
            QVERIFY(std::fabs(b.legLengths[i] - b.legVectors[i].length()) < 1e-9);
            // Command run example: the length is |L| minus this pose's torsion plus the stored
            // reference torsion.
            QVERIFY(std::fabs(a.legLengths[i] -
                              (a.legVectors[i].length() - a.legTorsions[i] + torsions[i])) < 1e-9);
        }
        load(symmetricModel(o)); // restore the zero-pose reference
    }

    void screwTorsionOnAVerticalLeg_data()
    {
        // Every leg stands on the z axis, so turning the platform about z by
        // g twists each platform joint axis by g about its leg.
        QTest::addColumn<double>("referenceDeg"); // joint axis angle at the reference
        QTest::addColumn<double>("turnDeg");
        QTest::newRow("90 from 0") << 0.0 << 90.0;
        QTest::newRow("45 from 0") << 0.0 << 45.0;
        QTest::newRow("60 from 30") << 30.0 << 60.0;
        QTest::newRow("-50 from 20") << 20.0 << -50.0;
    }
    void screwTorsionOnAVerticalLeg()
    {
        QFETCH(double, referenceDeg);
        QFETCH(double, turnDeg);
        // Fixed joint positions are left unset, so the expected 100 mm leg needs them at the
        // origin. Every leg is then vertical.
        ST_PARAM_TABLE t = emptyModel();
        QVector<double> mobile(18, 0.0), xAxis(18, 0.0), turned(18, 0.0);
        // The fixed axis is x and the platform axis is turned by referenceDeg in the xy plane. The
        // zero-pose reference torsion is therefore 2 mm × referenceDeg / 360.
        for (int i = 0; i < 6; ++i) {
            mobile[i + 12] = 0.1; // (0, 0, 100) mm
            xAxis[i] = 1;
            turned[i] = std::cos(referenceDeg * M_PI / 180);
            turned[i + 6] = std::sin(referenceDeg * M_PI / 180);
        }
        setField(t, E_PARAM_ID_aCxA_MobileJointCoord, mobile);
        setField(t, E_PARAM_ID_aCxA_FixedJointVct1, xAxis);
        setField(t, E_PARAM_ID_aCxA_MobileJointVct1, turned);
        setField(t, E_PARAM_ID_iActuatorScrewing, {1});
        setField(t, E_PARAM_ID_adActuator_Ratio, six(0.002)); // 2 mm per turn
        load(t);
        for (int i = 0; i < 6; ++i)
            QVERIFY(std::fabs(engine()->referenceTorsions[i] - 2.0 * referenceDeg / 360) < 1e-6);
        ST_KINEMATIC_RESULT r;
        engine()->pb_fn_ComputeInverseKinematics(r, 0, 0, 0, 0, 0, float(turnDeg), false, false);
        // A turn about z adds its angle to the twist. For "60 from 30": twist 90, torsion 0.5 mm,
        // length 100 - 2 × 60/360 = 99.667 mm.
        const double twist = referenceDeg + turnDeg;
        for (int i = 0; i < 6; ++i) {
            QVERIFY(std::fabs(r.legTorsions[i] - 2.0 * twist / 360) < 1e-5);
            const double expected = 100.0 - 2.0 * (twist - referenceDeg) / 360;
            QVERIFY2(std::fabs(r.legLengths[i] - expected) < 1e-5,
                     qPrintable(QString::number(r.legLengths[i], 'g', 12)));
        }
    }

    void zeroPoseForcesFromStatics_data()
    {
        QTest::addColumn<double>("payload");
        QTest::addColumn<double>("payloadCoGz");
        QTest::addColumn<double>("platformMass");
        QTest::addColumn<double>("actuatorMass");
        QTest::newRow("payload only") << 2.0 << 30.0 << 0.0 << 0.0;
        QTest::newRow("platform only") << 0.0 << 0.0 << 1.5 << 0.0;
        QTest::newRow("all") << 2.0 << -15.0 << 1.5 << 0.2;
        QTest::newRow("actuators only") << 0.0 << 0.0 << 0.0 << 0.4;
    }
    void zeroPoseForcesFromStatics()
    {
        // Loads on the axis of a model with three-fold and mirror symmetry
        // share out equally over the six legs. The wrench is the support the
        // legs give, -10 m g (up for g down), so each leg carries
        // 10 (m + mp) / (6 cos a) along its axis, cos a = H / L, compression
        // positive. A leg's own moving mass weighs 10 ma straight down, of
        // which 10 ma cos a runs along the leg and adds to its compression
        // (this case used to expect it subtracted: the weight lightened the legs).
        QFETCH(double, payload);
        QFETCH(double, payloadCoGz);
        QFETCH(double, platformMass);
        QFETCH(double, actuatorMass);
        ModelOptions o;
        o.platformMass = platformMass;
        // The platform's centre of gravity stays on the axis at 10 mm, so under vertical gravity
        // it adds no torque and the load stays evenly shared.
        o.platformCoGz = 10;
        o.actuatorMass = actuatorMass;
        load(symmetricModel(o));
        setPayloadMass(payload);
        setPayloadCentreOfGravity(0, 0, float(payloadCoGz));
        setMountingGravityVector(0, 0, -1);
        ST_KINEMATIC_RESULT r;
        engine()->pb_fn_ComputeAndCheckPose(r, 0, 0, 0, 0, 0, 0);
        // Example for "payload only": L = 118.32, cos a = 0.6761, each leg carries 20 / (6 ×
        // 0.6761) = 4.930. For "actuators only", 0.4 kg adds 4 × 0.6761 = 2.704 per leg.
        const double L = std::sqrt(14000.0), cosA = kH / L;
        const double expected =
            10.0 * (payload + platformMass) / (6 * cosA) + 10.0 * actuatorMass * cosA;
        for (int i = 0; i < 6; ++i)
            QVERIFY2(
                std::fabs(r.legForces[i] - expected) < 1e-4 * (1 + std::fabs(expected)),
                qPrintable(
                    QString("%1 vs %2").arg(r.legForces[i], 0, 'g', 10).arg(expected, 0, 'g', 10)));
        QCOMPARE(r.status, 0);
    }

    void forcesBalanceTheLoadAnywhere()
    {
        // At arbitrary poses and gravity directions the leg forces without the
        // actuators' own share satisfy sum f_i u_i = w and sum f_i m_i = t,
        // checked against a wrench built here from the payload alone.
        setPayloadMass(3);
        // The payload is 3 kg with no platform or actuator mass, so the only weight is -30 × g at
        // the payload's centre of gravity.
        setPayloadCentreOfGravity(5, -8, 40);
        QRandomGenerator rng(5);
        for (int trial = 0; trial < 50; ++trial) {
            const QVector3D g(float(rng.generateDouble() - 0.5), float(rng.generateDouble() - 0.5),
                              -1);
            setMountingGravityVector(g.x(), g.y(), g.z());
            float p[6];
            randomPose(rng, p, 15, 8);
            const PoseOnFailure show("command pose", p);
            ST_KINEMATIC_RESULT r;
            engine()->pb_fn_ComputeAndCheckPose(r, p[0], p[1], p[2], p[3], p[4], p[5]);
            const QMatrix4x4 M = r.machineMatrix;
            const QVector3D O = M * QVector3D(0, 0, 0);
            const QVector3D W = -30.0f * g.normalized();
            // The expected torque is that of the payload's weight about the moved origin, the same
            // wrench the engine should balance.
            const QVector3D T = QVector3D::crossProduct(M * QVector3D(5, -8, 40) - O, W);
            QVector3D F, Mo;
            for (int i = 0; i < 6; ++i) {
                const QVector3D u = r.legVectors[i].normalized();
                F += float(r.legForces[i]) * u;
                Mo += float(r.legForces[i]) *
                      QVector3D::crossProduct(u, O - r.mobileJointsInMachine[i]);
            }
            QVERIFY2((F - W).length() < 1e-3, qPrintable(QString("%1, gravity %2 %3 %4")
                                                             .arg((F - W).length())
                                                             .arg(double(g.x()), 0, 'g', 9)
                                                             .arg(double(g.y()), 0, 'g', 9)
                                                             .arg(double(g.z()), 0, 'g', 9)));
            // Moment arms are tens of mm, which scales float error, so the torque tolerance is
            // wider than the 1e-3 used for forces.
            QVERIFY((Mo - T).length() < 0.5);
        }
    }

    void actuatorMassLoadsItsLeg()
    {
        // Anywhere in the workspace, under gravity straight down: the
        // actuators' moving masses make each leg push harder by the axial
        // share of that mass's weight, 10 m u_z, and the legs' vertical
        // support is the whole weight carried, platform and payload plus
        // those shares: sum f_i u_z,i = 10 (mp + mpay) + sum 10 m u_z,i^2.
        const double platformMass = 1.5, payload = 2, actuatorMass = 0.4;
        ModelOptions light;
        light.platformMass = platformMass;
        light.platformCoGz = 10;
        ModelOptions heavy = light;
        heavy.actuatorMass = actuatorMass;
        setPayloadMass(payload);
        setPayloadCentreOfGravity(4, -3, 20);
        setMountingGravityVector(0, 0, -1);
        QRandomGenerator rng(23);
        for (int trial = 0; trial < 20; ++trial) {
            float p[6];
            randomPose(rng, p, 15, 8);
            const PoseOnFailure show("command pose", p);
            ST_KINEMATIC_RESULT without, with;
            // Each trial reloads the light and heavy models. load() leaves payload and gravity
            // alone, so both runs see the same loads and differ only in actuator mass.
            load(symmetricModel(light));
            engine()->pb_fn_ComputeAndCheckPose(without, p[0], p[1], p[2], p[3], p[4], p[5]);
            load(symmetricModel(heavy));
            engine()->pb_fn_ComputeAndCheckPose(with, p[0], p[1], p[2], p[3], p[4], p[5]);
            double support = 0, shares = 0;
            for (int i = 0; i < 6; ++i) {
                const QVector3D L = with.legVectors[i];
                const double uz = L.z() / std::sqrt(double(L.x()) * L.x() + double(L.y()) * L.y() +
                                                    double(L.z()) * L.z());
                QVERIFY(uz > 0.3); // upright legs: the share is a real extra load
                const double extra = with.legForces[i] - without.legForces[i];
                QVERIFY2(
                    std::fabs(extra - 10 * actuatorMass * uz) < 1e-5,
                    qPrintable(
                        QString("trial %1 leg %2: %3").arg(trial).arg(i).arg(extra, 0, 'g', 10)));
                // support sums each leg's vertical push. shares adds the weight of each actuator
                // carried along its leg, 10 m u_z, times u_z again for its vertical part.
                support += with.legForces[i] * uz;
                shares += 10 * actuatorMass * uz * uz;
            }
            const double expected = 10 * (platformMass + payload) + shares;
            QVERIFY2(std::fabs(support - expected) < 1e-4,
                     qPrintable(QString("trial %1: %2 vs %3")
                                    .arg(trial)
                                    .arg(support, 0, 'g', 10)
                                    .arg(expected, 0, 'g', 10)));
        }
    }

    void zeroGravityGivesZeroForces()
    {
        ModelOptions o;
        o.platformMass = 4;
        o.actuatorMass = 1;
        load(symmetricModel(o));
        setPayloadMass(5);
        // Zero gravity is written directly, since setMountingGravityVector would map it to
        // straight down.
        engine()->gravityDirection = QVector3D(0, 0, 0);
        ST_KINEMATIC_RESULT r;
        // Platform 4 kg, actuators 1 kg and payload 5 kg, yet with no direction every weight and
        // force is exactly 0 at any pose.
        engine()->pb_fn_ComputeAndCheckPose(r, 3, 2, 1, 1, 2, 3);
        for (double f : r.legForces)
            QCOMPARE(f, 0.0);
    }

    // A gravity vector's direction does not depend on its length: the leg
    // forces are those of the unit vector by the plain algorithm, and they
    // carry the whole weight (sum f_i u_i = -10 m g by hand). Only a zero or
    // non-finite vector has no direction and points down.
    void gravityDirectionOfAnyLength_data()
    {
        QTest::addColumn<QVector3D>("given");
        QTest::addColumn<QVector3D>("direction");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        QTest::newRow("0 0 -1e-7") << QVector3D(0, 0, -1e-7f) << QVector3D(0, 0, -1);
        QTest::newRow("1e-7 0 0") << QVector3D(1e-7f, 0, 0) << QVector3D(1, 0, 0);
        QTest::newRow("0 -3e-20 4e-20")
            << QVector3D(0, -3e-20f, 4e-20f) << QVector3D(0, -0.6f, 0.8f);
        QTest::newRow("smallest float") << QVector3D(0, 0, 1e-45f) << QVector3D(0, 0, 1);
        QTest::newRow("3e38 0 -3e38")
            << QVector3D(3e38f, 0, -3e38f) << QVector3D(float(M_SQRT1_2), 0, -float(M_SQRT1_2));
        QTest::newRow("0 0 -5") << QVector3D(0, 0, -5) << QVector3D(0, 0, -1);
        QTest::newRow("zero") << QVector3D(0, 0, 0) << QVector3D(0, 0, -1);
        QTest::newRow("NaN") << QVector3D(nan, 0, -1) << QVector3D(0, 0, -1);
        QTest::newRow("infinity") << QVector3D(0, inf, 0) << QVector3D(0, 0, -1);
    }
    void gravityDirectionOfAnyLength()
    {
        QFETCH(QVector3D, given);
        QFETCH(QVector3D, direction);
        ModelOptions o;
        o.platformMass = 2;
        o.platformCoGz = 10;
        load(symmetricModel(o));
        setPayloadMass(3);
        setPayloadCentreOfGravity(4, -2, 30);
        const float pose[6] = {2, -1, 3, 1, -2, 4};

        // The plain run uses the expected unit direction placed directly in the engine. The setter
        // then receives the raw vector and must arrive at that same direction.
        engine()->gravityDirection = direction;
        double torsions[6];
        for (int i = 0; i < 6; ++i)
            torsions[i] = engine()->referenceTorsions[i];
        ST_KINEMATIC_RESULT expected;
        kinref::inverseKinematics(*engine(), torsions, expected, pose, true, false);

        // Tiny, denormal and huge vectors must normalise without under- or overflow. Zero, NaN and
        // infinite vectors fall back to (0, 0, -1).
        setMountingGravityVector(given.x(), given.y(), given.z());
        const QVector3D g = engine()->gravityDirection;
        QVERIFY2((g - direction).length() < 1e-6f,
                 qPrintable(QString("%1 %2 %3").arg(g.x()).arg(g.y()).arg(g.z())));
        ST_KINEMATIC_RESULT r;
        engine()->pb_fn_ComputeAndCheckPose(r, pose[0], pose[1], pose[2], pose[3], pose[4],
                                            pose[5]);
        QVector3D support;
        for (int i = 0; i < 6; ++i) {
            QVERIFY2(std::fabs(r.legForces[i] - expected.legForces[i]) < 1e-4,
                     qPrintable(QString("leg %1: %2 vs %3")
                                    .arg(i)
                                    .arg(r.legForces[i])
                                    .arg(expected.legForces[i])));
            support += float(r.legForces[i]) * r.legVectors[i].normalized();
        }
        // The total weight is a 3 kg payload plus a 2 kg platform, so the legs supply 50 against
        // the direction: support + 50 × direction ≈ 0.
        QVERIFY((support + 50.0f * direction).length() < 1e-3f);
    }

    void jointAnglesAndModelNameSign_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("alongLeg");
        QTest::newRow("plain name") << "HEXA-TEST" << false;
        QTest::newRow("GOLVA") << "XGOLVA-2" << true;
        QTest::newRow("TRAVINE") << "TRAVINE" << true;
        QTest::newRow("lower case does not count") << "golva" << false;
    }
    void jointAnglesAndModelNameSign()
    {
        QFETCH(QString, name);
        QFETCH(bool, alongLeg);
        ModelOptions o;
        o.name = name;
        load(symmetricModel(o));
        ST_KINEMATIC_RESULT r;
        engine()->pb_fn_ComputeAndCheckPose(r, 0, 0, 0, 0, 0, 0);
        // Both reference directions are +z; the leg climbs at acos(H / L).
        const double alpha = std::acos(kH / std::sqrt(14000.0)) * 180 / M_PI;
        for (int i = 0; i < 6; ++i) {
            QVERIFY(std::fabs(r.fixedJointAngles[i] - alpha) < 1e-4);
            // A plain name measures against the leg: 180 - 47.47 = 132.53 deg. GOLVA and TRAVINE
            // give 47.47.
            QVERIFY(std::fabs(r.mobileJointAngles[i] - (alongLeg ? alpha : 180 - alpha)) < 1e-4);
        }
    }

    void withoutLoadsTheCallersFieldsStay()
    {
        ST_KINEMATIC_RESULT r;
        for (int i = 0; i < 6; ++i) {
            r.fixedJointAngles[i] = 11;
            r.mobileJointAngles[i] = 12;
            r.legForces[i] = 13;
            for (int k = 0; k < 6; ++k) {
                r.jacobian[i][k] = 14;
                r.jacobianInverse[i][k] = 15;
            }
        }
        // This command run has no loads, so the preset marker values 11..15 must remain.
        engine()->pb_fn_ComputeInverseKinematics(r, 1, 2, 3, 0, 0, 0, false, false);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(r.fixedJointAngles[i], 11.0);
            QCOMPARE(r.mobileJointAngles[i], 12.0);
            QCOMPARE(r.legForces[i], 13.0);
            QCOMPARE(r.jacobian[i][i], 14.0);
            QCOMPARE(r.jacobianInverse[i][i], 15.0);
        }
    }

    void resultIsValueInitialised()
    {
        // Built over garbage, a record read before or without a full run
        // holds zeros, identity matrices and true flags.
        alignas(ST_KINEMATIC_RESULT) unsigned char buffer[sizeof(ST_KINEMATIC_RESULT)];
        std::memset(buffer, 0xA5, sizeof buffer);
        // Placement new over 0xA5 bytes. Any field the constructor leaves unset would show as
        // garbage rather than the expected zeros, identity or true.
        ST_KINEMATIC_RESULT *r = new (buffer) ST_KINEMATIC_RESULT;
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(r->legLengths[i], 0.0);
            QCOMPARE(r->legForces[i], 0.0);
            QCOMPARE(r->fixedJointAngles[i], 0.0);
            QCOMPARE(r->mobileJointAngles[i], 0.0);
            QCOMPARE(r->legTorsions[i], 0.0);
            QVERIFY(r->legOk[i]);
            QCOMPARE(r->legVectors[i], QVector3D());
            for (int k = 0; k < 6; ++k) {
                QCOMPARE(r->jacobian[i][k], 0.0);
                QCOMPARE(r->jacobianInverse[i][k], 0.0);
            }
        }
        for (double v : r->summary)
            QCOMPARE(v, 0.0);
        QCOMPARE(r->status, 0);
        QVERIFY(r->platformOk);
        QVERIFY(r->machineMatrix.isIdentity());
        // The load fields keep the constructor's zeros after a run without loads.
        engine()->pb_fn_ComputeInverseKinematics(*r, 1, 0, 0, 0, 0, 0, false, false);
        QCOMPARE(r->fixedJointAngles[3], 0.0);
        QCOMPARE(r->jacobianInverse[2][2], 0.0);
        // The object was built with placement new, so its destructor is called explicitly and the
        // buffer is not freed.
        r->~ST_KINEMATIC_RESULT();
    }

    void singularMatrixGivesZeroForcesAndNoInvalidity()
    {
        // No geometry at all: every leg is a zero vector, so the static
        // matrix is zero. Stale forces in the record must not survive.
        // Zero leg vectors give base angles atan2(0, 0) = 0 and platform
        // angles atan2(0, -0) = 180; the platform range admits them.
        ST_PARAM_TABLE t = emptyModel();
        setField(t, E_PARAM_ID_adJoint_MobileAngle1_Max, six(M_PI));
        load(t);
        setMountingGravityVector(0, 0, -1);
        setPayloadMass(0);
        ST_KINEMATIC_RESULT r;
        for (double &f : r.legForces)
            f = 123.0;
        // QTest fails the test if this exact debug message is not emitted, so the singular path
        // must log it once.
        QTest::ignoreMessage(QtDebugMsg, "Singular matrix, can't find its inverse");
        engine()->pb_fn_ComputeAndCheckPose(r, 0, 0, 0, 0, 0, 0);
        for (double f : r.legForces)
            QCOMPARE(f, 0.0);
        // Zero forces pass the default limits, and the joint angles 0 and 180 fit their ranges, so
        // nothing is flagged.
        QCOMPARE(r.status, 0);
        QVERIFY(r.platformOk);
    }

    void missingModelAndShortFieldsReadAsZero()
    {
        // No model at all: nothing to index, every value reads 0.
        load(ST_PARAM_TABLE());
        // With no fields at all, every limit reads 0, so both travel ends are 0.
        engine()->pb_fn_UpdateLimitsInUserCS();
        for (int k = 0; k < 6; ++k) {
            QCOMPARE(engine()->travelMin[k], 0.0);
            QCOMPARE(engine()->travelMax[k], 0.0);
        }
        ST_KINEMATIC_RESULT r;
        for (double &f : r.legForces)
            f = 5.0;
        QTest::ignoreMessage(QtDebugMsg, "Singular matrix, can't find its inverse");
        engine()->pb_fn_ComputeAndCheckPose(r, 0, 0, 0, 0, 0, 0);
        for (double f : r.legForces)
            QCOMPARE(f, 0.0);
        // Only the platform joint angle of 180 deg (see above) is out of its
        // empty range.
        QCOMPARE(r.status, int(E_KINEMATIC_JOINT_LIMITS));
        // Every check fails the joint test, so no value is valid and the search returns the zero
        // command pose, which is 0 here.
        QCOMPARE(engine()->pb_fn_FindAxisTravelLimit(0, true, 0, 0, 0, 0, 0, 0), 0.0);

        // A set whose limit fields hold fewer values than the engine reads.
        ST_PARAM_TABLE t;
        ST_PARAM_DEF d;
        d.id = E_PARAM_ID_aMvt_Limit_mTp_Sup;
        d.type = E_PARAM_TYPE(1);
        // Only two of the six values the engine reads are present. Reads past them give 0, as they
        // do in num().
        d.count = 2;
        d.value = QVariant(QStringList{"0.03", "0.04"});
        t.ids << E_PARAM_ID_aMvt_Limit_mTp_Sup;
        t.defs.insert(E_PARAM_ID_aMvt_Limit_mTp_Sup, d);
        load(t);
        // 0.03 m and 0.04 m convert to 30 and 40 mm. Axes 2..5 read 0.
        QVERIFY(std::fabs(engine()->travelMax[0] - 30) < 1e-9);
        QVERIFY(std::fabs(engine()->travelMax[1] - 40) < 1e-9);
        for (int k = 2; k < 6; ++k)
            QCOMPARE(engine()->travelMax[k], 0.0);
    }

    void formatResultLine()
    {
        ST_KINEMATIC_RESULT r;
        QString expected;
        // Each of the 37 summary values prints with 9 decimals followed by ';'. The line ends with
        // CR LF.
        for (int k = 0; k < 37; ++k)
            expected += "0.000000000;";
        expected += "\r\n";
        QCOMPARE(CL_KinematicCalcul::pb_fn_FormatResultLine(r), expected);
        r.summary[0] = -1.5;
        r.summary[36] = 8;
        QVERIFY(
            CL_KinematicCalcul::pb_fn_FormatResultLine(r).startsWith("-1.500000000;0.000000000;"));
        QVERIFY(CL_KinematicCalcul::pb_fn_FormatResultLine(r).endsWith(";8.000000000;\r\n"));
    }

    // ---------------------------------------------------------- limit checks

    void limitBits_data()
    {
        // Each case changes the symmetric model (zero pose: legs sqrt(14000)
        // = 118.32 mm, fixed angle 47.47 deg, platform angle 132.53 deg,
        // forces -W/(6 cos a)) and checks one pose.
        QTest::addColumn<int>("caseId");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("badLegs"); // bit i: leg i not ok
        QTest::addColumn<bool>("platformOk");
        QTest::newRow("valid") << 0 << 0 << 0 << true;
        QTest::newRow("on the widened lower Tx limit") << 1 << 0 << 0 << true;
        QTest::newRow("0.001 below it") << 2 << 1 << 0 << false;
        QTest::newRow("on the widened upper Tz limit") << 3 << 0 << 0 << true;
        QTest::newRow("beyond the Rz limit") << 4 << 1 << 0 << false;
        QTest::newRow("actuator too long, leg 1") << 5 << 8 << 0x02 << true;
        QTest::newRow("actuator margin keeps it") << 6 << 0 << 0 << true;
        QTest::newRow("force, leg 2") << 7 << 64 << 0x04 << true;
        QTest::newRow("fixed joint, leg 3") << 8 << 16 << 0x08 << true;
        QTest::newRow("platform joint, leg 4") << 9 << 16 << 0x10 << true;
        QTest::newRow("joint margin keeps it") << 10 << 0 << 0 << true;
        QTest::newRow("payload at its maximum") << 11 << 0 << 0 << true;
        QTest::newRow("payload above") << 12 << 128 << 0 << false;
        QTest::newRow("one leg, every test") << 13 << (8 | 16 | 64) << 0x20 << true;
        QTest::newRow("union over legs and platform")
            << 14 << (1 | 8 | 16 | 64 | 128) << 0x07 << false;
    }
    void limitBits()
    {
        QFETCH(int, caseId);
        QFETCH(int, status);
        QFETCH(int, badLegs);
        QFETCH(bool, platformOk);

        ST_PARAM_TABLE t = symmetricModel();
        const double L = std::sqrt(14000.0) / 1000;                      // m
        const double alpha = std::acos(kH / std::sqrt(14000.0));         // rad
        // 2 kg spread over six legs at cos a = 80/118.32 gives 4.930 per leg.
        const double force = 10.0 * 2.0 / (6 * kH / std::sqrt(14000.0)); // 2 kg payload
        QVector<double> v;
        float pose[6] = {0, 0, 0, 0, 0, 0};
        double payload = 2;
        // Dyadic limits: -15.625 mm with a 1.953125 mm offset is exact in
        // float and double, so the pose can sit on the widened bound.
        setField(t, E_PARAM_ID_aMvt_Limit_mTp_Inf, {-0.015625, -0.05, -0.05, -0.2, -0.2, -0.2});
        setField(t, E_PARAM_ID_aMvt_Limit_mTp_Sup, {0.05, 0.05, 0.0234375, 0.2, 0.2, 0.02});
        setField(t, E_PARAM_ID_aMvt_OffsetToSoftLimit, {0.001953125, 0, 0.001953125, 0, 0, 0});
        switch (caseId) {
        case 1:
            // -15.625 - 1.953125 = -17.578125 mm, exactly on the widened lower Tx bound, which
            // passes.
            pose[0] = -17.578125f;
            break;
        case 2:
            // 0.001 mm below the widened bound, so bit 1 is set.
            pose[0] = -17.579125f;
            break;
        case 3:
            // 23.4375 + 1.953125 = 25.390625 mm, exactly on the widened upper Tz bound.
            pose[2] = 25.390625f;
            break;
        case 4:
            // The Rz upper limit of 0.02 rad is 1.146 deg; the pose lies 0.01 deg beyond it.
            pose[5] = float(0.02 / 0.017453292519943295 + 0.01);
            break;
        case 5:
            // Leg 1's maximum is 0.1 mm below its 118.32 mm zero-pose length, so only leg 1 fails,
            // with bit 8.
            v = six(0.16);
            v[1] = L - 0.0001;
            setField(t, E_PARAM_ID_adActuator_Max, v);
            break;
        case 6:
            v = six(0.16);
            v[1] = L - 0.0001;
            setField(t, E_PARAM_ID_adActuator_Max, v);
            // A delta of 0.2 mm raises the maximum to 0.1 mm above the length, so the leg passes.
            setField(t, E_PARAM_ID_adActuator_DeltaLimit, six(0.0002));
            break;
        case 7:
            v = six(1000);
            // Leg 2's force maximum is 0.5 below the 4.930 it carries.
            v[2] = force - 0.5;
            setField(t, E_PARAM_ID_adActuator_TorqueForce_Static_Max, v);
            break;
        case 8:
            v = six(89.0 * M_PI / 180);
            // Leg 3's fixed angle maximum is 0.001 rad below alpha.
            v[3] = alpha - 0.001;
            setField(t, E_PARAM_ID_adJoint_FixedAngle1_Max, v);
            break;
        case 9:
            v = six(91.0 * M_PI / 180);
            // Leg 4's platform angle minimum is 0.001 rad above 180 - alpha.
            v[4] = M_PI - alpha + 0.001;
            setField(t, E_PARAM_ID_adJoint_MobileAngle1_Min, v);
            break;
        case 10:
            v = six(89.0 * M_PI / 180);
            v[3] = alpha - 0.001;
            setField(t, E_PARAM_ID_adJoint_FixedAngle1_Max, v);
            // A margin of 0.002 rad widens the range past the 0.001 rad shortfall.
            setField(t, E_PARAM_ID_adJoint_DeltaUJ, six(0.002));
            break;
        case 11:
            // A payload equal to the maximum of 10 passes; any payload above it sets bit 128.
            payload = 10;
            break;
        case 12:
            payload = 10.0000001;
            break;
        case 13:
            // Leg 5 fails on length, force and both joint angles. The bits combine, but legOk is a
            // single flag.
            v = six(0.16);
            v[5] = L - 0.0001;
            setField(t, E_PARAM_ID_adActuator_Max, v);
            v = six(1000);
            v[5] = force - 0.5;
            setField(t, E_PARAM_ID_adActuator_TorqueForce_Static_Max, v);
            v = six(89.0 * M_PI / 180);
            v[5] = alpha - 0.001;
            setField(t, E_PARAM_ID_adJoint_FixedAngle1_Max, v);
            v = six(91.0 * M_PI / 180);
            v[5] = M_PI - alpha + 0.001;
            setField(t, E_PARAM_ID_adJoint_MobileAngle1_Min, v);
            break;
        case 14:
            // Tx -20 is beyond -17.578 (bit 1) and the payload is above the maximum (bit 128). Leg
            // 0's 200 mm minimum exceeds its length (bit 8), leg 1's maximum force of 0 is below
            // its positive compression (bit 64), and leg 2's fixed minimum of 1.6 rad exceeds
            // alpha (bit 16).
            pose[0] = -20;
            payload = 11;
            v = six(0.09);
            v[0] = 0.2;
            setField(t, E_PARAM_ID_adActuator_Min, v);
            v = six(1000);
            v[1] = 0;
            setField(t, E_PARAM_ID_adActuator_TorqueForce_Static_Max, v);
            v = six(0);
            v[2] = 1.6;
            setField(t, E_PARAM_ID_adJoint_FixedAngle1_Min, v);
            break;
        default:
            break;
        }
        // The payload and gravity are set after the load because the load does not change them,
        // and the last test's values must not count.
        load(t);
        setPayloadMass(payload);
        setMountingGravityVector(0, 0, -1);
        const PoseOnFailure show("command pose", pose);
        ST_KINEMATIC_RESULT r;
        engine()->pb_fn_ComputeAndCheckPose(r, pose[0], pose[1], pose[2], pose[3], pose[4],
                                            pose[5]);
        QCOMPARE(r.status, status);
        QCOMPARE(r.platformOk, platformOk);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(r.legOk[i], !(badLegs & (1 << i)));
        // The summary repeats the status and each result field in its fixed slot.
        QCOMPARE(r.summary[36], double(status));
        for (int k = 0; k < 6; ++k) {
            QCOMPARE(r.summary[k], double(r.commandPose[k]));
            QCOMPARE(r.summary[6 + k], double(r.machinePose[k]));
            QCOMPARE(r.summary[12 + k], r.legLengths[k]);
            QCOMPARE(r.summary[18 + k], r.fixedJointAngles[k]);
            QCOMPARE(r.summary[24 + k], r.mobileJointAngles[k]);
            QCOMPARE(r.summary[30 + k], r.legForces[k]);
        }
    }

    void modelChangeIsSeenByTheChecks()
    {
        // The engine keeps converted limits per parameter set; writing the
        // set in place must be seen by the next check.
        ST_KINEMATIC_RESULT r;
        engine()->pb_fn_ComputeAndCheckPose(r, 0, 0, 0, 0, 0, 0);
        QCOMPARE(r.status, 0);
        // Writes directly into the engine's own table, with no load() call in between.
        setField(engine()->parameterFile.paramTable, E_PARAM_ID_adActuator_Min, six(0.13));
        engine()->pb_fn_ComputeAndCheckPose(r, 0, 0, 0, 0, 0, 0);
        QCOMPARE(r.status, 8);
        engine()->parameterFile.paramTable = symmetricModel();
        engine()->pb_fn_ComputeAndCheckPose(r, 0, 0, 0, 0, 0, 0);
        QCOMPARE(r.status, 0);
        // The object frame written directly is seen too.
        engine()->objectFrameMatrix = CL_Math3D::pb_fn_PoseToMatrix(0, 0, 60, 0, 0, 0);
        engine()->pb_fn_ComputeAndCheckPose(r, 0, 0, 0, 0, 0, 0);
        // An object frame 60 mm up puts the platform 60 mm down. The legs then rise only 20 mm,
        // for a length of sqrt(7600 + 400) = 89.4 mm below the 90 mm minimum, and z = -60 is
        // outside ±50.
        QCOMPARE(r.machinePose[2], -60.0f);
        QCOMPARE(r.status, 1 | 8); // legs 20 mm high: too short, joints still fine
    }

    // ---------------------------------------------------------- travel search

    void searchFindsTheBoundaryWithinTwiceTheTolerance_data()
    {
        QTest::addColumn<int>("axis");
        QTest::addColumn<double>("low"); // valid range of the axis, mm or deg
        QTest::addColumn<double>("high");
        QTest::newRow("Tx") << 0 << -20.004 << 35.2;
        QTest::newRow("Ty") << 1 << -7.5 << 12.25;
        QTest::newRow("Tz") << 2 << -33.3 << 1.7;
        QTest::newRow("Rz") << 5 << -2.3456 << 4.5;
    }
    void searchFindsTheBoundaryWithinTwiceTheTolerance()
    {
        QFETCH(int, axis);
        QFETCH(double, low);
        QFETCH(double, high);
        const double tol = axis < 3 ? 0.01 : 0.001;
        ST_PARAM_TABLE t = symmetricModel();
        // Actuator and joint limits are opened wide, so only the searched axis's platform limit
        // bounds the workspace.
        setField(t, E_PARAM_ID_adActuator_Min, six(0.01));
        setField(t, E_PARAM_ID_adActuator_Max, six(0.3));
        setField(t, E_PARAM_ID_adJoint_FixedAngle1_Max, six(M_PI));
        setField(t, E_PARAM_ID_adJoint_MobileAngle1_Min, six(0));
        QVector<double> inf = {-0.05, -0.05, -0.05, -0.2, -0.2, -0.2},
                        sup = {0.05, 0.05, 0.05, 0.2, 0.2, 0.2};
        // Limits are stored in metres or radians, so the test values in mm or deg are divided by
        // 1000 or by 180/π.
        const double unit = axis < 3 ? 1000 : 1 / 0.017453292519943295;
        inf[axis] = low / unit;
        sup[axis] = high / unit;
        setField(t, E_PARAM_ID_aMvt_Limit_mTp_Inf, inf);
        setField(t, E_PARAM_ID_aMvt_Limit_mTp_Sup, sup);
        load(t);
        // A travel range of ±50 mm or ±10 deg gives a 1 mm or 0.2 deg step, and it starts outside
        // the valid range.
        engine()->travelMin[axis] = axis < 3 ? -50 : -10;
        engine()->travelMax[axis] = axis < 3 ? 50 : 10;
        // The bounds go through the same converter as the engine, so rounding matches. Bisection
        // stops once h ≤ tol, which places the result within 2 tol of the bound.
        const double lowBound =
            CL_GuiManager::pb_fn_ConvertToSI(low / unit, axis < 3 ? "mm" : "deg", false);
        const double highBound =
            CL_GuiManager::pb_fn_ConvertToSI(high / unit, axis < 3 ? "mm" : "deg", false);

        const double mn = engine()->pb_fn_FindAxisTravelLimit(axis, false, 0, 0, 0, 0, 0, 0);
        const double mx = engine()->pb_fn_FindAxisTravelLimit(axis, true, 0, 0, 0, 0, 0, 0);
        QVERIFY2(mn >= lowBound - 1e-4 && mn <= lowBound + 2 * tol,
                 qPrintable(QString::number(mn, 'g', 12)));
        QVERIFY2(mx <= highBound + 1e-4 && mx >= highBound - 2 * tol,
                 qPrintable(QString::number(mx, 'g', 12)));
        // The results are valid poses.
        float p[6] = {0, 0, 0, 0, 0, 0};
        const PoseOnFailure show("checked pose", p);
        ST_KINEMATIC_RESULT r;
        // Each search result must itself pass the check, because the search only ever keeps valid
        // probes.
        p[axis] = float(mn);
        engine()->pb_fn_ComputeAndCheckPose(r, p[0], p[1], p[2], p[3], p[4], p[5]);
        QCOMPARE(r.status, 0);
        p[axis] = float(mx);
        engine()->pb_fn_ComputeAndCheckPose(r, p[0], p[1], p[2], p[3], p[4], p[5]);
        QCOMPARE(r.status, 0);
    }

    void searchWalksPastTheTravelEnd()
    {
        // The workspace reaches to 50 mm while the travel range stops at 1:
        // the walk goes on in 0.02 mm steps past B and finds 50.
        ST_PARAM_TABLE t = symmetricModel();
        setField(t, E_PARAM_ID_adActuator_Min, six(0.01));
        setField(t, E_PARAM_ID_adActuator_Max, six(0.3));
        setField(t, E_PARAM_ID_adJoint_FixedAngle1_Max, six(M_PI));
        setField(t, E_PARAM_ID_adJoint_MobileAngle1_Min, six(0));
        load(t);
        // A range of -1..1 gives a step of 2/100 = 0.02 mm.
        engine()->travelMin[2] = -1;
        engine()->travelMax[2] = 1;
        // 0.05 m converts to 50 mm, the platform's Tz limit, which is the boundary here.
        const double bound = CL_GuiManager::pb_fn_ConvertToSI(0.05, "mm", false);
        const double mx = engine()->pb_fn_FindAxisTravelLimit(2, true, 0, 0, 0, 0, 0, 0);
        // Checks see the value rounded to float.
        QVERIFY2(double(float(mx)) <= bound && mx >= bound - 0.02,
                 qPrintable(QString::number(mx, 'g', 17)));
    }

    void searchStopsAfter5000Steps()
    {
        // Valid far beyond what 5000 steps of 0.02 mm reach: the walk ends on
        // its 5000th value, B + 4999 steps, and the bracket's other end is
        // still Z = 0 below it, so that value is the result.
        ST_PARAM_TABLE t = symmetricModel();
        setField(t, E_PARAM_ID_aMvt_Limit_mTp_Inf, {-1, -1, -1, -1, -1, -1});
        setField(t, E_PARAM_ID_aMvt_Limit_mTp_Sup, {1, 1, 1, 1, 1, 1});
        setField(t, E_PARAM_ID_adActuator_Min, six(0.0));
        setField(t, E_PARAM_ID_adActuator_Max, six(10.0));
        setField(t, E_PARAM_ID_adJoint_FixedAngle1_Min, six(-10));
        setField(t, E_PARAM_ID_adJoint_FixedAngle1_Max, six(10));
        setField(t, E_PARAM_ID_adJoint_MobileAngle1_Min, six(-10));
        setField(t, E_PARAM_ID_adJoint_MobileAngle1_Max, six(10));
        load(t);
        engine()->travelMin[0] = -1;
        engine()->travelMax[0] = 1;
        double v = 1;
        // Rebuilds v by the same 4999 repeated double additions the walk makes, so the result can
        // be compared exactly rather than with 1 + 4999 × 0.02.
        for (int n = 1; n < 5000; ++n)
            v = v + 0.02;
        const double mx = engine()->pb_fn_FindAxisTravelLimit(0, true, 0, 0, 0, 0, 0, 0);
        QCOMPARE(mx, v);
        double torsions[6];
        std::memcpy(torsions, engine()->referenceTorsions, sizeof torsions);
        const float zero[6] = {0, 0, 0, 0, 0, 0};
        int checks = 0;
        QCOMPARE(kinref::travelLimit(*engine(), torsions, 0, true, zero, &checks), v);
        QCOMPARE(checks, 5001); // the start and 5000 walk checks, no bisection
    }

    void searchWithZeroTravelRange()
    {
        // A = B = 10: the step is 0 and the walk stays on 10 until its cap.
        // The maximum search then has lower = 10 above upper = Z = 0 and
        // returns 10; the minimum search bisects down from 10 towards 0
        // (5, 2.5, ... all valid) until the half-width falls to 0.01.
        engine()->travelMin[0] = 10;
        engine()->travelMax[0] = 10;
        QCOMPARE(engine()->pb_fn_FindAxisTravelLimit(0, true, 0, 0, 0, 0, 0, 0), 10.0);
        QCOMPARE(engine()->pb_fn_FindAxisTravelLimit(0, false, 0, 0, 0, 0, 0, 0), 0.01953125);
        double torsions[6];
        std::memcpy(torsions, engine()->referenceTorsions, sizeof torsions);
        const float zero[6] = {0, 0, 0, 0, 0, 0};
        int checks = 0;
        QCOMPARE(kinref::travelLimit(*engine(), torsions, 0, false, zero, &checks), 0.01953125);
        QCOMPARE(checks, 1 + 5000 + 9);
    }

    void searchWithNoValidValueReturnsZ()
    {
        // The shifted user frame makes Z = -3 and 4 on x and y, so returning Z is distinct from
        // returning 0.
        setUserCoordinateSystem(3, -4, 0, 0, 0, 0);
        engine()->pb_fn_UpdateLimitsInUserCS();
        // Every pose fails the payload test and sets bit 128, so the walk never changes side and
        // runs its full 5000 steps.
        setPayloadMass(20); // above the maximum of 10: nothing is valid
        const float pose[6] = {1, 2, 3, 0.5f, 0, 0};
        for (int axis = 0; axis < 6; ++axis)
            for (bool up : {false, true})
                QCOMPARE(engine()->pb_fn_FindAxisTravelLimit(axis, up, pose[0], pose[1], pose[2],
                                                             pose[3], pose[4], pose[5]),
                         engine()->zeroCommandPose[axis]);
        // The plain search agrees after its 10000 checks, on two axes.
        double torsions[6];
        std::memcpy(torsions, engine()->referenceTorsions, sizeof torsions);
        QCOMPARE(kinref::travelLimit(*engine(), torsions, 0, true, pose),
                 engine()->zeroCommandPose[0]);
        QCOMPARE(kinref::travelLimit(*engine(), torsions, 4, false, pose),
                 engine()->zeroCommandPose[4]);
    }

    // Numbers past single precision: a frame at 1e100 mm is infinite as a
    // float and the machine pose NaN; an infinite centre of gravity or a NaN
    // mass makes the forces NaN. No "outside the limit?" comparison fails
    // for NaN, so each such pose must be refused as outside the workspace,
    // by the check and by the travel search alike. Frames at 1e6 mm stay
    // finite and are judged as ever.
    void nonFiniteNumbersFailTheCheck_data()
    {
        QTest::addColumn<int>("setUp");
        QTest::addColumn<QVector<float>>("pose");
        QTest::addColumn<bool>("finite");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("frames at 1e100 mm, Rx 1") << 0 << QVector<float>{0, 0, 0, 1, 0, 0} << false;
        QTest::newRow("frames at 1e100 mm, zero pose") << 0 << QVector<float>(6, 0) << false;
        QTest::newRow("NaN command") << 1 << QVector<float>{nan, 0, 0, 0, 0, 0} << false;
        QTest::newRow("infinite centre of gravity")
            << 2 << QVector<float>{1, 0, 2, 0, 0, 0} << false;
        QTest::newRow("NaN payload mass") << 3 << QVector<float>{1, 0, 2, 0, 0, 0} << false;
        QTest::newRow("frames at 1e6 mm, zero pose") << 4 << QVector<float>(6, 0) << true;
        QTest::newRow("frames at 1e6 mm, Rx 1") << 4 << QVector<float>{0, 0, 0, 1, 0, 0} << true;
    }
    void nonFiniteNumbersFailTheCheck()
    {
        QFETCH(int, setUp);
        QFETCH(QVector<float>, pose);
        QFETCH(bool, finite);
        setMountingGravityVector(0, 0, -1);
        setPayloadMass(2);
        // 1e100 overflows to +infinity as a float.
        const float huge = float(1e100);
        if (setUp == 0) {
            setUserCoordinateSystem(0, 0, huge, 0, 0, 0);
            setObjectCoordinateSystem(0, 0, huge, 0, 0, 0);
        } else if (setUp == 2) {
            setPayloadCentreOfGravity(0, 0, std::numeric_limits<float>::infinity());
        } else if (setUp == 3) {
            setPayloadMass(std::numeric_limits<double>::quiet_NaN());
        } else if (setUp == 4) {
            setUserCoordinateSystem(0, 0, 1e6f, 0, 0, 0);
            setObjectCoordinateSystem(0, 0, 1e6f, 0, 0, 0);
        }
        // The limits are updated after the frames, and the search needs them.
        engine()->pb_fn_UpdateLimitsInUserCS();
        const float *p = pose.constData();
        ST_KINEMATIC_RESULT r;
        engine()->pb_fn_ComputeAndCheckPose(r, p[0], p[1], p[2], p[3], p[4], p[5]);
        // The engine's status must equal the plain check's status bit for bit, in the finite cases
        // and the non-finite ones alike.
        double torsions[6];
        std::memcpy(torsions, engine()->referenceTorsions, sizeof torsions);
        ST_KINEMATIC_RESULT expected;
        kinref::checkPose(*engine(), torsions, expected, p);
        QCOMPARE(r.status, expected.status);
        bool allFinite = true;
        for (int k = 0; k < 6; ++k)
            allFinite = allFinite && std::isfinite(r.machinePose[k]) &&
                        std::isfinite(r.legLengths[k]) && std::isfinite(r.legForces[k]);
        // Only the 1e6 mm set-ups keep every length, force and machine value finite.
        QCOMPARE(allFinite, finite);
        if (finite) {
            // By hand: 1e6 mm cancel exactly at the zero pose; a turn of one
            // degree about a point 1 km up swings the platform 17 m away.
            if (p[3] == 0)
                QCOMPARE(r.status, 0);
            else
                QVERIFY(r.status & E_KINEMATIC_FACTORY_WORKSPACE);
            return;
        }
        QVERIFY(r.status & E_KINEMATIC_FACTORY_WORKSPACE);
        QVERIFY(!r.platformOk);
        QCOMPARE(r.summary[36], double(r.status));
        // Set-ups 2 and 3 spoil the forces at every pose, whatever value the search tries, so
        // every search ends on Z.
        if (setUp >= 2) {
            // No value is valid: every search ends on the zero position.
            for (int axis = 0; axis < 6; ++axis)
                for (bool up : {false, true})
                    QCOMPARE(engine()->pb_fn_FindAxisTravelLimit(axis, up, p[0], p[1], p[2], p[3],
                                                                 p[4], p[5]),
                             engine()->zeroCommandPose[axis]);
            QCOMPARE(kinref::travelLimit(*engine(), torsions, 2, true, p),
                     engine()->zeroCommandPose[2]);
        }
    }

    // ---------------------------------------------------------- against the plain algorithm

    void checksMatchThePlainAlgorithmBitForBit_data()
    {
        QTest::addColumn<int>("setup");
        QTest::newRow("identity frames") << 0;
        QTest::newRow("frames, payload, gravity") << 1;
        QTest::newRow("screw, GOLVA, masses") << 2;
        QTest::newRow("tilted gravity, tight limits") << 3;
    }
    void checksMatchThePlainAlgorithmBitForBit()
    {
        QFETCH(int, setup);
        comparisonSetup(setup);

        // The seed depends on the setup, so each setup draws its own 300 poses, the same ones on
        // every run.
        QRandomGenerator rng(100 + setup);
        int valid = 0;
        for (int trial = 0; trial < 300; ++trial) {
            float p[6];
            randomPose(rng, p, 30, 8);
            const PoseOnFailure show("command pose", p);
            double torsions[6];
            // The plain algorithm gets a copy of the engine's reference torsions. A command run
            // only reads it.
            std::memcpy(torsions, engine()->referenceTorsions, sizeof torsions);
            ST_KINEMATIC_RESULT fast, plain;
            engine()->pb_fn_ComputeAndCheckPose(fast, p[0], p[1], p[2], p[3], p[4], p[5]);
            kinref::checkPose(*engine(), torsions, plain, p);
            const QString d = differs(fast, plain);
            QVERIFY2(d.isEmpty(), qPrintable(QString("trial %1: %2").arg(trial).arg(d)));
            // Counts the valid poses, so the final check can confirm that both valid and failing
            // results were compared.
            valid += fast.status == 0;

            ST_KINEMATIC_RESULT fast2, plain2;
            // The same pose without loads must match too, with the load fields left at their
            // constructor values.
            engine()->pb_fn_ComputeInverseKinematics(fast2, p[0], p[1], p[2], p[3], p[4], p[5],
                                                     false, false);
            kinref::inverseKinematics(*engine(), torsions, plain2, p, false, false);
            QVERIFY(differs(fast2, plain2).isEmpty());
        }
        // Both outcomes were exercised.
        QVERIFY2(valid > 10 && valid < 290, qPrintable(QString::number(valid)));
    }

    // Poses worth keeping, and failing cases of the random comparisons pasted
    // back: setup as above, then the six values the failure printed.
    void checksMatchThePlainAlgorithmAtListedPoses_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<float>("tx");
        QTest::addColumn<float>("ty");
        QTest::addColumn<float>("tz");
        QTest::addColumn<float>("rx");
        QTest::addColumn<float>("ry");
        QTest::addColumn<float>("rz");
        QTest::newRow("zero") << 0 << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f;
        QTest::newRow("zero with frames") << 1 << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f;
        // Ry 90 deg is where Euler decomposition loses an axis.
        QTest::newRow("Ry 90, gimbal") << 2 << 0.0f << 0.0f << 0.0f << 0.0f << 90.0f << 0.0f;
        // Rx 180 deg exactly, where the sign of a zero decides between +180 and -180.
        QTest::newRow("Rx 180") << 2 << 0.0f << 0.0f << 0.0f << 180.0f << 0.0f << 0.0f;
        // Setup 3's tight limits fail this pose in several ways at once.
        QTest::newRow("far out") << 3 << 45.0f << -45.0f << 30.0f << 12.5f << -12.5f << 20.0f;
    }
    void checksMatchThePlainAlgorithmAtListedPoses()
    {
        QFETCH(int, setup);
        QFETCH(float, tx);
        QFETCH(float, ty);
        QFETCH(float, tz);
        QFETCH(float, rx);
        QFETCH(float, ry);
        QFETCH(float, rz);
        comparisonSetup(setup);
        const float p[6] = {tx, ty, tz, rx, ry, rz};
        double torsions[6];
        std::memcpy(torsions, engine()->referenceTorsions, sizeof torsions);
        ST_KINEMATIC_RESULT fast, plain;
        engine()->pb_fn_ComputeAndCheckPose(fast, tx, ty, tz, rx, ry, rz);
        kinref::checkPose(*engine(), torsions, plain, p);
        const QString d = differs(fast, plain);
        QVERIFY2(d.isEmpty(), qPrintable(d));
        ST_KINEMATIC_RESULT fast2, plain2;
        engine()->pb_fn_ComputeInverseKinematics(fast2, tx, ty, tz, rx, ry, rz, false, false);
        kinref::inverseKinematics(*engine(), torsions, plain2, p, false, false);
        QVERIFY2(differs(fast2, plain2).isEmpty(), qPrintable(differs(fast2, plain2)));
    }

    void searchesMatchThePlainAlgorithm()
    {
        ModelOptions o;
        o.platformMass = 1;
        o.actuatorMass = 0.1;
        ST_PARAM_TABLE t = symmetricModel(o);
        setField(t, E_PARAM_ID_adActuator_TorqueForce_Static_Max, six(30));
        load(t);
        // A turned, shifted user frame and a 30 N force cap make the workspace depend on the
        // frames and the loads.
        setUserCoordinateSystem(2, 1, 0, 0, 0, 15);
        setPayloadMass(3);
        setMountingGravityVector(0, 0, -1);
        engine()->pb_fn_UpdateLimitsInUserCS();
        QRandomGenerator rng(77);
        double torsions[6];
        std::memcpy(torsions, engine()->referenceTorsions, sizeof torsions);
        for (int trial = 0; trial < 6; ++trial) {
            float p[6];
            randomPose(rng, p, 10, 5);
            const PoseOnFailure show("start pose", p);
            // All twelve searches, both directions on six axes, are compared bit for bit from each
            // start pose.
            for (int axis = 0; axis < 6; ++axis)
                for (bool up : {false, true}) {
                    const double fast = engine()->pb_fn_FindAxisTravelLimit(axis, up, p[0], p[1],
                                                                            p[2], p[3], p[4], p[5]);
                    const double plain = kinref::travelLimit(*engine(), torsions, axis, up, p);
                    QVERIFY2(sameBits(fast, plain),
                             qPrintable(QString("trial %1 axis %2 %3: %4 vs %5")
                                            .arg(trial)
                                            .arg(axis)
                                            .arg(up)
                                            .arg(fast, 0, 'g', 17)
                                            .arg(plain, 0, 'g', 17)));
                }
        }
    }

    // ---------------------------------------------------------- demo model

    void demoModel()
    {
        const QString path = hexDemoModelPath();
        QVERIFY2(QFile::exists(path),
                 qPrintable(path + " is built with the project (target hex_models)"));
        ST_PARAM_TABLE t;
        // The demo file is expected to be formalism version 1, and that version's definitions are
        // parsed before its values are read.
        const int version = readVqmFile(path);
        QCOMPARE(version, 1);
        parseFormalism(t, getFormalismText(version));
        readAllValues(t);
        load(t);
        setMountingGravityVector(0, 0, -1);
        setPayloadMass(0);
        engine()->pb_fn_UpdateLimitsInUserCS();

        ST_KINEMATIC_RESULT r;
        engine()->pb_fn_ComputeAndCheckPose(r, 0, 0, 0, 0, 0, 0);
        QCOMPARE(r.status, 0);
        QString ranges;
        for (int axis = 0; axis < 6; ++axis) {
            const double mn = engine()->pb_fn_FindAxisTravelLimit(axis, false, 0, 0, 0, 0, 0, 0);
            const double mx = engine()->pb_fn_FindAxisTravelLimit(axis, true, 0, 0, 0, 0, 0, 0);
            // From the zero pose, every axis must reach at least 0.1 mm or deg in both directions.
            QVERIFY2(mn < -0.1 && mx > 0.1,
                     qPrintable(QString("axis %1: %2 .. %3").arg(axis).arg(mn).arg(mx)));
            ranges += QString(" [%1, %2]").arg(mn, 0, 'f', 3).arg(mx, 0, 'f', 3);
        }
        qInfo("demo model travel from zero:%s", qPrintable(ranges));

        // Its screw actuators and real geometry against the plain algorithm,
        // with a payload and frames.
        setUserCoordinateSystem(0, 0, 10, 0, 0, 5);
        setObjectCoordinateSystem(2, 0, 30, 0, 3, 0);
        setPayloadMass(2);
        setPayloadCentreOfGravity(0, 5, 20);
        engine()->pb_fn_UpdateLimitsInUserCS();
        QRandomGenerator rng(31);
        double torsions[6];
        // The torsions are copied once, since every plain run in the loop is a command run and
        // only reads them.
        std::memcpy(torsions, engine()->referenceTorsions, sizeof torsions);
        int valid = 0;
        for (int trial = 0; trial < 200; ++trial) {
            float p[6];
            randomPose(rng, p, 25, 15);
            const PoseOnFailure show("command pose", p);
            ST_KINEMATIC_RESULT fast, plain;
            engine()->pb_fn_ComputeAndCheckPose(fast, p[0], p[1], p[2], p[3], p[4], p[5]);
            kinref::checkPose(*engine(), torsions, plain, p);
            const QString d = differs(fast, plain);
            QVERIFY2(d.isEmpty(), qPrintable(QString("trial %1: %2").arg(trial).arg(d)));
            valid += fast.status == 0;
            // Only the first three poses are searched, since each plain search can take thousands
            // of checks.
            if (trial < 3)
                for (int axis = 0; axis < 6; ++axis)
                    for (bool up : {false, true}) {
                        const double a = engine()->pb_fn_FindAxisTravelLimit(
                            axis, up, p[0], p[1], p[2], p[3], p[4], p[5]);
                        QVERIFY(sameBits(a, kinref::travelLimit(*engine(), torsions, axis, up, p)));
                    }
        }
        QVERIFY2(valid > 5 && valid < 195, qPrintable(QString::number(valid)));
        // A machine-pose run takes new reference torsions, as the plain one does.
        ST_KINEMATIC_RESULT fast, plain;
        const float q[6] = {1, -2, 3, 4, -5, 6};
        // The machine-pose run replaces the reference torsions in the engine and in the copy, and
        // both must agree bit for bit.
        engine()->pb_fn_ComputeInverseKinematics(fast, q[0], q[1], q[2], q[3], q[4], q[5], false,
                                                 true);
        kinref::inverseKinematics(*engine(), torsions, plain, q, false, true);
        QVERIFY(differs(fast, plain).isEmpty());
        for (int i = 0; i < 6; ++i)
            QVERIFY(sameBits(engine()->referenceTorsions[i], torsions[i]));
        // Reloading reruns the zero-pose reference run, undoing the machine run's torsions, before
        // the frames are reset.
        load(t);
        resetFrames();
        setMountingGravityVector(0, 0, -1);
        engine()->pb_fn_UpdateLimitsInUserCS();
        // With a payload within its maximum the zero pose stays valid.
        const double payloadMax = getParamValues(t, E_PARAM_ID_dPayload_Max).value(0).toDouble();
        setPayloadMass(payloadMax);
        // The payload at its maximum stays valid, because only a payload above the maximum sets
        // bit 128.
        engine()->pb_fn_ComputeAndCheckPose(r, 0, 0, 0, 0, 0, 0);
        QVERIFY2(r.status == 0, qPrintable(QString::number(r.status)));
        setPayloadMass(0);
    }
};

HEX_TEST_MAIN_CORE(TestKinematics)
#include "tst_kinematics.moc"
