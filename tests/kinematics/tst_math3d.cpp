// Matrix and angle helpers against hand-built matrices and a second method
// (Gaussian elimination) for the 6x6 determinant and inverse.
#include "core/cl_math3d.h"
#include "hextest.h"

#include <QQuaternion>
#include <QRandomGenerator>

#include <cmath>
#include <cstring>

namespace {

// Rz(c) * Ry(b) * Rx(a) multiplied out in double from the three elementary
// rotations, independently of the element table the code uses.
void rotationByProduct(double out[9], double a, double b, double c)
{
    // Elementary rotations about x, y and z, each stored row-major, so element (r, k) sits at
    // index 3 * r + k.
    const double rx[9] = {1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a)};
    const double ry[9] = {std::cos(b), 0, std::sin(b), 0, 1, 0, -std::sin(b), 0, std::cos(b)};
    const double rz[9] = {std::cos(c), -std::sin(c), 0, std::sin(c), std::cos(c), 0, 0, 0, 1};
    // The product is built as t = Ry * Rx, then out = Rz * t, so a column vector is turned about x
    // first, then y, then z.
    double t[9];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            t[3 * r + k] = 0;
            for (int j = 0; j < 3; ++j)
                t[3 * r + k] += ry[3 * r + j] * rx[3 * j + k];
        }
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            out[3 * r + k] = 0;
            for (int j = 0; j < 3; ++j)
                out[3 * r + k] += rz[3 * r + j] * t[3 * j + k];
        }
}

// Determinant and inverse by Gauss-Jordan elimination with partial pivoting.
bool gaussInverse(const double m[36], double inv[36], double *det)
{
    // Augmented matrix [m | I]: the left six columns hold m and the right six the identity, which
    // elimination turns into the inverse.
    double a[6][12];
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 12; ++c)
            a[r][c] = (c < 6) ? m[6 * r + c] : (c - 6 == r ? 1.0 : 0.0);
    // The determinant is the sign of the row permutation times the product of the pivots, gathered
    // in d as elimination proceeds.
    double d = 1.0;
    for (int col = 0; col < 6; ++col) {
        int pivot = col;
        // Partial pivoting: take the row at or below col with the largest magnitude in this
        // column.
        for (int r = col + 1; r < 6; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        // Only an exactly zero pivot is treated as singular; tiny pivots go on. On failure inv is
        // left unwritten.
        if (a[pivot][col] == 0.0) {
            *det = 0.0;
            return false;
        }
        if (pivot != col) {
            for (int c = 0; c < 12; ++c)
                std::swap(a[pivot][c], a[col][c]);
            // Each row swap flips the determinant's sign.
            d = -d;
        }
        const double p = a[col][col];
        // The pivot enters d before its row is scaled to 1. For example, pivots 2 and -3 with one
        // swap give d = -1 * 2 * -3 = 6.
        d *= p;
        for (int c = 0; c < 12; ++c)
            a[col][c] /= p;
        // Gauss-Jordan clears the column in every other row, above as well as below, so no back
        // substitution is needed afterwards.
        for (int r = 0; r < 6; ++r) {
            if (r == col)
                continue;
            const double f = a[r][col];
            for (int c = 0; c < 12; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            inv[6 * r + c] = a[r][c + 6];
    *det = d;
    return true;
}

// Each entry is uniform in [-100, 100), because generateDouble returns values in [0, 1).
void randomMatrix(double m[36], QRandomGenerator &rng)
{
    for (int k = 0; k < 36; ++k)
        m[k] = rng.generateDouble() * 200.0 - 100.0;
}

} // namespace

// Each private slot is one Qt Test case; a slot named X_data adds the columns and rows that QFETCH
// reads back in X, so X runs once per row.
class TestMath3D : public QObject
{
    Q_OBJECT

private slots:
    void eulerMatrixFollowsFixedAxisProduct_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("c");
        QTest::newRow("zero") << 0.0 << 0.0 << 0.0;
        QTest::newRow("mixed") << 0.3 << -0.2 << 1.1;
        QTest::newRow("large") << -2.5 << 1.2 << 3.0;
        QTest::newRow("x only") << 0.7 << 0.0 << 0.0;
        QTest::newRow("z only") << 0.0 << 0.0 << -1.4;
    }
    void eulerMatrixFollowsFixedAxisProduct()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, c);
        double expected[9];
        rotationByProduct(expected, a, b, c);

        // The float matrix is checked to 1e-6 and the double pose matrix to 1e-14, each against
        // the double product.
        const QMatrix3x3 r = CL_Math3D::pb_fn_EulerToRotationMatrix(float(a), float(b), float(c));
        double pose[6] = {1, 2, 3, a, b, c};
        double m16[16];
        // The pose is {x, y, z, a, b, c} and the result is a row-major 4x4, with the translation
        // at indices 3, 7 and 11.
        CL_Math3D::pb_fn_PoseToMatrixDouble(m16, pose);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                QVERIFY(std::fabs(r(row, col) - expected[3 * row + col]) < 1e-6);
                QVERIFY(std::fabs(m16[4 * row + col] - expected[3 * row + col]) < 1e-14);
            }
        QCOMPARE(m16[3], 1.0);
        QCOMPARE(m16[7], 2.0);
        QCOMPARE(m16[11], 3.0);
        QCOMPARE(m16[12], 0.0);
        QCOMPARE(m16[15], 1.0);
    }

    void eulerRoundTrip_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("c");
        QTest::newRow("identity") << 0.0 << 0.0 << 0.0;
        QTest::newRow("mixed") << 0.3 << -0.2 << 1.1;
        QTest::newRow("negative") << -1.0 << 0.5 << -2.9;
        QTest::newRow("near pi") << 3.0 << -1.5 << 3.1;
    }
    void eulerRoundTrip()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, c);
        // The round trip goes through a float matrix, so 2e-5 allows for float rounding, including
        // the "near pi" row.
        const QVector3D back = CL_Math3D::pb_fn_RotationMatrixToEuler(
            CL_Math3D::pb_fn_EulerToRotationMatrix(float(a), float(b), float(c)));
        // On failure the recovered x angle is printed.
        QVERIFY2(std::fabs(back.x() - a) < 2e-5, qPrintable(QString::number(back.x())));
        QVERIFY(std::fabs(back.y() - b) < 2e-5);
        QVERIFY(std::fabs(back.z() - c) < 2e-5);

        const double pose[6] = {0, 0, 0, a, b, c};
        double m[16], p[6];
        CL_Math3D::pb_fn_PoseToMatrixDouble(m, pose);
        CL_Math3D::pb_fn_MatrixToPoseDouble(p, m);
        // The all-double path must return the angles to 1e-12.
        QVERIFY(std::fabs(p[3] - a) < 1e-12);
        QVERIFY(std::fabs(p[4] - b) < 1e-12);
        QVERIFY(std::fabs(p[5] - c) < 1e-12);
    }

    void identityGivesZeroAngles()
    {
        // A default QMatrix3x3 is the identity, and all three angles must come back exactly zero.
        const QVector3D e = CL_Math3D::pb_fn_RotationMatrixToEuler(QMatrix3x3());
        QCOMPARE(e, QVector3D(0, 0, 0));
    }

    void gimbalBranch_data()
    {
        // Rows of the rotation, then the expected angles.
        QTest::addColumn<QVector<double>>("rows");
        QTest::addColumn<double>("rx");
        QTest::addColumn<double>("ry");
        // These are sin and cos of 0.4 rad, the x angle carried by the "with Rx" rows.
        const double s = std::sin(0.4), c = std::cos(0.4);
        QTest::newRow("Ry +90") << QVector<double>{0, 0, 1, 0, 1, 0, -1, 0, 0} << 0.0 << M_PI / 2;
        QTest::newRow("Ry -90") << QVector<double>{0, 0, -1, 0, 1, 0, 1, 0, 0} << 0.0 << -M_PI / 2;
        // Ry(90) * Rx(0.4) with exact zeros: Rx carries the rotation.
        QTest::newRow("Ry +90 with Rx")
            << QVector<double>{0, s, c, 0, c, -s, -1, 0, 0} << 0.4 << M_PI / 2;
        // Ry(-90) * Rx(0.4).
        // Ry(-90) * Rx(0.4): rows (0, -s, -c), (0, c, -s), (1, 0, 0).
        QTest::newRow("Ry -90 with Rx")
            << QVector<double>{0, -s, -c, 0, c, -s, 1, 0, 0} << 0.4 << -M_PI / 2;
    }
    void gimbalBranch()
    {
        QFETCH(QVector<double>, rows);
        QFETCH(double, rx);
        QFETCH(double, ry);
        QMatrix3x3 m;
        // The translation 7, 8, 9 sits in the last column, and the test expects it to pass
        // straight into p[0..2].
        double m16[16] = {0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 1};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) {
                // The float and double matrices get the same nine values, so both code paths see
                // the same lock.
                m(r, k) = float(rows[3 * r + k]);
                m16[4 * r + k] = rows[3 * r + k];
            }
        const QVector3D e = CL_Math3D::pb_fn_RotationMatrixToEuler(m);
        QVERIFY(std::fabs(e.x() - rx) < 1e-6);
        // In the lock, y must equal plus or minus pi/2 exactly and z must be zero, so the whole
        // remaining rotation goes to x.
        QCOMPARE(e.y(), float(ry));
        QCOMPARE(e.z(), 0.0f);

        double p[6];
        CL_Math3D::pb_fn_MatrixToPoseDouble(p, m16);
        // The double path must reach the x angle to 1e-15.
        QVERIFY(std::fabs(p[3] - rx) < 1e-15);
        QCOMPARE(p[4], ry);
        QCOMPARE(p[5], 0.0);
        QCOMPARE(p[0], 7.0);
        QCOMPARE(p[1], 8.0);
        QCOMPARE(p[2], 9.0);
    }

    void ninetyDegreesBySineIsNotGimbal()
    {
        // cos(pi/2) is not exactly zero, so the general branch runs; near the
        // lock Rx and Rz may swap to an equivalent pair, so judge the angles
        // by the rotation they rebuild.
        const QMatrix3x3 m = CL_Math3D::pb_fn_EulerToRotationMatrix(0.0f, float(M_PI / 2), 0.0f);
        // This proves the float matrix has no exact zero where the lock test looks.
        QVERIFY(m(0, 0) != 0.0f);
        const QVector3D e = CL_Math3D::pb_fn_RotationMatrixToEuler(m);
        QVERIFY(std::fabs(e.y() - M_PI / 2) < 1e-3);
        double rebuilt[9];
        // The rebuilt product must match the input to 1e-3 whichever equivalent angle pair comes
        // back.
        rotationByProduct(rebuilt, e.x(), e.y(), e.z());
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                QVERIFY(std::fabs(rebuilt[3 * r + c] - m(r, c)) < 1e-3);
    }

    void poseAndOffsetMatrices()
    {
        const QMatrix4x4 m = CL_Math3D::pb_fn_PoseToMatrix(1, -2, 3, 0, 0, float(M_PI / 2));
        // The rotation is pi/2 about z, so (1,0,0) becomes (0,1,0); adding (1,-2,3) gives
        // (1,-1,3).
        const QVector3D p = m * QVector3D(1, 0, 0);
        QVERIFY(std::fabs(p.x() - 1) < 1e-6); // (1,0,0) turned to (0,1,0), then moved
        QVERIFY(std::fabs(p.y() - (-1)) < 1e-6);
        QVERIFY(std::fabs(p.z() - 3) < 1e-6);
        QCOMPARE(m.row(3), QVector4D(0, 0, 0, 1));

        const QMatrix4x4 o = CL_Math3D::pb_fn_OffsetTranslation(m, QVector3D(10, 20, 30));
        // The offset is added unrotated: (1,-2,3) + (10,20,30) = (11,18,33). Turned by the matrix
        // it would have given (-19,8,33).
        QCOMPARE(o.column(3), QVector4D(11, 18, 33, 1));
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                QCOMPARE(o(r, c), m(r, c));

        QMatrix3x3 rot;
        rot(0, 1) = 5;
        // rot is the identity apart from (0,1) = 5; the 3x3 block is copied and the vector becomes
        // column 3 with a 1 below.
        const QMatrix4x4 rt = CL_Math3D::pb_fn_RotationTranslationToMatrix(QVector3D(4, 5, 6), rot);
        QCOMPARE(rt(0, 1), 5.0f);
        QCOMPARE(rt.column(3), QVector4D(4, 5, 6, 1));
    }

    void quaternionMatrix()
    {
        // Unit quaternion of a rotation by t about z: scalar part q2, vector (q3, q4, q1).
        const double t = 0.8;
        // The argument order is (q1, q2, q3, q4) = (sin(t/2), cos(t/2), 0, 0): z part first, then
        // the scalar part.
        const QMatrix3x3 m = CL_Math3D::pb_fn_QuaternionToRotationMatrix(
            float(std::sin(t / 2)), float(std::cos(t / 2)), 0.0f, 0.0f);
        double expected[9];
        rotationByProduct(expected, 0, 0, t);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                QVERIFY(std::fabs(m(r, c) - expected[3 * r + c]) < 1e-6);
        // About x by t: vector part along x is q3.
        const QMatrix3x3 mx = CL_Math3D::pb_fn_QuaternionToRotationMatrix(
            0.0f, float(std::cos(t / 2)), float(std::sin(t / 2)), 0.0f);
        rotationByProduct(expected, t, 0, 0);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                QVERIFY(std::fabs(mx(r, c) - expected[3 * r + c]) < 1e-6);
    }

    void unitHelpers()
    {
        // Degrees map to radians by the factor 0.017453292f, compared exactly.
        QCOMPARE(CL_Math3D::pb_fn_DegToRad(180, -90, 0),
                 QVector3D(180 * 0.017453292f, -90 * 0.017453292f, 0));
        QVERIFY(std::fabs(CL_Math3D::pb_fn_DegToRad(180, 0, 0).x() - M_PI) < 1e-6);
        QVERIFY(std::fabs(CL_Math3D::pb_fn_RadToDeg(float(M_PI), 0, 0).x() - 180) < 1e-4);
        // Millimetres divide by 1000: 1500 becomes 1.5 and -2 becomes -0.002.
        QCOMPARE(CL_Math3D::pb_fn_MmToMeter(1500, -2, 0), QVector3D(1.5f, -0.002f, 0));
    }

    void inverseOfIdentityAndSingular()
    {
        double id[36] = {};
        // Index 7 * k = 6 * k + k is diagonal element (k, k) of a row-major 6x6.
        for (int k = 0; k < 6; ++k)
            id[7 * k] = 1.0;
        double inv[36];
        // The identity must invert to itself exactly.
        QVERIFY(CL_Math3D::pb_fn_Inverse6x6(id, inv));
        for (int k = 0; k < 36; ++k)
            QCOMPARE(inv[k], id[k]);

        // Small integers keep every product exact, so equal rows give a
        // determinant of exactly zero wherever they stand.
        QRandomGenerator rng(7);
        double m[36];
        for (double &v : m)
            v = double(rng.bounded(-9, 10));
        for (int c = 0; c < 6; ++c)
            m[6 * 4 + c] = m[6 * 1 + c]; // rows 1 and 4 equal
        double out[36];
        // Prefilling with 42 shows that a failed inverse leaves the output untouched.
        for (double &v : out)
            v = 42.0;
        QVERIFY(!CL_Math3D::pb_fn_Inverse6x6(m, out));
        for (double v : out)
            QCOMPARE(v, 42.0);

        for (double &v : m)
            v = double(rng.bounded(-9, 10));
        for (int r = 0; r < 6; ++r)
            m[6 * r + 5] = m[6 * r + 2]; // columns 2 and 5 equal
        // Equal columns must be rejected just like equal rows.
        QVERIFY(!CL_Math3D::pb_fn_Inverse6x6(m, out));

        // With real values the last two rows equal still cancel exactly:
        // every minor holding both ends in a*b - b*a.
        randomMatrix(m, rng);
        for (int c = 0; c < 6; ++c)
            m[6 * 5 + c] = m[6 * 4 + c];
        QVERIFY(!CL_Math3D::pb_fn_Inverse6x6(m, out));
        for (double v : out)
            QCOMPARE(v, 42.0);
    }

    void determinantOfTriangular()
    {
        // Upper triangular: the diagonal is fixed and each entry above it is random in [0, 1).
        double m[36] = {};
        const double diag[6] = {2, -3, 0.5, 4, 1.5, -1};
        QRandomGenerator rng(3);
        for (int r = 0; r < 6; ++r)
            for (int c = r; c < 6; ++c)
                m[6 * r + c] = (r == c) ? diag[r] : rng.generateDouble();
        // The product of the diagonal is 2 * -3 * 0.5 * 4 * 1.5 * -1 = 18, and the expansion must
        // give it exactly.
        QCOMPARE(CL_Math3D::pv_fn_DeterminantExpand(m, 6), 2 * -3 * 0.5 * 4 * 1.5 * -1);
        // With size 1 the determinant is m[0] alone.
        QCOMPARE(CL_Math3D::pv_fn_Determinant(m, 1), 2.0);
        // Size 0 is expected to give 0.
        QCOMPARE(CL_Math3D::pv_fn_DeterminantExpand(m, 0), 0.0);
    }

    void minorKeepsStride()
    {
        double m[36], d[36];
        // Each entry holds its own index, so every copied value shows where it came from.
        for (int k = 0; k < 36; ++k)
            m[k] = k;
        for (double &v : d)
            v = -1;
        // Removing row 1 and column 2 from the 3x3 block leaves rows 0 and 2 and columns 0 and 1.
        // These land in a 2x2 at stride 6: d[0]=m[0], d[1]=m[1], d[6]=m[12], d[7]=m[13]. d[2] and
        // d[12] must stay -1.
        CL_Math3D::pv_fn_Minor(m, d, 1, 2, 3); // 3x3 block without row 1, column 2
        QCOMPARE(d[0], 0.0);
        QCOMPARE(d[1], 1.0);
        QCOMPARE(d[6], 12.0);
        QCOMPARE(d[7], 13.0);
        QCOMPARE(d[2], -1.0);
        QCOMPARE(d[12], -1.0);
    }

    // The inverse against elimination, and bit for bit against the plain
    // recursive adjugate divided by the recursive determinant.
    void inverseMatchesEliminationAndCofactors()
    {
        QRandomGenerator rng(2024);
        for (int trial = 0; trial < 200; ++trial) {
            double m[36];
            randomMatrix(m, rng);
            // Adding 500 to the diagonal on every third trial makes those matrices diagonally
            // dominant.
            if (trial % 3 == 0) // near-diagonal, well conditioned
                for (int k = 0; k < 6; ++k)
                    m[7 * k] += 500.0;
            double inv[36], gauss[36], gaussDet;
            QVERIFY(CL_Math3D::pb_fn_Inverse6x6(m, inv));
            QVERIFY(gaussInverse(m, gauss, &gaussDet));
            const double det = CL_Math3D::pv_fn_DeterminantExpand(m, 6);
            // Determinants from the expansion and from elimination must agree to a relative 1e-9.
            QVERIFY(std::fabs(det - gaussDet) <= 1e-9 * std::fabs(gaussDet));
            // Each element's tolerance scales with the largest entry of the elimination inverse,
            // so small entries are not judged by relative error.
            double scale = 0;
            for (double v : gauss)
                scale = std::max(scale, std::fabs(v));
            for (int k = 0; k < 36; ++k)
                QVERIFY(std::fabs(inv[k] - gauss[k]) <= 1e-7 * scale);

            double adj[36];
            CL_Math3D::pv_fn_Adjugate6(m, adj);
            for (int k = 0; k < 36; ++k) {
                // memcmp demands identical bits, so the inverse must be exactly adj[k] / det from
                // the recursive expansion.
                const double plain = adj[k] / det;
                QVERIFY2(std::memcmp(&plain, &inv[k], sizeof plain) == 0,
                         qPrintable(QString("trial %1 element %2").arg(trial).arg(k)));
            }
        }
    }

    void nearestEquivalentAngle_data()
    {
        QTest::addColumn<double>("reference");
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("expected");
        // -190 + 360 = 170, the equivalent angle nearest 170.
        QTest::newRow("wraps up") << 170.0 << -190.0 << 170.0;
        // 725 - 2 * 360 = 5.
        QTest::newRow("two turns") << 0.0 << 725.0 << 5.0;
        // 180 and -180 lie equally far from 0, and the tie keeps 180.
        QTest::newRow("tie keeps remainder") << 0.0 << 180.0 << 180.0;
        QTest::newRow("wraps down") << -170.0 << 190.0 << -170.0;
        QTest::newRow("already near") << 10.0 << 20.0 << 20.0;
        // The remainder keeps the sign of the angle: -725 gives -5, not 355.
        QTest::newRow("negative remainder") << 0.0 << -725.0 << -5.0;
        // A reference several turns away does not pull the angle along: 10 stays 10, though 730
        // lies only 30 from 700.
        QTest::newRow("one turn only") << 700.0 << 10.0 << 10.0;
    }
    void nearestEquivalentAngle()
    {
        QFETCH(double, reference);
        QFETCH(double, angle);
        QFETCH(double, expected);
        QCOMPARE(CL_Math3D::pb_fn_NearestEquivalentAngle(reference, angle), expected);
    }

    void comparisons_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<bool>("fuzzy");
        // fuzzy checks pb_fn_FuzzyCompare on floats; at1e9 checks pb_fn_EqualAt1e9 on the doubles.
        QTest::addColumn<bool>("at1e9");
        QTest::newRow("zeros") << 0.0 << 0.0 << true << true;
        // Near zero an absolute tolerance applies, so 1e-10 equals 0 under both.
        QTest::newRow("absolute tolerance") << 1e-10 << 0.0 << true << true;
        QTest::newRow("1 vs 1+1e-6") << 1.0 << 1.000001 << false << false;
        // 1 + 1e-8 rounds to 1.0f, since a float step at 1 is about 1.2e-7, but as doubles they
        // differ by more than 1e-9.
        QTest::newRow("below half a float step") << 1.0 << 1.0 + 1e-8 << true << false;
        QTest::newRow("same below 1e-9") << 0.1 << 0.1 + 1e-12 << true << true;
        QTest::newRow("differ at 1e-9") << 0.1 << 0.1 + 3e-9 << true << false;
        // The values differ by 8e-10, below 1e-9, so both checks expect equality despite the
        // opposite signs.
        QTest::newRow("tiny opposite") << -4e-10 << 4e-10 << true << true;
    }
    void comparisons()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(bool, fuzzy);
        QFETCH(bool, at1e9);
        QCOMPARE(CL_Math3D::pb_fn_FuzzyCompare(float(a), float(b)), fuzzy);
        QCOMPARE(CL_Math3D::pb_fn_EqualAt1e9(a, b), at1e9);
    }

    void multiplyMatrices()
    {
        // A rotation times itself as (transpose of a) * b is the identity.
        const double pose[6] = {0, 0, 0, 0.3, -0.7, 2.0};
        double m16[16];
        CL_Math3D::pb_fn_PoseToMatrixDouble(m16, pose);
        double r[9];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r[3 * i + j] = m16[4 * i + j];
        double out[9];
        // A rotation is orthonormal, so transpose(r) * r is the identity; the three 3s are the
        // sizes of a 2x2 or 3x3 product here.
        QVERIFY(CL_Math3D::pb_fn_MultiplyMatrices(out, r, r, 3, 3, 3));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                QVERIFY(std::fabs(out[3 * i + j] - (i == j ? 1.0 : 0.0)) < 1e-15);

        // A non-symmetric pair: out = transpose(a) * b, worked by hand.
        const double a[4] = {1, 2, 3, 4};
        const double b[4] = {5, 6, 7, 8};
        // Prefilling with 9 shows that every output element gets written.
        double o[4] = {9, 9, 9, 9};
        CL_Math3D::pb_fn_MultiplyMatrices(o, a, b, 2, 2, 2);
        // aT = [[1,3],[2,4]]; aT*b = [[1*5+3*7, 1*6+3*8], [2*5+4*7, 2*6+4*8]]
        QCOMPARE(o[0], 26.0);
        QCOMPARE(o[1], 30.0);
        QCOMPARE(o[2], 38.0);
        QCOMPARE(o[3], 44.0);
    }
};

HEX_TEST_MAIN_CORE(TestMath3D)
#include "tst_math3d.moc"
