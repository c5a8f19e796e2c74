// The engine's fast paths against the plain forms they replace, bit for bit:
// the frame decomposition without the transform object, the 6x6 inverse
// with shared minors, and the travel search's check that stops at the first
// violated limitation and passes a test without its arc tangent where the
// value is surely inside its range. Decisions are compared on random poses
// where each limitation binds in turn, and on limits placed exactly at, and
// one step inside, a value of the full check.
#include "core/cl_kinematiccalcul.h"
#include "core/cl_math3d.h"
#include "gui/cl_guimanager.h"
#include "hexdemo.h"
#include "hextest.h"
#include "kin_reference.h"

#include <QFile>
#include <QRandomGenerator>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

CL_KinematicCalcul *engine()
{
    return CL_KinematicCalcul::pb_fn_GetInstance();
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

double mm(double v)
{
    return CL_GuiManager::pb_fn_ConvertToSI(v, "mm", false);
}

double deg(double v)
{
    return CL_GuiManager::pb_fn_ConvertToSI(v, "deg", false);
}

double asIs(double v)
{
    return v;
}

ST_PARAM_TABLE demoTable()
{
    ST_PARAM_TABLE t;
    const int version = readVqmFile(hexDemoModelPath());
    parseFormalism(t, getFormalismText(version));
    readAllValues(t);
    return t;
}

// Value i of a field; the other values are kept.
void setValue(ST_PARAM_TABLE &t, int id, int i, double v)
{
    ST_PARAM_DEF &d = t.defs[id];
    QStringList values = d.value.toStringList();
    while (values.size() <= i)
        values << QStringLiteral("0");
    values[i] = QString::number(v, 'g', 17);
    d.value = QVariant(values);
}

void setLegs(ST_PARAM_TABLE &t, int id, double v)
{
    for (int i = 0; i < 6; ++i)
        setValue(t, id, i, v);
}

// The demo model with every limit far from the demo poses: lengths
// 0..1 m, joint angles 0..80 deg, forces +-1e6 N, workspace +-0.5 m and
// +-1 rad, no margins. The joint limits keep the search's arc-tangent
// shortcut in play.
ST_PARAM_TABLE wideDemoTable()
{
    ST_PARAM_TABLE t = demoTable();
    for (int k = 0; k < 6; ++k) {
        setValue(t, 126, k, k < 3 ? -0.5 : -1.0);
        setValue(t, 127, k, k < 3 ? 0.5 : 1.0);
        setValue(t, 135, k, 0);
    }
    setLegs(t, 192, 0.0);
    setLegs(t, 193, 1.0);
    setLegs(t, 194, 0.0);
    setLegs(t, 197, -1e6);
    setLegs(t, 198, 1e6);
    setLegs(t, 211, 0.0);
    setLegs(t, 212, 80 * M_PI / 180);
    setLegs(t, 215, 0.0);
    setLegs(t, 216, 80 * M_PI / 180);
    setLegs(t, 219, 0.0);
    return t;
}

void install(const ST_PARAM_TABLE &t)
{
    kinref::loadModel(engine(), t);
    engine()->pb_fn_UpdateLimitsInUserCS();
}

void standardFrames()
{
    setUserCoordinateSystem(0, 0, 0, 0, 0, 0);
    setObjectCoordinateSystem(0, 0, 0, 0, 0, 0);
    setPayloadCentreOfGravity(0, 0, 0);
    setPayloadMass(0);
    setMountingGravityVector(0, 0, -1);
}

void randomPose(QRandomGenerator &rng, float p[6], double t, double r)
{
    for (int k = 0; k < 6; ++k)
        p[k] = float((rng.generateDouble() * 2 - 1) * (k < 3 ? t : r));
}

int fullStatus(const float p[6])
{
    ST_KINEMATIC_RESULT r;
    engine()->pb_fn_ComputeAndCheckPose(r, p[0], p[1], p[2], p[3], p[4], p[5]);
    return r.status;
}

// The search check's verdict on one pose. A maximum search of Tx over a
// range of zero width at p[0] stays on p[0]: a valid start returns p[0], an
// invalid one returns Z, set here 0.015 mm below, closer than the bisection
// tolerance, so no other value is ever checked.
bool searchSaysValid(const float p[6])
{
    CL_KinematicCalcul *e = engine();
    e->travelMin[0] = e->travelMax[0] = p[0];
    e->zeroCommandPose[0] = double(p[0]) - 0.015;
    const double r = e->pb_fn_FindAxisTravelLimit(0, true, p[0], p[1], p[2], p[3], p[4], p[5]);
    const bool valid = r == double(p[0]);
    if (!valid && r != e->zeroCommandPose[0])
        qFatal("zero-width search checked another value");
    e->pb_fn_UpdateLimitsInUserCS();
    return valid;
}

// Text values putting a converted limit exactly at the target, or one step
// beyond it: for an upper limit the smallest value whose conversion is at
// least the target (passes) and the one below it (fails); for a lower limit
// the largest value whose conversion is at most the target (passes) and the
// one above it (fails).
struct ST_EDGE
{
    double pass;
    double fail;
};

ST_EDGE upperEdge(double target, double (*convert)(double), double guess)
{
    double x = guess;
    while (convert(x) < target)
        x = std::nextafter(x, HUGE_VAL);
    while (convert(std::nextafter(x, -HUGE_VAL)) >= target)
        x = std::nextafter(x, -HUGE_VAL);
    return {x, std::nextafter(x, -HUGE_VAL)};
}

ST_EDGE lowerEdge(double target, double (*convert)(double), double guess)
{
    double x = guess;
    while (convert(x) > target)
        x = std::nextafter(x, -HUGE_VAL);
    while (convert(std::nextafter(x, HUGE_VAL)) <= target)
        x = std::nextafter(x, HUGE_VAL);
    return {x, std::nextafter(x, HUGE_VAL)};
}

bool sameSearches(const float p[6], QString *where)
{
    double torsions[6];
    std::memcpy(torsions, engine()->referenceTorsions, sizeof torsions);
    for (int axis = 0; axis < 6; ++axis)
        for (bool up : {false, true}) {
            const double fast =
                engine()->pb_fn_FindAxisTravelLimit(axis, up, p[0], p[1], p[2], p[3], p[4], p[5]);
            const double plain = kinref::travelLimit(*engine(), torsions, axis, up, p);
            if (!sameBits(fast, plain)) {
                *where = QString("axis %1 %2: %3 vs %4")
                             .arg(axis)
                             .arg(up ? "max" : "min")
                             .arg(fast, 0, 'g', 17)
                             .arg(plain, 0, 'g', 17);
                return false;
            }
        }
    return true;
}

} // namespace

class TestKinematicsFastPaths : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(hexDemoModelPath()),
                 qPrintable(hexDemoModelPath() + " is built with the project"));
    }

    void init()
    {
        standardFrames();
        install(wideDemoTable());
    }

    // ---------------------------------------------------------- frames

    void matrixToPoseIsTheTransformsDecomposition()
    {
        // Frame products as the engine forms them, and the same with the
        // columns scaled around the transform's own 1e-5 test and the
        // engine's stricter one, so both sides of both are taken.
        QRandomGenerator rng(5);
        QVector<QMatrix4x4> ms;
        for (int n = 0; n < 400; ++n) {
            float u[6], c[6], o[6];
            randomPose(rng, u, 50, 180);
            randomPose(rng, c, 30, 180);
            randomPose(rng, o, 20, 180);
            QMatrix4x4 m =
                kinref::poseMatrix(u) * kinref::poseMatrix(c) * kinref::poseMatrix(o).inverted();
            const double scales[] = {0, 2e-6, 2.4e-6, 2.6e-6, 4.9e-6, 5.1e-6, 9e-6, 3e-5};
            const double s = scales[n % 8] * (n % 16 < 8 ? 1 : -1);
            for (int r = 0; r < 3; ++r)
                m(r, n % 3) = float(m(r, n % 3) * (1 + s));
            ms << m;
        }
        QMatrix4x4 turnX(1, 0, 0, 0, 0, -1, -0.0f, 0, 0, 0.0f, -1, 0, 0, 0, 0, 1);
        QMatrix4x4 gimbal(0, 0, 1, 5, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1);
        QMatrix4x4 negativeZeroIdentity;
        negativeZeroIdentity(1, 3) = -0.0f;
        const float somePose[6] = {1, 2, 3, 10, 20, 30};
        QMatrix4x4 projective = kinref::poseMatrix(somePose);
        projective(3, 2) = 0.001f;
        QMatrix4x4 translated;
        translated.translate(3, -4, 5);
        QMatrix4x4 notANumber = turnX;
        notANumber(0, 0) = std::numeric_limits<float>::quiet_NaN();
        ms << turnX << gimbal << negativeZeroIdentity << QMatrix4x4() << projective << translated
           << notANumber << turnX << ms.first() << ms.first();
        for (int k = 0; k < ms.size(); ++k) {
            const ST_KINEMATIC_POSE a = CL_KinematicCalcul::pb_fn_MatrixToPose(ms[k]);
            float b[6];
            kinref::matrixToPose(ms[k], b);
            for (int c = 0; c < 6; ++c)
                QVERIFY2(sameBits(a[c], b[c]) && sameBits(a[c + 6], b[c]),
                         qPrintable(QString("matrix %1 value %2: %3 vs %4")
                                        .arg(k)
                                        .arg(c)
                                        .arg(a[c], 0, 'g', 9)
                                        .arg(b[c], 0, 'g', 9)));
        }
    }

    // ---------------------------------------------------------- 6x6 inverse

    void inverseIsTheRecursiveCofactorForm_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("sparse integers with signed zeros") << 0;
        QTest::newRow("huge entries") << 1;
        QTest::newRow("tiny entries") << 2;
        QTest::newRow("rank deficient") << 3;
        QTest::newRow("static matrices of the demo model") << 4;
    }
    void inverseIsTheRecursiveCofactorForm()
    {
        QFETCH(int, kind);
        QRandomGenerator rng(40 + kind);
        int inverted = 0;
        for (int trial = 0; trial < 300; ++trial) {
            double m[36];
            for (double &v : m) {
                const int i = int(rng.bounded(5)) - 2;
                v = (kind == 0 || kind == 3) ? (i == 0 ? (rng.bounded(2) ? -0.0 : 0.0) : double(i))
                                             : rng.generateDouble() * 2 - 1;
            }
            if (kind == 1 || kind == 2)
                for (double &v : m)
                    v *= (kind == 1) ? 1e50 : 1e-50;
            if (kind == 3) // row 4 a combination of rows 1 and 2, exact in integers
                for (int c = 0; c < 6; ++c)
                    m[24 + c] = (trial % 2) ? m[6 + c] : 2 * m[6 + c] - 3 * m[12 + c];
            if (kind == 4) {
                float p[6];
                randomPose(rng, p, 25, 15);
                ST_KINEMATIC_RESULT r;
                engine()->pb_fn_ComputeAndCheckPose(r, p[0], p[1], p[2], p[3], p[4], p[5]);
                std::memcpy(m, r.jacobian, sizeof m);
            }
            double fast[36], plain[36];
            for (int k = 0; k < 36; ++k)
                fast[k] = plain[k] = -7.25; // an untouched output keeps it
            const bool a = CL_Math3D::pb_fn_Inverse6x6(m, fast);
            const bool b = kinref::inverse6x6(m, plain);
            QCOMPARE(a, b);
            inverted += a;
            for (int k = 0; k < 36; ++k)
                QVERIFY2(sameBits(fast[k], plain[k]),
                         qPrintable(QString("trial %1 element %2: %3 vs %4")
                                        .arg(trial)
                                        .arg(k)
                                        .arg(fast[k], 0, 'g', 17)
                                        .arg(plain[k], 0, 'g', 17)));
        }
        if (kind == 3)
            QCOMPARE(inverted, 0);
        else if (kind != 0)
            QCOMPARE(inverted, 300);
    }

    // ---------------------------------------------------------- travel search

    void searchCheckAgreesWhereEachLimitBinds_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("bit"); // the status bit that must show up among the failures
        QTest::newRow("workspace") << 0 << 1;
        QTest::newRow("actuator length") << 1 << 8;
        QTest::newRow("base joint angle") << 2 << 16;
        QTest::newRow("platform joint angle") << 3 << 16;
        QTest::newRow("leg force") << 4 << 64;
        QTest::newRow("screw torsion of a long lead") << 5 << 8;
        QTest::newRow("payload") << 6 << 128;
    }
    void searchCheckAgreesWhereEachLimitBinds()
    {
        QFETCH(int, limit);
        QFETCH(int, bit);
        ST_PARAM_TABLE t = wideDemoTable();
        setPayloadMass(0.5);
        setPayloadCentreOfGravity(3, -2, 25);
        // Ranges met by some of the random poses below and missed by others.
        ST_KINEMATIC_RESULT zero;
        engine()->pb_fn_ComputeAndCheckPose(zero, 0, 0, 0, 0, 0, 0);
        switch (limit) {
        case 0:
            setValue(t, 127, 0, 0.004);
            setValue(t, 126, 4, -0.05);
            break;
        case 1:
            setLegs(t, 192, (zero.legLengths[0] - 8) / 1000);
            setLegs(t, 193, (zero.legLengths[0] + 6) / 1000);
            break;
        case 2:
            setLegs(t, 212, (zero.fixedJointAngles[0] + 3) * M_PI / 180);
            break;
        case 3:
            setLegs(t, 216, (zero.mobileJointAngles[0] + 3) * M_PI / 180);
            break;
        case 4:
            setLegs(t, 198, zero.legForces[0] + 0.4);
            setLegs(t, 197, zero.legForces[0] - 0.4);
            break;
        case 5: // a lead of 12 mm: torsions of up to 6 mm, as wide as the length range
            setLegs(t, 190, 0.012);
            setLegs(t, 192, (zero.legLengths[0] - 7) / 1000);
            setLegs(t, 193, (zero.legLengths[0] + 7) / 1000);
            break;
        case 6:
            break;
        }
        install(t);
        if (limit == 6)
            setPayloadMass(getParamValues(t, 124).value(0).toDouble() + 0.1);

        QRandomGenerator rng(700 + limit);
        int valid = 0, withBit = 0;
        for (int trial = 0; trial < 250; ++trial) {
            float p[6];
            randomPose(rng, p, 8, 4);
            const int status = fullStatus(p);
            QVERIFY2(searchSaysValid(p) == (status == 0),
                     qPrintable(QString("trial %1 status %2").arg(trial).arg(status)));
            valid += status == 0;
            withBit += (status & bit) != 0;
        }
        QVERIFY2(withBit > 10, qPrintable(QString("%1 with the bit").arg(withBit)));
        if (limit != 6)
            QVERIFY2(valid > 10, qPrintable(QString("%1 valid").arg(valid)));

        // Whole searches, with frames that make every product a full one (not
        // with the payload: its plain searches walk 10000 checks each).
        if (limit == 6)
            return;
        setUserCoordinateSystem(2, -1, 3, 1, -2, 4);
        setObjectCoordinateSystem(0, 1, 12, 2, 0, -3);
        engine()->pb_fn_UpdateLimitsInUserCS();
        for (int trial = 0; trial < 2; ++trial) {
            float p[6];
            randomPose(rng, p, 3, 2);
            QString where;
            QVERIFY2(sameSearches(p, &where), qPrintable(where));
        }
    }

    void searchCheckOnTheEdgeOfEachLimit_data()
    {
        QTest::addColumn<int>("test");
        QTest::newRow("actuator length, upper") << 0;
        QTest::newRow("actuator length, lower") << 1;
        QTest::newRow("base joint angle, upper") << 2;
        QTest::newRow("platform joint angle, upper") << 3;
        QTest::newRow("leg force, upper") << 4;
        QTest::newRow("leg force, lower") << 5;
        QTest::newRow("workspace Tz, upper") << 6;
        QTest::newRow("workspace Ry, lower") << 7;
    }
    void searchCheckOnTheEdgeOfEachLimit()
    {
        // The limit of leg 2 (or of one axis) placed exactly where the full
        // check's value is, then one representable step past it: valid, then
        // not, in both checks.
        QFETCH(int, test);
        setPayloadMass(2);
        setPayloadCentreOfGravity(4, 1, 30);
        const float p[6] = {3.5f, -2.25f, 4.0f, 2.5f, -3.0f, 6.0f};
        ST_KINEMATIC_RESULT r;
        engine()->pb_fn_ComputeAndCheckPose(r, p[0], p[1], p[2], p[3], p[4], p[5]);
        QCOMPARE(r.status, 0);
        const int leg = 2;
        int id = 0, index = leg;
        ST_EDGE edge{};
        switch (test) {
        case 0:
            id = 193;
            edge = upperEdge(r.legLengths[leg], mm, r.legLengths[leg] / 1000);
            break;
        case 1:
            id = 192;
            edge = lowerEdge(r.legLengths[leg], mm, r.legLengths[leg] / 1000);
            break;
        case 2:
            id = 212;
            edge = upperEdge(r.fixedJointAngles[leg], deg, r.fixedJointAngles[leg] * M_PI / 180);
            break;
        case 3:
            id = 216;
            edge = upperEdge(r.mobileJointAngles[leg], deg, r.mobileJointAngles[leg] * M_PI / 180);
            break;
        case 4:
            id = 198;
            edge = upperEdge(r.legForces[leg], asIs, r.legForces[leg]);
            break;
        case 5:
            id = 197;
            edge = lowerEdge(r.legForces[leg], asIs, r.legForces[leg]);
            break;
        case 6:
            id = 127;
            index = 2;
            edge = upperEdge(r.machinePose[2], mm, r.machinePose[2] / 1000.0);
            break;
        case 7:
            id = 126;
            index = 4;
            edge = lowerEdge(r.machinePose[4], deg, r.machinePose[4] * M_PI / 180);
            break;
        }
        for (bool atTheValue : {true, false}) {
            ST_PARAM_TABLE t = wideDemoTable();
            setValue(t, id, index, atTheValue ? edge.pass : edge.fail);
            install(t);
            const int status = fullStatus(p);
            QCOMPARE(status == 0, atTheValue);
            QCOMPARE(searchSaysValid(p), atTheValue);
        }
    }

    void searchesFollowFramesAndModelChanges()
    {
        // The kept object-frame inverse and the rotations a search keeps
        // must follow every change: frames set and written directly (also
        // an identity of another matrix type), and a model whose actuators
        // stop screwing, after which checks clear the reference torsions.
        const float p[6] = {1.5f, -2.0f, 1.0f, 0.4f, -0.3f, 0.8f};
        QString where;
        QVERIFY2(sameSearches(p, &where), qPrintable("start: " + where));
        setObjectCoordinateSystem(0, 0, 25, 0, 5, 0);
        engine()->pb_fn_UpdateLimitsInUserCS();
        QVERIFY2(sameSearches(p, &where), qPrintable("object frame set: " + where));
        engine()->objectFrameMatrix = QMatrix4x4();
        engine()->pb_fn_UpdateLimitsInUserCS();
        QVERIFY2(sameSearches(p, &where), qPrintable("identity written: " + where));
        setUserCoordinateSystem(0, 0, 5, 0, 0, 30);
        engine()->pb_fn_UpdateLimitsInUserCS();
        QVERIFY2(sameSearches(p, &where), qPrintable("user frame turned: " + where));

        ST_PARAM_TABLE t = wideDemoTable();
        setLegs(t, 190, 0.02);
        install(t);
        bool someTorsion = false;
        for (double v : engine()->referenceTorsions)
            someTorsion = someTorsion || v != 0.0;
        QVERIFY(someTorsion);
        ST_PARAM_DEF &screwing = engine()->parameterFile.paramTable.defs[26];
        screwing.value = QVariant(QStringList{QStringLiteral("0")});
        double torsions[6];
        std::memcpy(torsions, engine()->referenceTorsions, sizeof torsions);
        const double fast =
            engine()->pb_fn_FindAxisTravelLimit(2, true, p[0], p[1], p[2], p[3], p[4], p[5]);
        QVERIFY(sameBits(fast, kinref::travelLimit(*engine(), torsions, 2, true, p)));
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(engine()->referenceTorsions[i], 0.0);
            QCOMPARE(torsions[i], 0.0);
        }
    }
};

HEX_TEST_MAIN_CORE(TestKinematicsFastPaths)
#include "tst_kinematics_fastpaths.moc"
