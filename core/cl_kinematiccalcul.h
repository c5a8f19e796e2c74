// Kinematics engine of the loaded hexapod. Conventions every caller relies on:
//
// Frames. A pose (Tx, Ty, Tz, Rx, Ry, Rz) is the matrix T * Rz * Ry * Rx. The
// command pose C places the object frame in the user frame; the machine pose
// places the platform frame in the machine (base) frame:
//     machine = U * C * O^-1
// with U = userFrameMatrix (user frame in the machine frame) and
// O = objectFrameMatrix (object frame in the platform frame).
//
// Units. Lengths mm, angles deg, masses kg, forces N, moments N.mm, g = 10.
// Model files hold SI values (m, rad); their readers convert them.
//
// Force sign. A leg that pushes the platform away from the base is positive
// (f = J^-1 w, w the support the legs give against -10 m g of the payload and
// platform). Each actuator's moving mass m then adds u . (-10 m g), u the unit
// leg from base joint to platform joint: its own weight adds to the push of a
// leg that stands below the platform.
//
// Who writes the public members:
//   geometry (alignmentRotation*, the joint points and vectors) and
//   parameterFile: the scene's model loader; referenceTorsions: a run with
//   isMachinePose set (the loader makes one at the zero pose);
//   userFrameMatrix, objectFrameMatrix, payloadCoG, payloadMass,
//   gravityDirection: the set-up functions at the end of this file (the
//   scene's mounting calls also set gravityDirection);
//   travelMin, travelMax, zeroCommandPose: pb_fn_UpdateLimitsInUserCS.
#pragma once

#include "core/cl_kinematicfile.h"

#include <QMatrix3x3>
#include <QMatrix4x4>
#include <QObject>
#include <QString>
#include <QVector3D>

// Violated limitations of a pose, one bit each; 0 = valid. Bit i is named by
// text id 140 + i. The engine sets only 1, 8, 16, 64 and 128.
enum E_KINEMATIC_STATUS
{
    E_KINEMATIC_VALID = 0,
    E_KINEMATIC_FACTORY_WORKSPACE = 1,
    E_KINEMATIC_MACHINE_WORKSPACE = 2,
    E_KINEMATIC_USER_WORKSPACE = 4,
    E_KINEMATIC_ACTUATOR_LIMITS = 8,
    E_KINEMATIC_JOINT_LIMITS = 16,
    E_KINEMATIC_BACKLASH = 32,
    E_KINEMATIC_ACTUATOR_FORCE = 64,
    E_KINEMATIC_PAYLOAD = 128
};

// What one inverse-kinematics run and pose check fill. Value-initialised, so
// fields a run does not reach read as zero (matrices as identity).
struct ST_KINEMATIC_RESULT
{
    float commandPose[6] = {};          // mm, deg
    float machinePose[6] = {};          // mm, deg
    QVector3D mobileJointsInMachine[6]; // mm
    QVector3D legVectors[6];            // base joint -> platform joint, mm
    double legLengths[6] = {};          // mm
    double legForces[6] = {};           // N
    double legTorsions[6] = {};         // mm
    double fixedJointAngles[6] = {};    // deg
    double mobileJointAngles[6] = {};   // deg
    QMatrix4x4 commandMatrix;
    QMatrix4x4 machineMatrix;
    double jacobian[6][6] = {};        // row: Fx..Mz, column: leg
    double jacobianInverse[6][6] = {}; // row: leg
    int status = 0;                    // E_KINEMATIC_STATUS mask
    bool legOk[6] = {true, true, true, true, true, true};
    bool platformOk = true;
    double summary[37] = {};
};

// Result of a frame conversion: Tx, Ty, Tz, Rx, Ry, Rz (mm, deg), then the
// same six values again.
struct ST_KINEMATIC_POSE
{
    float value[12] = {};
    float operator[](int i) const { return value[i]; }
    float &operator[](int i) { return value[i]; }
};

// The kinematics engine: the loaded model, the frames, the payload and the
// travel limits seen from the command frame. GUI thread only.
class CL_KinematicCalcul : public QObject
{
    Q_OBJECT

public:
    static CL_KinematicCalcul *pb_fn_GetInstance();
    ~CL_KinematicCalcul() override;

    // Inverse kinematics of one pose (mm, deg); see the .cpp for the steps.
    ST_KINEMATIC_RESULT &pb_fn_ComputeInverseKinematics(ST_KINEMATIC_RESULT &result, float Tx,
                                                        float Ty, float Tz, float Rx, float Ry,
                                                        float Rz, bool computeLoads,
                                                        bool isMachinePose);
    // Inverse kinematics with loads of a command pose, judged against the
    // model's limits: fills status, legOk, platformOk and summary.
    ST_KINEMATIC_RESULT &pb_fn_ComputeAndCheckPose(ST_KINEMATIC_RESULT &result, float Tx, float Ty,
                                                   float Tz, float Rx, float Ry, float Rz);
    // Reachable minimum or maximum of one command axis (0..5) from a pose.
    double pb_fn_FindAxisTravelLimit(int axis, bool searchMaximum, float Tx, float Ty, float Tz,
                                     float Rx, float Ry, float Rz);

    ST_KINEMATIC_POSE pv_fn_UserPoseToMachinePose(float Tx, float Ty, float Tz, float Rx, float Ry,
                                                  float Rz) const;
    ST_KINEMATIC_POSE pb_fn_MachinePoseToCommandPose(float Tx, float Ty, float Tz, float Rx,
                                                     float Ry, float Rz) const;
    ST_KINEMATIC_POSE pb_fn_ConvertPoseBetweenCS(const float commandPose[6],
                                                 const float newUserFrame[6],
                                                 const float newObjectFrame[6]) const;
    void pb_fn_UpdateLimitsInUserCS();

    static QString pb_fn_FormatResultLine(ST_KINEMATIC_RESULT result);

    // Pose (mm, deg) of a frame product, decomposed as Qt3D's transform
    // component does.
    static ST_KINEMATIC_POSE pb_fn_MatrixToPose(const QMatrix4x4 &matrix);

    QMatrix3x3 alignmentRotation0;
    QMatrix3x3 alignmentRotation1;
    QMatrix3x3 alignmentRotation2;
    QVector3D fixedJointPoints[6];      // mm, machine frame
    QVector3D mobileJointPoints[6];     // mm, platform frame
    QVector3D fixedJointVectors[6];     // unit, machine frame
    QVector3D fixedOrgAngleVectors[6];  // unit, machine frame
    QVector3D mobileJointVectors[6];    // unit, platform frame
    QVector3D mobileOrgAngleVectors[6]; // unit, platform frame
    double referenceTorsions[6] = {};   // mm
    QMatrix4x4 userFrameMatrix;         // U
    QMatrix4x4 objectFrameMatrix;       // O
    QVector3D payloadCoG;               // mm, platform frame
    double payloadMass = 0;             // kg
    QVector3D gravityDirection;         // unit, machine frame
    double travelMin[6] = {};           // mm, deg, command frame
    double travelMax[6] = {};
    double zeroCommandPose[6] = {};
    CL_KinematicFile parameterFile;

private:
    CL_KinematicCalcul();

    // Model values the checks read, converted once per parameter set. The
    // kept copy of the set shares its data with parameterFile's set until
    // the model changes; any change detaches it and the values are redone.
    struct ST_MODEL_VALUES
    {
        ST_PARAM_TABLE table;
        bool valid = false;
        bool screwing = false;
        bool positiveLegSign = false; // model name holds "GOLVA" or "TRAVINE"
        double platformMass = 0;
        QVector3D platformCoG;
        double lead[6] = {};
        double actuatorMass[6] = {};
        double payloadMax = 0;
        double workspaceInf[6] = {}; // machine frame, mm and deg
        double workspaceSup[6] = {};
        double workspaceLow[6] = {};  // Inf - Offset
        double workspaceHigh[6] = {}; // Offset + Sup
        double lengthLow[6] = {};     // Min - DeltaLimit
        double lengthHigh[6] = {};    // DeltaLimit + Max
        double forceMin[6] = {};
        double forceMax[6] = {};
        double fixedLow[6] = {};  // FixedMin - DeltaUJ
        double fixedHigh[6] = {}; // FixedMax + DeltaUJ
        double mobileLow[6] = {};
        double mobileHigh[6] = {};
        // For the travel search: bounds under which a test is known to pass
        // without its arc tangent (see the .cpp).
        double torsionBound[6] = {}; // |torsion| never exceeds it
        double fixedTan[6] = {};     // angle surely in range when |u x f| < (u . f) * fixedTan
        double mobileTan[6] = {};
    };
    const ST_MODEL_VALUES &pv_fn_ModelValues();
    void pv_fn_ReadModelValues();
    const QMatrix4x4 &pv_fn_ObjectFrameInverse();
    bool pv_fn_IsPoseValid(int axis, double value, const float pose[6]);

    // What the checks of one travel search keep of the last pose checked:
    // rotations, which along a translation axis are the same at every check.
    struct ST_SEARCH_MEMO
    {
        bool command = false; // commandAngles (deg) -> commandRotation
        float commandAngles[3] = {};
        QMatrix3x3 commandRotation;
        bool euler = false; // rotation block of a frame product -> its angles (deg)
        float eulerBlock[9] = {};
        float eulerDegrees[3] = {};
        bool machine = false; // machineAngles (deg) -> machineRotation, turned vectors
        float machineAngles[3] = {};
        QMatrix3x3 machineRotation;
        QVector3D mobileJointVectors[6];
        QVector3D mobileOrgAngleVectors[6];
    };
    QMatrix4x4 pv_fn_SearchPoseMatrix(const float pose[6], bool isMachinePose);
    void pv_fn_SearchMachinePose(const QMatrix4x4 &product, float machinePose[6]);

    ST_MODEL_VALUES modelValues;
    ST_SEARCH_MEMO searchMemo;
    QMatrix4x4 objectFrameSeen; // objectFrameMatrix when its inverse was taken
    QMatrix4x4 objectFrameInverse;
    bool objectFrameInverseValid = false;
};

// Set-up of the frames, payload and gravity: each writes G_Project and the engine.
void setUserCoordinateSystem(float Tx, float Ty, float Tz, float Rx, float Ry, float Rz);
void setObjectCoordinateSystem(float Tx, float Ty, float Tz, float Rx, float Ry, float Rz);
void setPayloadCentreOfGravity(float x, float y, float z);
void setPayloadMass(double mass);
void setMountingGravityVector(float x, float y, float z);
