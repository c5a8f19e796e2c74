#pragma once

#include <QMatrix3x3>
#include <QMatrix4x4>
#include <QObject>
#include <QVector3D>

// Small numerical routines shared by the kinematics engine, the rotation-matrix
// dialog and the 3D scene. Angles are in radians; a rotation (Rx, Ry, Rz) is
// R = Rz * Ry * Rx about fixed axes. Double 4x4 matrices are row-major arrays
// of 16, 6x6 matrices row-major arrays of 36. All members are static.
class CL_Math3D : public QObject
{
    Q_OBJECT

public:
    ~CL_Math3D() override;

    static QMatrix3x3 pb_fn_EulerToRotationMatrix(float Rx, float Ry, float Rz);
    static QVector3D pb_fn_RotationMatrixToEuler(const QMatrix3x3 &matrix);
    static QMatrix3x3 pb_fn_QuaternionToRotationMatrix(float q1, float q2, float q3, float q4);
    static QMatrix4x4 pb_fn_PoseToMatrix(float Tx, float Ty, float Tz, float Rx, float Ry,
                                         float Rz);
    static QMatrix4x4 pb_fn_RotationTranslationToMatrix(const QVector3D &T, const QMatrix3x3 &R);
    static QMatrix4x4 pb_fn_OffsetTranslation(const QMatrix4x4 &M, const QVector3D &V);
    static QVector3D pb_fn_MmToMeter(float x, float y, float z);
    static QVector3D pb_fn_DegToRad(float x, float y, float z);
    static QVector3D pb_fn_RadToDeg(float x, float y, float z);

    static bool pb_fn_Inverse6x6(const double m[36], double inverse[36]);
    static double pb_fn_NearestEquivalentAngle(double reference, double angle);
    // Unit gravity direction of a vector of any length, normalised in double;
    // (0, 0, -1) for the zero vector or one with a non-finite element.
    static QVector3D pb_fn_GravityDirection(double x, double y, double z);
    static bool pb_fn_FuzzyCompare(float a, float b);
    static bool pb_fn_EqualAt1e9(double a, double b);
    static void pb_fn_PoseToMatrixDouble(double matrix[16], const double pose[6]);
    static void pb_fn_MatrixToPoseDouble(double pose[6], const double matrix[16]);
    static bool pb_fn_MultiplyMatrices(double out[], const double a[], const double b[], int rows,
                                       int inner, int columns);

    // Plain recursive cofactor forms. The inverse evaluates the same
    // expansion with every minor computed once; these stay as the reference.
    static void pv_fn_Minor(const double source[], double destination[], int skipRow,
                            int skipColumn, int n);
    static double pv_fn_Determinant(const double m[], int n);
    static double pv_fn_DeterminantExpand(const double m[], int n);
    static void pv_fn_Adjugate6(const double m[36], double adjugate[36]);

private:
    CL_Math3D() = delete;
};
