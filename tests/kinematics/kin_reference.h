// Straightforward engine written step by step from the algorithm, without
// any of the engine's shortcuts: it rereads and converts every model value at
// every call, decomposes frames through a fresh Qt3D transform, inverts the
// static matrix by plain recursive cofactors and runs every check of the
// travel search. The tests compare the engine with it bit for bit; the
// benchmark times it as the "before" figure.
#pragma once

#include "core/cl_kinematiccalcul.h"
#include "core/cl_math3d.h"
#include "gui/cl_guimanager.h"

#include <QQuaternion>
#include <QStringList>
#include <Qt3DCore/QTransform>

#include <cmath>

namespace kinref {

inline double num(const QStringList &v, int i)
{
    return i < v.size() ? v.at(i).toDouble() : 0.0;
}

// Converts a stored model length to millimetres. The tests pass the same converter call 0.05 from
// a limit field and compare the result with a 50 mm travel limit.
inline double mm(double v)
{
    return CL_GuiManager::pb_fn_ConvertToSI(v, "mm", false);
}

// Converts a stored model angle to degrees, the counterpart of mm(). A limit stored as 0.1 reads
// back as 0.1 × 180/π degrees.
inline double deg(double v)
{
    return CL_GuiManager::pb_fn_ConvertToSI(v, "deg", false);
}

// The pose's angles are in degrees, but the matrix builder takes radians, so they are converted
// first. Translation passes through unchanged in mm.
inline QMatrix4x4 poseMatrix(const float p[6])
{
    const QVector3D r = CL_Math3D::pb_fn_DegToRad(p[3], p[4], p[5]);
    return CL_Math3D::pb_fn_PoseToMatrix(p[0], p[1], p[2], r.x(), r.y(), r.z());
}

// Builds a new Qt3D transform at every call, so no earlier decomposition can influence this one.
// The engine keeps a single transform, and matrixToPoseMatchesAFreshTransform holds it to these
// exact bits. Translation is read directly. Rotation goes quaternion, then rotation matrix, then
// Euler radians, then degrees, and each stage's float rounding is part of the result the tests
// compare.
inline void matrixToPose(const QMatrix4x4 &m, float out[6])
{
    Qt3DCore::QTransform transform;
    transform.setMatrix(m);
    const QVector3D t = transform.translation();
    const QVector3D e =
        CL_Math3D::pb_fn_RotationMatrixToEuler(transform.rotation().toRotationMatrix());
    const QVector3D d = CL_Math3D::pb_fn_RadToDeg(e.x(), e.y(), e.z());
    out[0] = t.x();
    out[1] = t.y();
    out[2] = t.z();
    out[3] = d.x();
    out[4] = d.y();
    out[5] = d.z();
}

// The command places the object frame within the user frame. Post-multiplying by the object
// frame's inverse removes the object's offset from the platform and gives the platform pose in the
// machine frame. With the object frame 20 mm up and a zero command, the machine z is -20.
inline void userToMachine(const CL_KinematicCalcul &e, const float c[6], float out[6])
{
    matrixToPose(e.userFrameMatrix * poseMatrix(c) * e.objectFrameMatrix.inverted(), out);
}

// The exact reverse of userToMachine: user⁻¹ × machine × object. A command that goes through both
// returns to itself up to float rounding, which frameRoundTrips allows for with 2e-3.
inline void machineToCommand(const CL_KinematicCalcul &e, const float m[6], float out[6])
{
    matrixToPose(e.userFrameMatrix.inverted() * poseMatrix(m) * e.objectFrameMatrix, out);
}

// Inverts by adjugate over determinant, using a determinant from full cofactor expansion. Only an
// exactly zero determinant counts as singular: it returns false and leaves inverse untouched. The
// caller relies on that return to zero the forces instead of reading the output. A tiny nonzero
// determinant still divides.
inline bool inverse6x6(const double m[36], double inverse[36])
{
    const double d = CL_Math3D::pv_fn_DeterminantExpand(m, 6);
    if (d == 0.0)
        return false;
    double adj[36];
    CL_Math3D::pv_fn_Adjugate6(m, adj);
    for (int k = 0; k < 36; ++k)
        inverse[k] = adj[k] / d;
    return true;
}

// torsions: the reference torsions this run reads and may write.
inline ST_KINEMATIC_RESULT &inverseKinematics(const CL_KinematicCalcul &e, double torsions[6],
                                              ST_KINEMATIC_RESULT &r, const float pose[6],
                                              bool computeLoads, bool isMachinePose)
{
    // Every output that each run writes is reset first, so a record reused between calls carries
    // none of these fields over. Joint angles, Jacobian, its inverse and forces are not reset
    // here. With computeLoads false they keep whatever the caller left in them
    // (withoutLoadsTheCallersFieldsStay).
    for (int k = 0; k < 6; ++k) {
        r.commandPose[k] = 0;
        r.machinePose[k] = 0;
        r.mobileJointsInMachine[k] = QVector3D();
        r.legVectors[k] = QVector3D();
        r.legOk[k] = true;
    }
    r.commandMatrix.setToIdentity();
    r.machineMatrix.setToIdentity();
    r.status = 0;
    r.platformOk = true;

    // Copies the whole table once per call. Fields are then looked up by id again inside the leg
    // loop, with no converted value kept between legs or calls.
    const ST_PARAM_TABLE table = e.parameterFile.paramTable;

    for (int k = 0; k < 6; ++k)
        r.commandPose[k] = pose[k];
    r.commandMatrix = poseMatrix(pose);
    // A machine pose is used as given. A command pose is first mapped through the user and object
    // frames, and that pose's matrix is then rebuilt from the decomposed pose rather than taken
    // from the product.
    if (isMachinePose) {
        r.machineMatrix = r.commandMatrix;
        for (int k = 0; k < 6; ++k)
            r.machinePose[k] = r.commandPose[k];
    } else {
        userToMachine(e, pose, r.machinePose);
        r.machineMatrix = poseMatrix(r.machinePose);
    }
    const QMatrix4x4 M = r.machineMatrix;

    // w holds the wrench the legs must supply: force in 0..2, torque about the moved platform
    // origin O in 3..5. It stays all zero when loads are off, and the force loop below is skipped
    // as well.
    double w[6] = {0, 0, 0, 0, 0, 0};
    QVector3D O, g;
    if (computeLoads) {
        O = M * QVector3D(0, 0, 0);
        const QVector3D P1 = M * e.payloadCoG;
        const QStringList cog = getParamValues(table, 35);
        const QVector3D platformCoG(float(mm(num(cog, 0))), float(mm(num(cog, 1))),
                                    float(mm(num(cog, 2))));
        const QVector3D P2 = M * platformCoG;
        // A zero gravity vector normalises to zero, which makes every weight and hence every leg
        // force zero (zeroGravityGivesZeroForces).
        g = e.gravityDirection.normalized();
        const double platformMass = num(getParamValues(table, 34), 0);
        // The weights are the support opposite to gravity, -10 × mass × g. For g = (0, 0, -1) and
        // a 2 kg payload, W1 = (0, 0, 20), pointing up.
        const QVector3D W1 = float(-10.0f * e.payloadMass) * g;
        const QVector3D W2 = float(-10.0f * platformMass) * g;
        const QVector3D F = W1 + W2;
        // Each weight acts at its own centre of gravity moved by M, and its torque is taken about
        // O. A centre on the vertical axis through O therefore adds no torque under vertical
        // gravity.
        const QVector3D T =
            QVector3D::crossProduct(P1 - O, W1) + QVector3D::crossProduct(P2 - O, W2);
        w[0] = F.x();
        w[1] = F.y();
        w[2] = F.z();
        w[3] = T.x();
        w[4] = T.y();
        w[5] = T.z();
    }

    double axial[6] = {0, 0, 0, 0, 0, 0};
    // For each leg, L runs from the fixed joint to the platform joint placed by M. The joint axis
    // vectors go through mapVector, so the pose's translation does not act on them.
    for (int i = 0; i < 6; ++i) {
        const QVector3D p = M * e.mobileJointPoints[i];
        r.mobileJointsInMachine[i] = p;
        const QVector3D L = p - e.fixedJointPoints[i];
        r.legVectors[i] = L;
        const QVector3D u = L.normalized();
        const QVector3D a = M.mapVector(e.mobileJointVectors[i]);
        const QVector3D b = M.mapVector(e.mobileOrgAngleVectors[i]);
        // When that flag field reads 1, the screw torsion is the angle, about the leg, from the
        // fixed joint axis to the platform joint axis. Both axes are made perpendicular to u by
        // crossing with u. atan2(|c3|, c2·c1) gives the angle between them, and the sign follows
        // c3 against u. Degrees × lead per turn / 360 turn the angle into a length: 90 deg at a 2
        // mm lead gives 0.5 mm.
        if (getParamValues(table, 26).value(0).toInt() == 1) {
            const QVector3D c1 = QVector3D::crossProduct(e.fixedJointVectors[i], u);
            const QVector3D c2 = QVector3D::crossProduct(a, u);
            const QVector3D c3 = QVector3D::crossProduct(c2, c1);
            const float d = QVector3D::dotProduct(c2, c1);
            const double s = QVector3D::dotProduct(c3, u) < 0.0f ? 1.0 : -1.0;
            if (isMachinePose)
                torsions[i] = 0.0;
            const double lead = mm(num(getParamValues(table, 190), i));
            r.legTorsions[i] =
                std::atan2(s * double(c3.length()), double(d)) * 57.29577951308232 * lead / 360.0;
        } else {
            r.legTorsions[i] = 0.0;
            torsions[i] = 0.0;
        }
        // A machine-pose run stores its own torsions as the reference, so its leg lengths come out
        // as plain |L|. A command run only reads the reference. loadModel's zero-pose run relies
        // on this to set the reference.
        if (isMachinePose)
            torsions[i] = r.legTorsions[i];
        // The geometric length is corrected by the twist since the reference. With a 30 deg
        // reference, a 60 deg turn and a 2 mm lead: torsion = 2 × 90/360 = 0.5 and reference =
        // 1/6, so the length is 100 - 0.5 + 0.1667 = 99.667 mm.
        r.legLengths[i] = double(L.length()) - r.legTorsions[i] + torsions[i];

        if (computeLoads) {
            const QVector3D f = e.fixedOrgAngleVectors[i];
            // The base joint angle in degrees, between the leg direction and the fixed reference
            // vector. atan2 of cross length and dot stays accurate near 0 and 180, and a zero leg
            // gives atan2(0, 0) = 0.
            r.fixedJointAngles[i] = std::atan2(double(QVector3D::crossProduct(u, f).length()),
                                               double(QVector3D::dotProduct(u, f))) *
                                    57.29577951308232;
            const QString name = getParamValues(table, 301).value(0);
            // The contains() tests are case-sensitive. Names with GOLVA or TRAVINE measure the
            // platform angle along the leg, all others against it. On the symmetric model that
            // gives alpha or 180 - alpha.
            const float sigma = (name.contains("GOLVA") || name.contains("TRAVINE")) ? 1.0f : -1.0f;
            const QVector3D su = sigma * u;
            r.mobileJointAngles[i] = std::atan2(double(QVector3D::crossProduct(su, b).length()),
                                                double(QVector3D::dotProduct(su, b))) *
                                     57.29577951308232;
            // Column i of the static matrix is leg i's line: its unit direction, then its moment u
            // × (O - p) about O. J × f is therefore the wrench the six axial forces produce, and f
            // = J⁻¹ w balances w.
            const QVector3D moment = QVector3D::crossProduct(u, O - p);
            r.jacobian[0][i] = u.x();
            r.jacobian[1][i] = u.y();
            r.jacobian[2][i] = u.z();
            r.jacobian[3][i] = moment.x();
            r.jacobian[4][i] = moment.y();
            r.jacobian[5][i] = moment.z();
            // The actuator moving mass is read per leg without unit conversion. Its weight
            // projected on u is the leg's own axial share.
            const double m = num(getParamValues(table, 205), i);
            const QVector3D W3 = float(-10.0f * m) * g;
            axial[i] = QVector3D::dotProduct(u, W3); // adds to the leg's compression
        }
    }
    if (computeLoads) {
        // If J cannot be inverted, every force is set to exactly 0, so no earlier value survives.
        // Otherwise each force is row i of J⁻¹ times w, plus that leg's axial share.
        if (!inverse6x6(&r.jacobian[0][0], &r.jacobianInverse[0][0])) {
            for (int i = 0; i < 6; ++i)
                r.legForces[i] = 0.0;
        } else {
            for (int i = 0; i < 6; ++i) {
                double sum = 0.0;
                for (int k = 0; k < 6; ++k)
                    sum += r.jacobianInverse[i][k] * w[k];
                r.legForces[i] = sum + axial[i];
            }
        }
    }
    return r;
}

inline ST_KINEMATIC_RESULT &checkPose(const CL_KinematicCalcul &e, double torsions[6],
                                      ST_KINEMATIC_RESULT &r, const float pose[6])
{
    // Always a command-pose run with loads, so torsions is only read here.
    inverseKinematics(e, torsions, r, pose, true, false);
    const ST_PARAM_TABLE table = e.parameterFile.paramTable;
    const QStringList inf = getParamValues(table, 126), sup = getParamValues(table, 127),
                      off = getParamValues(table, 135);
    // The platform limits are widened on both sides by the offset, giving a valid range of [Inf -
    // Off, Sup + Off]. For example, Inf = -15.625 mm with Off = 1.953125 allows down to -17.578125
    // mm, and the bound itself passes.
    double Inf[6], Sup[6], Off[6];
    for (int k = 0; k < 6; ++k) {
        Inf[k] = k < 3 ? mm(num(inf, k)) : deg(num(inf, k));
        Sup[k] = k < 3 ? mm(num(sup, k)) : deg(num(sup, k));
        Off[k] = k < 3 ? mm(num(off, k)) : deg(num(off, k));
    }
    r.status = 0;
    // Pass k checks translation k and rotation k + 3 together. Any axis out of range sets bit 1
    // and clears platformOk.
    for (int k = 0; k < 3; ++k) {
        const double t = r.machinePose[k], ro = r.machinePose[k + 3];
        if (Inf[k] - Off[k] > t || t > Off[k] + Sup[k] || Inf[k + 3] - Off[k + 3] > ro ||
            ro > Off[k + 3] + Sup[k + 3]) {
            r.status |= 1;
            r.platformOk = false;
        }
    }
    // Per-leg limits, reread for every leg. Bit 8: length outside [min - delta, max + delta]. Bit
    // 64: force outside [fmin, fmax], which is not converted. Bit 16: either joint angle outside
    // its range widened by duj on both sides. A failing leg loses legOk, but these checks never
    // touch platformOk.
    for (int i = 0; i < 6; ++i) {
        r.legOk[i] = true;
        const double mn = mm(num(getParamValues(table, 192), i));
        const double mx = mm(num(getParamValues(table, 193), i));
        const double dl = mm(num(getParamValues(table, 194), i));
        const double fmin = num(getParamValues(table, 197), i);
        const double fmax = num(getParamValues(table, 198), i);
        const double amin = deg(num(getParamValues(table, 211), i));
        const double amax = deg(num(getParamValues(table, 212), i));
        const double bmin = deg(num(getParamValues(table, 215), i));
        const double bmax = deg(num(getParamValues(table, 216), i));
        const double duj = deg(num(getParamValues(table, 219), i));
        const double l = r.legLengths[i], f = r.legForces[i];
        const double a = r.fixedJointAngles[i], b = r.mobileJointAngles[i];
        if (mn - dl > l || l > dl + mx) {
            r.status |= 8;
            r.legOk[i] = false;
        }
        if (fmin > f || f > fmax) {
            r.status |= 64;
            r.legOk[i] = false;
        }
        if (amin - duj > a || a > amax + duj) {
            r.status |= 16;
            r.legOk[i] = false;
        }
        if (bmin - duj > b || b > bmax + duj) {
            r.status |= 16;
            r.legOk[i] = false;
        }
    }
    // Only a payload strictly above the maximum sets bit 128; a payload of 10 against a maximum of
    // 10 passes.
    if (e.payloadMass > num(getParamValues(table, 124), 0)) {
        r.status |= 128;
        r.platformOk = false;
    }
    // A number that is not finite lies outside the workspace.
    for (int k = 0; k < 6; ++k)
        if (!std::isfinite(r.commandPose[k]) || !std::isfinite(r.machinePose[k])) {
            r.status |= 1;
            r.platformOk = false;
        }
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(r.legLengths[i]) || !std::isfinite(r.legForces[i]) ||
            !std::isfinite(r.fixedJointAngles[i]) || !std::isfinite(r.mobileJointAngles[i])) {
            r.status |= 1;
            r.legOk[i] = false;
            r.platformOk = false;
        }
    // The summary has 37 values: six blocks of six, in the order command pose, machine pose,
    // lengths, fixed angles, platform angles, forces, then the status at index 36 as a double.
    for (int k = 0; k < 6; ++k) {
        r.summary[k] = r.commandPose[k];
        r.summary[6 + k] = r.machinePose[k];
        r.summary[12 + k] = r.legLengths[k];
        r.summary[18 + k] = r.fixedJointAngles[k];
        r.summary[24 + k] = r.mobileJointAngles[k];
        r.summary[30 + k] = r.legForces[k];
    }
    r.summary[36] = r.status;
    return r;
}

// Every check is made, the unused one after the walk's last step included.
// checks (optional) counts them.
inline double travelLimit(const CL_KinematicCalcul &e, double torsions[6], int axis,
                          bool searchMaximum, const float pose[6], int *checks = nullptr)
{
    // Each probe replaces only the searched axis with v, rounded to float, and runs a full
    // checkPose. Only status 0 counts as valid.
    auto valid = [&](double v) {
        float p[6];
        for (int k = 0; k < 6; ++k)
            p[k] = pose[k];
        p[axis] = float(v);
        ST_KINEMATIC_RESULT r;
        checkPose(e, torsions, r, p);
        if (checks)
            ++*checks;
        return r.status == 0;
    };
    const double A = e.travelMin[axis], B = e.travelMax[axis], Z = e.zeroCommandPose[axis];
    // The tolerance is 0.01 mm for translations and 0.001 deg for rotations. The step is one
    // hundredth of the travel range, so a range of -1..1 walks in 0.02 steps.
    const double tol = axis < 3 ? 0.01 : 0.001;
    const double step = std::fabs(B - A) / 100.0;
    // The walk starts at the travel end being searched. Whether that point is valid decides the
    // direction. A maximum search starting valid walks up past B until it meets an invalid value;
    // starting invalid, it walks down until it meets a valid one. A minimum search does the
    // mirror.
    const double S = searchMaximum ? B : A;
    bool last = valid(S);
    // Both bracket ends start at the zero command pose Z, and any end the walk never sets stays
    // there. If no probe is valid, the result is Z.
    double lower = Z, upper = Z, v = S;
    int n = 0;
    const bool upward = (last == searchMaximum);
    bool end = false;
    while (!end) {
        ++n;
        // lower always takes values on the side where validity equals searchMaximum (valid for a
        // maximum, invalid for a minimum), and upper takes the others. The walk ends on the first
        // change of side, or after 5000 steps while it stays on its starting side.
        if (last == searchMaximum) {
            lower = v;
            end = upward ? (n >= 5000) : true;
        } else {
            upper = v;
            end = upward ? true : (n >= 5000);
        }
        v = upward ? v + step : v - step;
        last = valid(v);
    }
    // The valid end is the result unless bisection improves it. A bracket at or below the
    // tolerance, or inverted because the walk never left its side and upper is still Z below it,
    // is returned as is. For B = 1, step 0.02 and everything valid: lower = 1 + 4999 × 0.02 and
    // upper = 0, so h < 0 and the result is lower, after 5001 checks.
    double R = searchMaximum ? lower : upper;
    double h = (upper - lower) / 2;
    double m = lower + h;
    if (h <= tol)
        return R;
    // Each pass probes the midpoint and keeps it as the result if valid, then halves h and moves
    // toward the boundary. A valid probe moves outward (up for a maximum, down for a minimum), an
    // invalid one inward. Example: bracket 0..10 with everything valid for a minimum search. The
    // probes run 5, 2.5, … 0.01953125, and after nine passes h = 0.0098 ≤ 0.01.
    for (int pass = 1; pass <= 5000; ++pass) {
        const bool ok = valid(m);
        if (ok)
            R = m;
        h = h / 2;
        if (!ok == searchMaximum)
            m = m - h;
        else
            m = m + h;
        if (h <= tol)
            break;
    }
    return R;
}

// The model loader's part that the engine relies on: geometry in mm and unit
// vectors, alignment rotations, and one zero-pose run per leg for the
// reference torsions.
inline void loadModel(CL_KinematicCalcul *e, const ST_PARAM_TABLE &table)
{
    // The table is installed before anything reads it.
    e->parameterFile.paramTable = table;
    // Both alignment rotations come from fixed Euler angles in degrees, converted to radians for
    // the matrix builder.
    const QVector3D a1 = CL_Math3D::pb_fn_DegToRad(90, 0, -90);
    const QVector3D a2 = CL_Math3D::pb_fn_DegToRad(0, 90, 0);
    e->alignmentRotation1 = CL_Math3D::pb_fn_EulerToRotationMatrix(a1.x(), a1.y(), a1.z());
    e->alignmentRotation2 = CL_Math3D::pb_fn_EulerToRotationMatrix(a2.x(), a2.y(), a2.z());
    const QStringList f24 = getParamValues(table, 24), f25 = getParamValues(table, 25),
                      f27 = getParamValues(table, 27), f28 = getParamValues(table, 28),
                      f29 = getParamValues(table, 29), f30 = getParamValues(table, 30);
    // Vector fields hold 18 values in three blocks of six: every leg's x, then every y, then every
    // z. Leg i's vector is taken from entries i, i + 6 and i + 12.
    auto vec = [](const QStringList &v, int i) {
        return QVector3D(float(num(v, i)), float(num(v, i + 6)), float(num(v, i + 12)));
    };
    auto vecMm = [](const QStringList &v, int i) {
        return QVector3D(float(mm(num(v, i))), float(mm(num(v, i + 6))), float(mm(num(v, i + 12))));
    };
    for (int i = 0; i < 6; ++i) {
        e->fixedJointPoints[i] = vecMm(f24, i);
        e->mobileJointPoints[i] = vecMm(f25, i);
        // Direction vectors are normalised on loading, so a stored (0, 0, 2) reads as (0, 0, 1).
        e->fixedJointVectors[i] = vec(f27, i).normalized();
        e->mobileJointVectors[i] = vec(f28, i).normalized();
        e->fixedOrgAngleVectors[i] = vec(f29, i).normalized();
        e->mobileOrgAngleVectors[i] = vec(f30, i).normalized();
        // Each pass runs a zero-pose machine run, which writes the engine's reference torsions. A
        // pass sees only the legs filled so far, so the final pass, with all six legs set, leaves
        // the reference in place.
        ST_KINEMATIC_RESULT r;
        e->pb_fn_ComputeInverseKinematics(r, 0, 0, 0, 0, 0, 0, false, true);
    }
}

} // namespace kinref
