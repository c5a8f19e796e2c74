/*
 * Tests the 25-string sequence config. getSequenceConfig captures G_Project's pose, payload mass,
 * centre of gravity, gravity vector, user frame and object frame in that order, each with nine
 * decimals. loadSequenceConfig applies such a list back to G_Project and to the CL_KinematicCalcul
 * singleton. init resets the global record before every case. The cases cover the default capture,
 * formatting, refusal of short lists, use of the first 25 items of a longer one, and the precision
 * a capture-then-apply round trip keeps.
 */
#include "core/cl_kinematiccalcul.h"
#include "core/projectrecord.h"
#include "core/sequenceconfig.h"
#include "hextest.h"
#include "servicestest.h"

#include <cmath>

namespace {

// Builds count copies of text; a count of zero or less gives an empty list.
QStringList repeat(const QString &text, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << text;
    return list;
}

} // namespace

class TestSequenceConfig : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function, so no case sees fields another one set.
    void init() { G_Project = ST_PROJECT(); }
    void captureDefaultRecord();
    void captureFormatsNineDecimals();
    void shortListRefused();
    void applyUsesFirst25AndSetsModes();
    void captureThenApplyRoundsToSinglePrecision();
};

void TestSequenceConfig::captureDefaultRecord()
{
    const QString zero = QStringLiteral("0.000000000");
    // A default record's 25 slots: six pose values, mass, three centre-of-gravity values, a
    // gravity vector of (0, 0, -1), then six user-frame and six object-frame values.
    const QStringList expected = repeat(zero, 6) + QStringList{zero} + repeat(zero, 3) +
                                 QStringList{zero, zero, QStringLiteral("-1.000000000")} +
                                 repeat(zero, 12);
    QCOMPARE(getSequenceConfig(), expected);
}

void TestSequenceConfig::captureFormatsNineDecimals()
{
    // 1.23456789012 keeps nine decimals as 1.234567890, 1e-10 falls below them and reads
    // 0.000000000, and 45.0000000006 in the last object-frame slot, index 24, rounds up to
    // 45.000000001.
    G_Project.Manual_Command_uTo = {{1.23456789012, -0.5, 100, 0, 0, 1e-10}};
    G_Project.Payload_Mass = 2.5;
    G_Project.CS_Object = {{0, 0, 0, 0, 0, 45.0000000006}};
    const ST_SEQUENCE_CONFIG config = getSequenceConfig();
    QCOMPARE(config.size(), 25);
    QCOMPARE(config.at(0), QStringLiteral("1.234567890"));
    QCOMPARE(config.at(1), QStringLiteral("-0.500000000"));
    QCOMPARE(config.at(2), QStringLiteral("100.000000000"));
    QCOMPARE(config.at(5), QStringLiteral("0.000000000"));
    QCOMPARE(config.at(6), QStringLiteral("2.500000000"));
    QCOMPARE(config.at(24), QStringLiteral("45.000000001"));
}

void TestSequenceConfig::shortListRefused()
{
    CL_KinematicCalcul *engine = CL_KinematicCalcul::pb_fn_GetInstance();
    // setPayloadMass sets the mass in both G_Project and the engine, as the checks below read it
    // back from each; a refused load must leave both at 4.
    setPayloadMass(4);
    G_Project.Mounting_Mode = 1;
    const ST_PROJECT before = G_Project;

    LogCapture capture;
    // A list one item short is refused as a whole: exactly one warning is logged and every checked
    // field, CS_Advanced and Mounting_Mode included, keeps its value.
    loadSequenceConfig(repeat(QStringLiteral("7"), 24));
    QCOMPARE(capture.messages,
             QStringList{
                 QStringLiteral("warning|Can't load sequence config: wrong list of parameters!")});
    QCOMPARE(G_Project.Manual_Command_uTo, before.Manual_Command_uTo);
    QCOMPARE(G_Project.Payload_Mass, 4.0);
    QCOMPARE(G_Project.CS_Advanced, false);
    QCOMPARE(G_Project.Mounting_Mode, 1);
    QCOMPARE(engine->payloadMass, 4.0);

    // An empty list is refused the same way and adds a second warning.
    loadSequenceConfig({});
    QCOMPARE(capture.messages.size(), 2);
    QCOMPARE(G_Project.Payload_Mass, 4.0);
}

void TestSequenceConfig::applyUsesFirst25AndSetsModes()
{
    G_Project.CS_Advanced = false;
    G_Project.Mounting_Mode = 1;
    QStringList config;
    for (int i = 0; i < 25; ++i)
        config << QString::number(i + 1);
    // The unparsable item reads as 0 without any warning, so pose slot 2 comes back 0.
    config[2] = QStringLiteral("not a number");
    config << QStringLiteral("999"); // a 26th item is ignored

    LogCapture capture;
    loadSequenceConfig(config);
    QVERIFY(capture.messages.isEmpty());
    QCOMPARE(G_Project.CS_Advanced, true);
    QCOMPARE(G_Project.Mounting_Mode, 2);
    const std::array<double, 6> pose{{1, 2, 0, 4, 5, 6}};
    QCOMPARE(G_Project.Manual_Command_uTo, pose);
    QCOMPARE(G_Project.Payload_Mass, 7.0);
    QCOMPARE(G_Project.Payload_CoG, (std::array<double, 3>{{8, 9, 10}}));
    QCOMPARE(G_Project.Mounting_GravityVct, (std::array<double, 3>{{11, 12, 13}}));
    QCOMPARE(G_Project.CS_User, (std::array<double, 6>{{14, 15, 16, 17, 18, 19}}));
    // The pivot point takes the user frame's translation, items 14, 15 and 16.
    QCOMPARE(G_Project.CS_PivotPoint, (std::array<double, 3>{{14, 15, 16}}));
    QCOMPARE(G_Project.CS_Object, (std::array<double, 6>{{20, 21, 22, 23, 24, 25}}));

    // The engine got the same set-up; gravity normalised by hand: (11,12,13)/sqrt(434).
    CL_KinematicCalcul *engine = CL_KinematicCalcul::pb_fn_GetInstance();
    QCOMPARE(engine->payloadMass, 7.0);
    QCOMPARE(engine->payloadCoG, QVector3D(8, 9, 10));
    // norm = sqrt(121 + 144 + 169) = sqrt(434), about 20.83, so x is about 0.528; the tolerance
    // allows for the floats QVector3D holds.
    const double norm = std::sqrt(11.0 * 11 + 12 * 12 + 13 * 13);
    QVERIFY(std::abs(engine->gravityDirection.x() - 11 / norm) < 1e-6);
    QVERIFY(std::abs(engine->gravityDirection.y() - 12 / norm) < 1e-6);
    QVERIFY(std::abs(engine->gravityDirection.z() - 13 / norm) < 1e-6);
    // Column 3 of a QMatrix4x4 holds the translation, where each frame's Tx, Ty, Tz must land.
    QCOMPARE(engine->userFrameMatrix.column(3).toVector3D(), QVector3D(14, 15, 16));
    QCOMPARE(engine->objectFrameMatrix.column(3).toVector3D(), QVector3D(20, 21, 22));
}

void TestSequenceConfig::captureThenApplyRoundsToSinglePrecision()
{
    G_Project.Manual_Command_uTo = {{0.1, -0.2, 0.3, 1.1, -2.2, 3.3}};
    G_Project.Payload_Mass = 0.7;
    G_Project.Payload_CoG = {{0.1, 0.2, 0.3}};
    G_Project.Mounting_GravityVct = {{0.1, 0.2, -0.9}};
    G_Project.CS_User = {{1.1, 2.2, 3.3, 0.1, 0.2, 0.3}};
    G_Project.CS_Object = {{-1.1, -2.2, -3.3, -0.1, -0.2, -0.3}};
    const ST_PROJECT before = G_Project;

    loadSequenceConfig(getSequenceConfig());
    // Pose and mass travel as doubles; the rest through single precision.
    QCOMPARE(G_Project.Manual_Command_uTo, before.Manual_Command_uTo);
    QCOMPARE(G_Project.Payload_Mass, before.Payload_Mass);
    // Each expected value is the original cast to float and widened back, so CS_User[0] of 1.1
    // becomes about 1.10000002384.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(G_Project.Payload_CoG[i], double(float(before.Payload_CoG[i])));
        QCOMPARE(G_Project.Mounting_GravityVct[i], double(float(before.Mounting_GravityVct[i])));
        QCOMPARE(G_Project.CS_PivotPoint[i], double(float(before.CS_User[i])));
    }
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(G_Project.CS_User[i], double(float(before.CS_User[i])));
        QCOMPARE(G_Project.CS_Object[i], double(float(before.CS_Object[i])));
    }
    // Without this check, inputs that floats hold exactly would let the loops pass even if nothing
    // were rounded.
    QVERIFY(G_Project.CS_User[0] != before.CS_User[0]); // 1.1 is not a float
}

HEX_TEST_MAIN_CORE(TestSequenceConfig)
#include "tst_sequenceconfig.moc"
