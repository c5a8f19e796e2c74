// Yardstick for the engine's speed: the same pose check and travel search
// written plainly in double precision on Eigen, with the model converted
// once. Inverse kinematics, joint angles, the static matrix solved by LU for
// the leg forces, then every limit test. Its figures agree with the engine's
// to rounding, not to the bit; it only sets the pace to beat.
#pragma once

#include "core/cl_kinematiccalcul.h"
#include "gui/cl_guimanager.h"

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <cmath>

// Holds the model as 3×6 matrices with one column per leg, so that check works on Eigen types
// alone; each leg's data sits at the same column or index i in every array.
class CL_EigenYardstick
{
public:
    // Filled by check. machinePose holds the translation in the model's length unit and then roll,
    // pitch and yaw in degrees. Per leg i it holds the length, the axial force and the two joint
    // angles in degrees. status is the same mask that check returns.
    struct ST_CHECK
    {
        double machinePose[6];
        double legLengths[6];
        double legForces[6];
        double fixedJointAngles[6];
        double mobileJointAngles[6];
        int status = 0;
    };

    // Takes the model, frames, payload and travel range from the engine.
    explicit CL_EigenYardstick(const CL_KinematicCalcul &e)
    {
        const ST_PARAM_TABLE &t = e.parameterFile.paramTable;
        // list gives the raw values of one parameter id. num reads entry i as a double, and reads
        // 0.0 when the list is shorter, so a missing parameter becomes a zero value or a zero
        // limit.
        auto list = [&t](int id) { return getParamValues(t, id); };
        auto num = [](const QStringList &v, int i) {
            return i < v.size() ? v.at(i).toDouble() : 0.0;
        };
        auto mm = [](double v) { return CL_GuiManager::pb_fn_ConvertToSI(v, "mm", false); };
        auto deg = [](double v) { return CL_GuiManager::pb_fn_ConvertToSI(v, "deg", false); };
        auto vec = [](const QVector3D &v) { return Eigen::Vector3d(v.x(), v.y(), v.z()); };

        for (int i = 0; i < 6; ++i) {
            base.col(i) = vec(e.fixedJointPoints[i]);
            platform.col(i) = vec(e.mobileJointPoints[i]);
            fixedAxis.col(i) = vec(e.fixedJointVectors[i]);
            mobileAxis.col(i) = vec(e.mobileJointVectors[i]);
            fixedReference.col(i) = vec(e.fixedOrgAngleVectors[i]);
            mobileReference.col(i) = vec(e.mobileOrgAngleVectors[i]);
            referenceTorsion[i] = e.referenceTorsions[i];
        }
        // check places the command pose between the user frame and the inverse of the object
        // frame, so only the inverse is kept.
        user = toIsometry(e.userFrameMatrix);
        objectInverse = toIsometry(e.objectFrameMatrix).inverse();
        payloadCoG = vec(e.payloadCoG);
        payloadMass = e.payloadMass;
        // Only the direction is kept; check multiplies it by −10 times each mass to get a weight.
        gravity = vec(e.gravityDirection).normalized();

        screwing = list(26).value(0).toInt() == 1;
        const QString name = list(301).value(0);
        // The sign is +1 when the model name contains either string, else −1. It flips the leg
        // direction u before the mobile joint angle is measured.
        sigma = (name.contains("GOLVA") || name.contains("TRAVINE")) ? 1.0 : -1.0;
        platformMass = num(list(34), 0);
        const QStringList cog = list(35);
        platformCoG = Eigen::Vector3d(mm(num(cog, 0)), mm(num(cog, 1)), mm(num(cog, 2)));
        payloadMax = num(list(124), 0);
        const QStringList inf = list(126), sup = list(127), off = list(135);
        // Each offset widens the window on both sides: low is inf − off and high is off + sup. For
        // example, inf −100, sup 100 and off 5 give −105 to 105. Axes 0 to 2 are converted as mm
        // and axes 3 to 5 as degrees.
        for (int k = 0; k < 6; ++k) {
            const double o = k < 3 ? mm(num(off, k)) : deg(num(off, k));
            workspaceLow[k] = (k < 3 ? mm(num(inf, k)) : deg(num(inf, k))) - o;
            workspaceHigh[k] = o + (k < 3 ? mm(num(sup, k)) : deg(num(sup, k)));
        }
        // Per leg, the length window is widened by the value of id 194 and both joint windows by
        // the value of id 219, on both sides.
        for (int i = 0; i < 6; ++i) {
            lead[i] = mm(num(list(190), i));
            actuatorMass[i] = num(list(205), i);
            const double dl = mm(num(list(194), i));
            lengthLow[i] = mm(num(list(192), i)) - dl;
            lengthHigh[i] = dl + mm(num(list(193), i));
            forceMin[i] = num(list(197), i);
            forceMax[i] = num(list(198), i);
            const double duj = deg(num(list(219), i));
            fixedLow[i] = deg(num(list(211), i)) - duj;
            fixedHigh[i] = deg(num(list(212), i)) + duj;
            mobileLow[i] = deg(num(list(215), i)) - duj;
            mobileHigh[i] = deg(num(list(216), i)) + duj;
        }
        for (int k = 0; k < 6; ++k) {
            travelMin[k] = e.travelMin[k];
            travelMax[k] = e.travelMax[k];
            zero[k] = e.zeroCommandPose[k];
        }
    }

    // Command pose in mm and degrees; returns the status mask.
    int check(const double pose[6], ST_CHECK &r) const
    {
        const Eigen::Isometry3d M = user * poseToIsometry(pose) * objectInverse;
        const Eigen::Matrix3d R = M.linear();
        const Eigen::Vector3d O = M.translation();
        for (int k = 0; k < 3; ++k)
            r.machinePose[k] = O[k];
        // These formulas undo the Z·Y·X order of poseToIsometry. For a pure 30° turn about X,
        // R(2,1) = sin 30° and R(2,2) = cos 30°, which gives a roll of 30.
        r.machinePose[3] = std::atan2(R(2, 1), R(2, 2)) * kDeg;
        r.machinePose[4] = std::atan2(-R(2, 0), std::hypot(R(0, 0), R(1, 0))) * kDeg;
        r.machinePose[5] = std::atan2(R(1, 0), R(0, 0)) * kDeg;

        // w is the load that the legs must carry: the summed weights, and their moments about the
        // platform origin O. The arms are R times each CoG, that is, the CoG vectors turned into
        // machine axes.
        const Eigen::Vector3d W1 = -10.0 * payloadMass * gravity;
        const Eigen::Vector3d W2 = -10.0 * platformMass * gravity;
        Eigen::Matrix<double, 6, 1> w;
        w.head<3>() = W1 + W2;
        w.tail<3>() = (R * payloadCoG).cross(W1) + (R * platformCoG).cross(W2);

        // Column i holds leg i's unit direction u and u × (O − p). Solving J·f = w gives one
        // scalar force per leg.
        Eigen::Matrix<double, 6, 6> J;
        Eigen::Matrix<double, 6, 1> axial;
        for (int i = 0; i < 6; ++i) {
            const Eigen::Vector3d p = M * platform.col(i);
            const Eigen::Vector3d L = p - base.col(i);
            const double length = L.norm();
            const Eigen::Vector3d u = L / length;
            double torsion = 0.0;
            // When screwing is set, the angle between the planes (fixed axis, u) and (turned
            // mobile axis, u) is signed by c3·u and turned into length through the lead. For
            // example, a 90° turn with a lead of 4 gives 90 × 4 / 360 = 1.
            if (screwing) {
                const Eigen::Vector3d a = R * mobileAxis.col(i);
                const Eigen::Vector3d c1 = fixedAxis.col(i).cross(u);
                const Eigen::Vector3d c2 = a.cross(u);
                const Eigen::Vector3d c3 = c2.cross(c1);
                const double s = c3.dot(u) < 0.0 ? 1.0 : -1.0;
                torsion = std::atan2(s * c3.norm(), c2.dot(c1)) * kDeg * lead[i] / 360.0;
            }
            r.legLengths[i] = length - torsion + (screwing ? referenceTorsion[i] : 0.0);
            const Eigen::Vector3d &f = fixedReference.col(i);
            // atan2(|u×f|, u·f) gives the angle in 0 to 180° whatever the length of f, and it
            // stays accurate near 0 and 180, where acos loses precision.
            r.fixedJointAngles[i] = std::atan2(u.cross(f).norm(), u.dot(f)) * kDeg;
            const Eigen::Vector3d b = R * mobileReference.col(i);
            const Eigen::Vector3d su = sigma * u;
            r.mobileJointAngles[i] = std::atan2(su.cross(b).norm(), su.dot(b)) * kDeg;
            J.col(i).head<3>() = u;
            J.col(i).tail<3>() = u.cross(O - p);
            // The weight of each actuator along its own leg is added after the solve, outside the
            // LU system.
            axial[i] = u.dot(-10.0 * actuatorMass[i] * gravity);
        }
        const Eigen::Matrix<double, 6, 1> forces = J.partialPivLu().solve(w) + axial;

        // The tests OR their bits together, so one call reports every kind of limit that is
        // broken, not only the first.
        int status = 0;
        for (int k = 0; k < 6; ++k)
            if (workspaceLow[k] > r.machinePose[k] || r.machinePose[k] > workspaceHigh[k])
                status |= E_KINEMATIC_FACTORY_WORKSPACE;
        for (int i = 0; i < 6; ++i) {
            r.legForces[i] = forces[i];
            if (lengthLow[i] > r.legLengths[i] || r.legLengths[i] > lengthHigh[i])
                status |= E_KINEMATIC_ACTUATOR_LIMITS;
            if (forceMin[i] > forces[i] || forces[i] > forceMax[i])
                status |= E_KINEMATIC_ACTUATOR_FORCE;
            if (fixedLow[i] > r.fixedJointAngles[i] || r.fixedJointAngles[i] > fixedHigh[i] ||
                mobileLow[i] > r.mobileJointAngles[i] || r.mobileJointAngles[i] > mobileHigh[i])
                status |= E_KINEMATIC_JOINT_LIMITS;
        }
        // This test does not depend on the pose; with an overweight payload, every check fails.
        if (payloadMass > payloadMax)
            status |= E_KINEMATIC_PAYLOAD;
        r.status = status;
        return status;
    }

    // The engine's walk and bisection, every check a full one.
    double travelLimit(int axis, bool searchMaximum, const double pose[6]) const
    {
        // r is reused by every probe. valid copies the base pose, replaces only the searched axis
        // with v rounded to float, and counts only a status of 0 as valid.
        ST_CHECK r;
        auto valid = [&](double v) {
            double p[6];
            for (int k = 0; k < 6; ++k)
                p[k] = pose[k];
            p[axis] = static_cast<float>(v);
            return check(p, r) == 0;
        };
        const double A = travelMin[axis], B = travelMax[axis], Z = zero[axis];
        // Both values are in the pose's own units: 0.01 for translations and 0.001 for rotations.
        const double tolerance = axis < 3 ? 0.01 : 0.001;
        // The walk steps by 1/100 of the travel range; for example, a range of −50 to 50 gives
        // steps of 1.
        const double step = std::fabs(B - A) / 100.0;
        const double S = searchMaximum ? B : A;
        // The walk starts at the searched end. If that end's validity equals searchMaximum, the
        // walk moves up: past B when B is valid, or up from an invalid A. Otherwise it moves down.
        // It stops at the first change of validity or after 5000 steps. For a maximum, lower then
        // ends valid and upper invalid; for a minimum, the reverse. A bound that is never reached
        // keeps the value Z.
        bool last = valid(S);
        const bool upward = last == searchMaximum;
        double v = S, lower = Z, upper = Z;
        for (int n = 1;; ++n) {
            bool end;
            if (last == searchMaximum) {
                lower = v;
                end = !upward || n >= 5000;
            } else {
                upper = v;
                end = upward || n >= 5000;
            }
            if (end)
                break;
            v += upward ? step : -step;
            last = valid(v);
        }
        // R starts at the valid side of the bracket. Each pass halves h and moves m toward the
        // invalid side after a valid probe, and back after an invalid one. For example, with lower
        // 10 (valid), upper 11 and a maximum search, the first probe is at 10.5 and the next at
        // 10.75 or 10.25. The passes stop once h ≤ tolerance.
        double R = searchMaximum ? lower : upper;
        double h = (upper - lower) / 2.0;
        double m = lower + h;
        for (int pass = 0; pass < 5000 && h > tolerance; ++pass) {
            const bool ok = valid(m);
            if (ok)
                R = m;
            h /= 2.0;
            m += ((!ok) == searchMaximum) ? -h : h;
        }
        return R;
    }

    // The constructor fills these from the engine; travelLimit reads the range and start value for
    // its axis.
    double travelMin[6], travelMax[6], zero[6];

private:
    // Degrees per radian, used to convert in both directions.
    static constexpr double kDeg = 57.29577951308232;

    // QMatrix4x4 is indexed (row, column). Only rows 0 to 2 are copied, so the bottom row stays 0
    // 0 0 1.
    static Eigen::Isometry3d toIsometry(const QMatrix4x4 &m)
    {
        Eigen::Isometry3d t = Eigen::Isometry3d::Identity();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                t.matrix()(r, c) = m(r, c);
        return t;
    }

    // The rotation is Z(p[5])·Y(p[4])·X(p[3]) with the angles in degrees, so a vector is turned
    // about X first. The translation is used as it is given.
    static Eigen::Isometry3d poseToIsometry(const double p[6])
    {
        Eigen::Isometry3d t = Eigen::Isometry3d::Identity();
        t.linear() = (Eigen::AngleAxisd(p[5] / kDeg, Eigen::Vector3d::UnitZ()) *
                      Eigen::AngleAxisd(p[4] / kDeg, Eigen::Vector3d::UnitY()) *
                      Eigen::AngleAxisd(p[3] / kDeg, Eigen::Vector3d::UnitX()))
                         .toRotationMatrix();
        t.translation() = Eigen::Vector3d(p[0], p[1], p[2]);
        return t;
    }

    Eigen::Matrix<double, 3, 6> base, platform, fixedAxis, mobileAxis, fixedReference,
        mobileReference;
    Eigen::Isometry3d user, objectInverse;
    Eigen::Vector3d payloadCoG, platformCoG, gravity;
    double payloadMass, platformMass, payloadMax, sigma;
    bool screwing;
    double referenceTorsion[6], lead[6], actuatorMass[6];
    double workspaceLow[6], workspaceHigh[6], lengthLow[6], lengthHigh[6];
    double forceMin[6], forceMax[6], fixedLow[6], fixedHigh[6], mobileLow[6], mobileHigh[6];
};
