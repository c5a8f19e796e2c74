/*
 * Checks the text getParametersSummary builds from the global G_Project record: a <Parameters>
 * block of label;value lines, each ended by CR LF. Each case resets G_Project to a default
 * ST_PROJECT, sets a few fields, splits the summary on CR LF and checks lines by index, so the
 * fixed line order is itself under test. numberForms_data feeds numberForms one mass per row.
 */
#include "core/projectrecord.h"
#include "core/projectsummary.h"
#include "hextest.h"

class TestProjectSummary : public QObject
{
    Q_OBJECT
private slots:
    void defaultRecordLineByLine();
    void numberForms_data();
    void numberForms();
    void valuesInTheirSlots();
};

void TestProjectSummary::defaultRecordLineByLine()
{
    // Resetting the shared global keeps fields set by other cases out of the summary; Operator and
    // Date are then pinned so their lines are known.
    G_Project = ST_PROJECT();
    G_Project.Operator = QStringLiteral("op");
    G_Project.Date = QString();
    const QString summary = getParametersSummary();
    QVERIFY(summary.endsWith(QStringLiteral("</Parameters>\r\n")));
    QStringList lines = summary.split(QStringLiteral("\r\n"));
    // Text ending in CR LF splits into one empty item after the closing tag; taking it off leaves
    // the 21 expected lines.
    QCOMPARE(lines.takeLast(), QString()); // every line ends with CR LF
    const QStringList expected = {
        "<Parameters>",
        "Version;5.1",
        "Editor;Taloryn_1.1.775.211201",
        "Date;",
        "Operator;op",
        "Note;",
        "Model name;VEKO",
        "Payload mass;0",
        "Playload centre of gravity {x,y,z};0;0;0",
        "Mounting mode;0",
        "Mounting gravity vector {x,y,z};0;0;-1",
        "Speed {value trans, value rot, min trans, min rot, max trans, max rot};0;0;0;0;0;0",
        "Acceleration {value, min, max};0;0;0",
        "User coordinate system {Tx,Ty,Tz,Rx,Ry,Rz};0;0;0;0;0;0",
        "Object coordinate system {Tx,Ty,Tz,Rx,Ry,Rz};0;0;0;0;0;0",
        "Machine limits "
        "{enabled,Tx-,Ty-,Tz-,Rx-,Ry-,Rz-,Tx+,Ty+,Tz+,Rx+,Ry+,Rz+};false;0;0;0;0;0;0;0;0;0;0;0;0",
        "User limits "
        "{enabled,Tx-,Ty-,Tz-,Rx-,Ry-,Rz-,Tx+,Ty+,Tz+,Rx+,Ry+,Rz+};false;0;0;0;0;0;0;0;0;0;0;0;0",
        "Motor control options {automatic control on, automatic control off, delay};false;false;0",
        "Stall current {percentage};0",
        "Backlash compensation movement {axis,value};0;0",
        "</Parameters>"};
    // The size check catches added or dropped lines; the loop then reports the first line that
    // differs.
    QCOMPARE(lines.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(lines.at(i), expected.at(i));
}

void TestProjectSummary::numberForms_data()
{
    QTest::addColumn<double>("mass");
    QTest::addColumn<QString>("shown");
    // The expected forms match six significant digits with trailing zeros dropped: 0.123456789
    // rounds to 0.123457, and 2.5e6, whose exponent 6 reaches that precision, turns to 2.5e+06.
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("short") << 1.25 << "1.25";
    QTest::newRow("millions") << 2.5e6 << "2.5e+06";
    QTest::newRow("billion") << 1e9 << "1e+09";
    QTest::newRow("six digits") << 0.123456789 << "0.123457";
    QTest::newRow("negative") << -12.5 << "-12.5";
}

void TestProjectSummary::numberForms()
{
    QFETCH(double, mass);
    QFETCH(QString, shown);
    G_Project = ST_PROJECT();
    G_Project.Payload_Mass = mass;
    const QStringList lines = getParametersSummary().split(QStringLiteral("\r\n"));
    // Index 7 is the payload mass line: index 0 is the opening tag, then Version, Editor, Date,
    // Operator, Note and Model name.
    QCOMPARE(lines.at(7), QStringLiteral("Payload mass;") + shown);
}

void TestProjectSummary::valuesInTheirSlots()
{
    G_Project = ST_PROJECT();
    ST_PROJECT &p = G_Project;
    // Distinct values per field make a value in the wrong slot visible; speeds 1 to 6 follow the
    // header's order, as do 7, 8, 9 for acceleration.
    p.Note = QStringLiteral("my note");
    p.Speed_Trans = 1;
    p.Speed_Rot = 2;
    p.Speed_Trans_Min = 3;
    p.Speed_Rot_Min = 4;
    p.Speed_Trans_Max = 5;
    p.Speed_Rot_Max = 6;
    p.TA = 7;
    p.TA_Min = 8;
    p.TA_Max = 9;
    p.LimitEnable_User = true;
    p.Limit_User_Min = {{-1, -2, -3, -4, -5, -6}};
    p.Limit_User_Max = {{1, 2, 3, 4, 5, 6}};
    p.Control_Automated_Off = true;
    p.Control_Delay = 0.5;
    p.StallCurrent = 80;
    p.Backlash_Axis = 3;
    p.Backlash_Value = 0.002;
    p.Mounting_Mode = 2;
    // Not part of the summary.
    p.Manual_Command_uTo = {{111, 111, 111, 111, 111, 111}};
    p.Jog_Increment = 222;

    const QString summary = getParametersSummary();
    const QStringList lines = summary.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.at(5), QStringLiteral("Note;my note"));
    QCOMPARE(lines.at(9), QStringLiteral("Mounting mode;2"));
    // section(';', 1) keeps everything after the first semicolon, dropping the label, which has no
    // semicolon of its own.
    QCOMPARE(lines.at(11).section(';', 1), QStringLiteral("1;2;3;4;5;6"));
    QCOMPARE(lines.at(12).section(';', 1), QStringLiteral("7;8;9"));
    // The enabled flag comes first, then the six minima, then the six maxima.
    QCOMPARE(lines.at(16).section(';', 1), QStringLiteral("true;-1;-2;-3;-4;-5;-6;1;2;3;4;5;6"));
    QCOMPARE(lines.at(17).section(';', 1), QStringLiteral("false;true;0.5"));
    QCOMPARE(lines.at(18), QStringLiteral("Stall current {percentage};80"));
    QCOMPARE(lines.at(19).section(';', 1), QStringLiteral("3;0.002"));
    // No set field produces 111 or 222, so finding either means the manual pose or jog increment
    // leaked into the summary.
    QVERIFY(!summary.contains(QStringLiteral("111")));
    QVERIFY(!summary.contains(QStringLiteral("222")));
}

HEX_TEST_MAIN_CORE(TestProjectSummary)
#include "tst_projectsummary.moc"
