/*
 * Tests the project file as the program saves and loads it through the global record G_Project.
 * Each test function or data row gets a default record and a fresh file in one temporary folder,
 * saves with saveProjectFile, edits the file's INI text by hand or through the helpers, then calls
 * loadProjectFile. Checks cover the record, what the load wrote back to the file, and the log
 * lines and pop-ups caught by LogCapture and PopUpAnswers. The helpers read the file's own bytes,
 * so a check sees the file as the last call left it.
 */
#include "core/projectfile.h"
#include "core/projectrecord.h"
#include "core/settingsglobals.h"
#include "gui/cl_generic.h"
#include "hexfilelimit.h"
#include "hextest.h"
#include "servicestest.h"
#include "storedini.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Replaces the whole file with content. On an open failure QVERIFY records the failure and returns
// from this helper only, so the calling test goes on. The bytes reach the disk when the QFile is
// closed by its destructor at the end of the function.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Raw value of group/key as text, lists joined by "|", read from the file's
// bytes: the program rewrites a file at the same size within the same
// millisecond, which a QSettings of the same path would not see.
QString stored(const QString &path, const QString &key)
{
    // An invalid value means the key is absent. It maps to "<missing>" so that a test can compare
    // an absent key like any other text.
    const QVariant value = storedIniValue(path, key, false);
    if (!value.isValid())
        return QStringLiteral("<missing>");
    // A comma-separated INI value comes back as a string list, so "0, 0, -1" on disk becomes
    // "0|0|-1", the same form recordValue gives.
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char('|'));
    return value.toString();
}

// Sets (or, for an invalid value, removes) one key of a project file.
bool setStored(const QString &path, const QString &key, const QVariant &value)
{
    // Reads every key, changes one and writes them all back, so the rest of the file stays as
    // saveProjectFile wrote it. The data rows use an invalid QVariant to mean a missing key.
    QVariantMap map = storedIni(path, false);
    if (value.isValid())
        map.insert(key, value);
    else
        map.remove(key);
    return writeStoredIni(path, map, false);
}

// Joins the array with "|" and 12 significant digits per item, so {0, 0, -1} gives "0|0|-1", the
// same shape as stored() gives for a list key.
template <std::size_t N>
QString join(const std::array<double, N> &values)
{
    QStringList list;
    for (double v : values)
        list << QString::number(v, 'g', 12);
    return list.join(QLatin1Char('|'));
}

// The record's field for a key, as text (numbers with 12 significant digits).
QString recordValue(const QString &key)
{
    const ST_PROJECT &p = G_Project;
    // Only the part after the last '/' picks the field, so "Configuration/Speed_Rot" and
    // "Speed_Rot" match alike, and a key with no group, such as "Note", is used unchanged. Any key
    // not listed below gives "<unknown key>".
    const QString name = key.section(QLatin1Char('/'), -1);
    if (name == "Payload_Mass")
        return QString::number(p.Payload_Mass, 'g', 12);
    if (name == "Payload_CoG")
        return join(p.Payload_CoG);
    if (name == "Mounting_GravityVct")
        return join(p.Mounting_GravityVct);
    if (name == "Speed_Rot")
        return QString::number(p.Speed_Rot, 'g', 12);
    if (name == "StallCurrent")
        return QString::number(p.StallCurrent);
    if (name == "Backlash_Axis")
        return QString::number(p.Backlash_Axis);
    if (name == "Backlash_Value")
        return QString::number(p.Backlash_Value, 'g', 12);
    if (name == "CS_User")
        return join(p.CS_User);
    if (name == "Manual_SpecificPos")
        return QString::number(p.Manual_SpecificPos);
    if (name == "Sequence_NumberOfCycle")
        return QString::number(p.Sequence_NumberOfCycle);
    if (name == "Sequence_PauseDuration")
        return QString::number(p.Sequence_PauseDuration, 'g', 12);
    if (name == "Jog_Increment")
        return QString::number(p.Jog_Increment, 'g', 12);
    // The zoom is a float. It is widened to double and printed with 6 digits, so the float nearest
    // 1e-05 prints as "1e-05". At 12 digits it would print as 9.99999974738e-06.
    if (name == "3D_Zoom")
        return QString::number(double(p._3D_Zoom), 'g', 6);
    if (name == "3D_View")
        return p._3D_View.join(QLatin1Char('|'));
    if (name == "Environment_Params")
        return p.Environment_Params.join(QLatin1Char('|'));
    if (name == "Model")
        return p.Model;
    if (name == "Note")
        return p.Note;
    return QStringLiteral("<unknown key>");
}

// The editor header a save writes. A loaded record must carry it back.
const QString kEditor = QStringLiteral("Taloryn_1.1.775.211201");

} // namespace

// One fixture for all tests. tmp lives for the whole run, and init gives path a new file name
// before each test function and before each data row.
class TestProjectFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void saveDefaultRecord();
    void saveThenLoadEveryKey();
    void badValuesRepaired_data();
    void badValuesRepaired();
    void versionWarning();
    void editorRule();
    void invalidProjectFile_data();
    void invalidProjectFile();
    void missingFileCreatedWithDefaults();
    void saveFailureReported();
    void variantFormIsOnlyText();
    void cutSaveKeepsTheOldProject_data();
    void cutSaveKeepsTheOldProject();

private:
    QTemporaryDir tmp;
    QString path;
};

void TestProjectFile::initTestCase()
{
    QVERIFY(tmp.isValid());
    // Fixes the operator name the save writes, so saveDefaultRecord can expect "Operator=tester".
    qputenv("USERNAME", "tester");
    // Runs once, before any test saves, loads or raises a pop-up.
    CL_Generic::pb_fn_InitGenericTexts();
}

void TestProjectFile::init()
{
    // The static counter numbers the files p1, p2 and so on across every function and data row, so
    // a file one row left behind never feeds the next.
    static int n = 0;
    path = tmp.filePath(QStringLiteral("p%1.taloryn").arg(++n));
    // Each test starts from the default record.
    G_Project = ST_PROJECT();
}

// The record's header fields are set to odd values. The file must get the current date, the editor
// constant and the user, while the record keeps its own values.
void TestProjectFile::saveDefaultRecord()
{
    G_Project.Date = QStringLiteral("19990101");
    G_Project.Operator = QStringLiteral("someone else");
    G_Project.Editor = QStringLiteral("old editor");
    // Done is only returned once the file is written, which is why the text can be read back at
    // once.
    QCOMPARE(saveProjectFile(path), E_WRITE_RESULT::Done);

    // On disk at once, without a turn of the event loop.
    const QString text = QString::fromUtf8(readAll(path));
    // Each expected line is matched with its trailing newline, so "Mounting_Mode=0" cannot pass on
    // a longer value that merely starts the same way. Lists appear as ", "-separated items.
    for (const char *line : {"[General]",
                             "Version=5.1",
                             "Editor=Taloryn_1.1.775.211201",
                             "Operator=tester",
                             "[Configuration]",
                             "Model=VEKO",
                             "Payload_CoG=0, 0, 0",
                             "Mounting_GravityVct=0, 0, -1",
                             "Mounting_Mode=0",
                             "CS_Advanced=false",
                             "[Control]",
                             "Manual_SpecificPos=1",
                             "Sequence_PauseDuration=1",
                             "Sequence_NumberOfCycle=1",
                             "Jog_Increment=1",
                             "[3D]",
                             "3D_View=11, 11, 11, 0, 0, 1.25",
                             "3D_Zoom=1",
                             "3D_OrthogonalView=true",
                             "3D_ContinuousRotation=false",
                             "Environment_Params=, 0, 1, 0, 255, 0, 255, 0, 0, 0, 0, 0, 0, 0"}) {
        // QVERIFY2 prints the failing line itself as the message.
        QVERIFY2(text.contains(QLatin1String(line) + QLatin1Char('\n')), line);
    }
    QCOMPARE(stored(path, "Date"), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    // The speed bounds are not stored.
    for (const char *bound : {"Speed_Trans_Max", "Speed_Rot_Max", "Speed_Trans_Min",
                              "Speed_Rot_Min", "TA_Min", "TA_Max"})
        QVERIFY2(!text.contains(QLatin1String(bound)), bound);
    // The record keeps its own header values.
    QCOMPARE(G_Project.Date, QStringLiteral("19990101"));
    QCOMPARE(G_Project.Operator, QStringLiteral("someone else"));
    QCOMPARE(G_Project.Editor, QStringLiteral("old editor"));
}

// Sets every field to a value other than its default, saves, clears the record and loads. Each
// field must come back, apart from the rounding and formatting checked below.
void TestProjectFile::saveThenLoadEveryKey()
{
    ST_PROJECT &p = G_Project;
    p.Note = QStringLiteral("a note, with a comma; and Ünïcode 日本");
    p.Model = QStringLiteral("MODEL-X");
    p.Payload_Mass = 12.5;
    p.Payload_CoG = {{1, -2, 3.25}};
    p.Mounting_Mode = 2;
    p.Mounting_GravityVct = {{0.5, -0.5, -0.7071}};
    p.Speed_Trans = 10;
    p.Speed_Rot = 20;
    p.TA = 30;
    p.CS_Advanced = true;
    p.CS_PivotPoint = {{4, 5, 6}};
    // The first two items carry more than nine decimals on purpose: after the round trip
    // 1.0000000004 becomes 1.0 and 0.1234567891 becomes 0.123456789.
    p.CS_User = {{1.0000000004, 0.1234567891, -3, 10, 20, 30}};
    p.CS_Object = {{-1, -2, -3, -4, -5, -6}};
    p.Limit_Machine_Min = {{-10, -11, -12, -13, -14, -15}};
    p.Limit_Machine_Max = {{10, 11, 12, 13, 14, 15}};
    p.Limit_User_Min = {{-1, -1, -1, -1, -1, -1}};
    p.Limit_User_Max = {{2, 2, 2, 2, 2, 2}};
    p.LimitEnable_Machine = true;
    p.LimitEnable_User = true;
    p.Control_Automated_On = true;
    p.Control_Automated_Off = true;
    p.Control_Delay = 0.25;
    p.StallCurrent = 55;
    p.Backlash_Axis = 4;
    p.Backlash_Value = -0.003;
    p.Manual_SpecificPos = 2;
    p.Manual_CommandMode = 1;
    p.Manual_Command_uTo = {{1, 2, 3, 0.1, 0.2, 0.3}};
    p.Sequence_PauseDuration = 2.5;
    p.Sequence_NumberOfTrigger = 7;
    p.Sequence_TriggerPeriod = 0.125;
    p.Sequence_NumberOfCycle = 3;
    // Tabs and a newline inside a text value must survive the INI round trip.
    p.Sequence_Data = QStringLiteral("1\t2\t3\t4\t5\t6\n-1\t-2\t-3\t-4\t-5\t-6");
    p.Jog_Increment = 0.5;
    p._3D_View = QStringList{"1.5", "2", "3", "4", "5", "6.25"};
    p._3D_Zoom = 2.5f;
    p._3D_ContinuousRotation = true;
    p._3D_OrthogonalView = false;
    p.Environment_Params = QStringList{"/o/env.obj", "1", "0", "10", "20", "30", "40",
                                       "1",          "1", "2", "3",  "4",  "5",  "6"};
    p.Payload_Params =
        QStringList{"", "0", "1", "0", "255", "0", "255", "0", "0", "0", "0", "0", "0", "9"};
    // A copy is taken before the save, because the load below overwrites G_Project.
    const ST_PROJECT saved = p;
    QCOMPARE(saveProjectFile(path), E_WRITE_RESULT::Done);

    G_Project = ST_PROJECT();
    // A field the load failed to set would show up as "overwritten" or as a default, not as the
    // saved value.
    G_Project.Model = QStringLiteral("overwritten");
    LogCapture capture;
    QVERIFY(loadProjectFile(path));
    // A file just written by the program must load without any repair warning.
    QCOMPARE(capture.count(QStringLiteral("has been set to default")), 0);
    const ST_PROJECT &q = G_Project;
    QCOMPARE(q.Version, QStringLiteral("5.1"));
    QCOMPARE(q.Editor, kEditor);
    // Date and operator come from the save, not from the values set in the record.
    QCOMPARE(q.Date, QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    QCOMPARE(q.Operator, QStringLiteral("tester"));
    QCOMPARE(q.Note, saved.Note);
    QCOMPARE(q.Model, saved.Model);
    QCOMPARE(q.Payload_Mass, saved.Payload_Mass);
    QCOMPARE(q.Payload_CoG, saved.Payload_CoG);
    QCOMPARE(q.Mounting_Mode, saved.Mounting_Mode);
    QCOMPARE(q.Mounting_GravityVct, saved.Mounting_GravityVct);
    QCOMPARE(q.Speed_Trans, saved.Speed_Trans);
    QCOMPARE(q.Speed_Rot, saved.Speed_Rot);
    QCOMPARE(q.TA, saved.TA);
    QCOMPARE(q.CS_Advanced, saved.CS_Advanced);
    QCOMPARE(q.CS_PivotPoint, saved.CS_PivotPoint);
    // Lists go through nine decimals.
    const std::array<double, 6> userRounded{{1.0, 0.123456789, -3, 10, 20, 30}};
    QCOMPARE(q.CS_User, userRounded);
    QCOMPARE(q.CS_Object, saved.CS_Object);
    QCOMPARE(q.Limit_Machine_Min, saved.Limit_Machine_Min);
    QCOMPARE(q.Limit_Machine_Max, saved.Limit_Machine_Max);
    QCOMPARE(q.Limit_User_Min, saved.Limit_User_Min);
    QCOMPARE(q.Limit_User_Max, saved.Limit_User_Max);
    QCOMPARE(q.LimitEnable_Machine, true);
    QCOMPARE(q.LimitEnable_User, true);
    QCOMPARE(q.Control_Automated_On, true);
    QCOMPARE(q.Control_Automated_Off, true);
    QCOMPARE(q.Control_Delay, 0.25);
    QCOMPARE(q.StallCurrent, 55);
    QCOMPARE(q.Backlash_Axis, 4);
    QCOMPARE(q.Backlash_Value, -0.003);
    QCOMPARE(q.Manual_SpecificPos, 2);
    QCOMPARE(q.Manual_CommandMode, 1);
    QCOMPARE(q.Manual_Command_uTo, saved.Manual_Command_uTo);
    QCOMPARE(q.Sequence_PauseDuration, 2.5);
    QCOMPARE(q.Sequence_NumberOfTrigger, 7);
    QCOMPARE(q.Sequence_TriggerPeriod, 0.125);
    QCOMPARE(q.Sequence_NumberOfCycle, 3);
    QCOMPARE(q.Sequence_Data, saved.Sequence_Data);
    QCOMPARE(q.Jog_Increment, 0.5);
    // The view list reloads as text with nine decimals, so "1.5" comes back as "1.500000000".
    QCOMPARE(q._3D_View, (QStringList{"1.500000000", "2.000000000", "3.000000000", "4.000000000",
                                      "5.000000000", "6.250000000"}));
    QCOMPARE(q._3D_Zoom, 2.5f);
    QCOMPARE(q._3D_ContinuousRotation, true);
    QCOMPARE(q._3D_OrthogonalView, false);
    QCOMPARE(q.Environment_Params, saved.Environment_Params);
    QCOMPARE(q.Payload_Params, saved.Payload_Params);
    // The speed bounds are not stored, so the reloaded record keeps the zero of a fresh record.
    for (double bound : {q.Speed_Trans_Max, q.Speed_Rot_Max, q.Speed_Trans_Min, q.Speed_Rot_Min,
                         q.TA_Min, q.TA_Max})
        QCOMPARE(bound, 0.0);
}

// Each row corrupts one key. record is the field's text after the load, as recordValue gives it,
// and written is the key's text in the file afterwards. In "backlash value below", -2e9 is clamped
// to -1e9, which recordValue prints as "-1000000000" and the file holds as "-1e+09".
void TestProjectFile::badValuesRepaired_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("bad"); // invalid QVariant: key removed
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("written");
    QTest::newRow("speed above range") << "Configuration/Speed_Rot" << QVariant("250") << "100"
                                       << "100";
    QTest::newRow("stall current below") << "Configuration/StallCurrent" << QVariant("-5") << "0"
                                         << "0";
    QTest::newRow("backlash axis above") << "Configuration/Backlash_Axis" << QVariant("9") << "5"
                                         << "5";
    QTest::newRow("backlash value below")
        << "Configuration/Backlash_Value" << QVariant("-2e9") << "-1000000000"
        << "-1e+09";
    QTest::newRow("mass not a number") << "Configuration/Payload_Mass" << QVariant("heavy") << "0"
                                       << "0";
    QTest::newRow("mass empty") << "Configuration/Payload_Mass" << QVariant("") << "0"
                                << "0";
    // A missing, short or zero gravity vector reads as the record's (0, 0, -1).
    QTest::newRow("gravity missing")
        << "Configuration/Mounting_GravityVct" << QVariant() << "0|0|-1"
        << "0|0|-1";
    // Two items are too few for a vector of three, so the default is used.
    QTest::newRow("gravity two items")
        << "Configuration/Mounting_GravityVct" << QVariant(QStringList{"1", "2"}) << "0|0|-1"
        << "0|0|-1";
    QTest::newRow("gravity zero") << "Configuration/Mounting_GravityVct"
                                  << QVariant(QStringList{"0", "-0", "0.0"}) << "0|0|-1"
                                  << "0|0|-1";
    // A non-zero vector is accepted even though it does not point down. Since the value is
    // unchanged, no warning is expected.
    QTest::newRow("gravity sideways kept")
        << "Configuration/Mounting_GravityVct" << QVariant(QStringList{"1", "0", "0"}) << "1|0|0"
        << "1|0|0";
    // One bad item replaces the whole frame with zeros, not just that item.
    QTest::newRow("frame item not a number")
        << "Configuration/CS_User" << QVariant(QStringList{"1", "2", "x", "4", "5", "6"})
        << "0|0|0|0|0|0"
        << "0|0|0|0|0|0";
    QTest::newRow("specific position zero") << "Control/Manual_SpecificPos" << QVariant("0") << "1"
                                            << "1";
    QTest::newRow("cycles zero") << "Control/Sequence_NumberOfCycle" << QVariant("0") << "1"
                                 << "1";
    QTest::newRow("pause negative") << "Control/Sequence_PauseDuration" << QVariant("-1") << "0"
                                    << "0";
    QTest::newRow("jog above") << "Control/Jog_Increment" << QVariant("2e6") << "1000000"
                               << "1e+06";
    QTest::newRow("zoom zero") << "3D/3D_Zoom" << QVariant("0") << "1e-05"
                               << "1e-05";
    // A view with five items is replaced by the default. The record holds the nine-decimal text
    // while the file holds the short form.
    QTest::newRow("view five items")
        << "3D/3D_View" << QVariant(QStringList{"1", "2", "3", "4", "5"})
        << "11.000000000|11.000000000|11.000000000|0.000000000|0.000000000|1.250000000"
        << "11|11|11|0|0|1.25";
    // Thirteen items are one short, so the default list is used, whose first item is empty.
    QTest::newRow("environment 13 items")
        << "3D/Environment_Params"
        << QVariant(QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m"})
        << "|0|1|0|255|0|255|0|0|0|0|0|0|0"
        << "|0|1|0|255|0|255|0|0|0|0|0|0|0";
    // Fourteen items are taken as they are, even though none is a number.
    QTest::newRow("environment 14 odd items")
        << "3D/Environment_Params"
        << QVariant(
               QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n"})
        << "a|b|c|d|e|f|g|h|i|j|k|l|m|n"
        << "a|b|c|d|e|f|g|h|i|j|k|l|m|n";
    // Taken as they are: nothing to repair.
    QTest::newRow("odd text note") << "Note" << QVariant("  ") << "  "
                                   << "  ";
    // A removed key compares as empty text against the record's default model, so
    // badValuesRepaired expects one warning for this row.
    QTest::newRow("model missing") << "Configuration/Model" << QVariant() << "VEKO"
                                   << "VEKO";
}

// Saves a complete default file, corrupts one key, loads, and checks the record field, the
// repaired file value and the count of warnings.
void TestProjectFile::badValuesRepaired()
{
    QFETCH(QString, key);
    QFETCH(QVariant, bad);
    QFETCH(QString, record);
    QFETCH(QString, written);

    QCOMPARE(saveProjectFile(path), E_WRITE_RESULT::Done);
    QVERIFY(setStored(path, key, bad));
    // A value other than the default, so that the "model missing" row shows the default being
    // applied rather than the old record value being kept.
    G_Project.Model = QStringLiteral("before");

    LogCapture capture;
    QVERIFY(loadProjectFile(path));
    QCOMPARE(recordValue(key), record);
    // Repaired in the file before the call returns.
    QCOMPARE(stored(path, key), written);
    // One warning for a repaired key, none for an accepted one.
    const int warnings = bad.toStringList().join(QLatin1Char('|')) == record ? 0 : 1;
    // The message names the key without its group, as in "Value of 'Speed_Rot'".
    QVERIFY2(capture.count(QStringLiteral("Value of '%1'").arg(key.section('/', -1))) == warnings,
             qPrintable(capture.messages.join('\n')));
    QCOMPARE(capture.count(QStringLiteral("has been set to default")), warnings);
}

// Another version in the file is only warned about. The keys still load, and the record's version
// is set to the current one. The file keeps its "4.0", since nothing needs repair.
void TestProjectFile::versionWarning()
{
    G_Project.Model = QStringLiteral("IN-FILE");
    QCOMPARE(saveProjectFile(path), E_WRITE_RESULT::Done);
    QVERIFY(setStored(path, QStringLiteral("Version"), QStringLiteral("4.0")));
    G_Project = ST_PROJECT();

    LogCapture capture;
    QVERIFY(loadProjectFile(path));
    QCOMPARE(
        capture.count(
            QStringLiteral("Wrong version of '%1' file. Current : 4.0 / Expected : 5.1").arg(path)),
        1);
    QCOMPARE(capture.count(QStringLiteral("has been set to default")), 0);
    QCOMPARE(G_Project.Version, QStringLiteral("5.1"));
    QCOMPARE(G_Project.Model, QStringLiteral("IN-FILE"));
    QCOMPARE(stored(path, QStringLiteral("Version")), QStringLiteral("4.0"));
}

void TestProjectFile::editorRule()
{
    // A file whose editor is another tool. Only the header and the sequence keys are read from it.
    writeFile(
        path,
        "[General]\nVersion=5.1\nEditor=Other tool taloryn 2.0\nNote=foreign\n"
        "[Configuration]\nModel=OTHER\nSpeed_Rot=250\n"
        "[Control]\nManual_SpecificPos=9\nSequence_PauseDuration=3\nSequence_NumberOfCycle=0\n"
        "Sequence_Data=1 2 3\nJog_Increment=5\n"
        "[3D]\n3D_Zoom=0\n");
    // Record values that differ from the file, so that a kept value and a read one can be told
    // apart.
    G_Project.Model = QStringLiteral("KEEP");
    G_Project.Speed_Rot = 42;
    G_Project.Jog_Increment = 0.75;
    G_Project._3D_Zoom = 3.0f;

    QVERIFY(loadProjectFile(path));
    // Header and the five sequence keys are taken (and repaired).
    QCOMPARE(G_Project.Editor, QStringLiteral("Other tool taloryn 2.0"));
    QCOMPARE(G_Project.Note, QStringLiteral("foreign"));
    QCOMPARE(G_Project.Sequence_PauseDuration, 3.0);
    QCOMPARE(G_Project.Sequence_NumberOfCycle, 1);
    QCOMPARE(G_Project.Sequence_Data, QStringLiteral("1 2 3"));
    QCOMPARE(stored(path, QStringLiteral("Control/Sequence_NumberOfCycle")), QStringLiteral("1"));
    // This key is absent from the hand-written file but holds "0" after the load, so the sequence
    // keys are written back to the file.
    QCOMPARE(stored(path, QStringLiteral("Control/Sequence_NumberOfTrigger")), QStringLiteral("0"));
    // Everything else keeps its value and is neither validated nor repaired.
    QCOMPARE(G_Project.Model, QStringLiteral("KEEP"));
    QCOMPARE(G_Project.Speed_Rot, 42.0);
    QCOMPARE(G_Project.Jog_Increment, 0.75);
    // The value stays at the default from init, not the file's 9.
    QCOMPARE(G_Project.Manual_SpecificPos, 1);
    QCOMPARE(G_Project._3D_Zoom, 3.0f);
    QCOMPARE(stored(path, QStringLiteral("Configuration/Speed_Rot")), QStringLiteral("250"));
    QCOMPARE(stored(path, QStringLiteral("Configuration/Payload_Mass")),
             QStringLiteral("<missing>"));
    QCOMPARE(stored(path, QStringLiteral("Control/Manual_SpecificPos")), QStringLiteral("9"));
    QCOMPARE(stored(path, QStringLiteral("Control/Jog_Increment")), QStringLiteral("5"));
    QCOMPARE(stored(path, QStringLiteral("3D/3D_Zoom")), QStringLiteral("0"));
    QCOMPARE(stored(path, QStringLiteral("3D/3D_View")), QStringLiteral("<missing>"));
}

// Files that loadProjectFile must refuse. The last row runs without text 93, so the English
// fallback message is expected.
void TestProjectFile::invalidProjectFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("windowText"); // whether the main window filled text 93
    QTest::newRow("plain text") << QByteArray("just some notes\nnot a project\n") << true;
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("ini without version") << QByteArray("[Configuration]\nModel=X\n") << true;
    // The explicit length keeps the bytes after the embedded NUL.
    QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe[\x00=", 7) << true;
    QTest::newRow("before the main window") << QByteArray("nothing") << false;
}

void TestProjectFile::invalidProjectFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, windowText);
    writeFile(path, content);
    if (windowText)
        G_WindowTexts.insert(93, QStringLiteral("Fichier projet invalide : '%1'"));
    G_Project.Model = QStringLiteral("UNCHANGED");
    G_Project.Payload_Mass = 3;

    PopUpAnswers answers;
    // The refusal raises exactly one pop-up, of type 2, and leaves both the record and the file
    // untouched.
    QVERIFY(!loadProjectFile(path));
    G_WindowTexts.remove(93);
    QCOMPARE(answers.records.size(), 1);
    QCOMPARE(answers.records.first().type, 2);
    const QString expected = windowText ? QStringLiteral("Fichier projet invalide : '%1'").arg(path)
                                        : QStringLiteral("Invalid project file: '%1'").arg(path);
    QCOMPARE(answers.records.first().text, expected);
    QCOMPARE(G_Project.Model, QStringLiteral("UNCHANGED"));
    QCOMPARE(G_Project.Payload_Mass, 3.0);
    QCOMPARE(readAll(path), content); // nothing written
}

// A missing file is created from the defaults. The record is reset to those same defaults, and the
// creation is reported with one log line rather than one warning per key.
void TestProjectFile::missingFileCreatedWithDefaults()
{
    // Non-default values that must be replaced by the defaults of a fresh record.
    G_Project.Mounting_GravityVct = {{1, 2, 3}};
    G_Project.Model = QStringLiteral("OLD");
    PopUpAnswers answers;
    LogCapture capture;
    QVERIFY(!QFile::exists(path));
    QVERIFY(loadProjectFile(path));
    QVERIFY(answers.records.isEmpty());
    QVERIFY(QFile::exists(path));
    QCOMPARE(G_Project.Model, QStringLiteral("VEKO"));
    // The reading default of the gravity vector is the record's, downwards.
    QCOMPARE(recordValue(QStringLiteral("Mounting_GravityVct")), QStringLiteral("0|0|-1"));
    QCOMPARE(stored(path, QStringLiteral("Configuration/Mounting_GravityVct")),
             QStringLiteral("0|0|-1"));
    QCOMPARE(stored(path, QStringLiteral("Version")), QStringLiteral("5.1"));
    QCOMPARE(stored(path, QStringLiteral("3D/3D_View")), QStringLiteral("11|11|11|0|0|1.25"));
    QCOMPARE(stored(path, QStringLiteral("Control/Sequence_NumberOfCycle")), QStringLiteral("1"));
    // No warning per key for a file that did not exist: one line says it was made.
    QCOMPARE(capture.count(QStringLiteral("has been set to default")), 0);
    QCOMPARE(capture.count(QStringLiteral("File '%1' did not exist; it was written with the "
                                          "default values")
                               .arg(path)),
             1);

    // The first start: the autosave file is created the same way.
    QFile::remove(G_AutosavePath);
    QVERIFY(loadProjectFile(G_AutosavePath));
    QVERIFY(QFile::exists(G_AutosavePath));
    QCOMPARE(stored(G_AutosavePath, QStringLiteral("Configuration/Model")), QStringLiteral("VEKO"));
}

// Two targets that cannot be files: a path inside a plain file, and the temporary folder itself.
// Both saves must fail without touching the blocking file.
void TestProjectFile::saveFailureReported()
{
    const QString blocker = tmp.filePath(QStringLiteral("blocker"));
    writeFile(blocker, "x");
    LogCapture capture;
    QCOMPARE(saveProjectFile(blocker + QStringLiteral("/inside.taloryn")),
             E_WRITE_RESULT::NotWritten);
    QCOMPARE(saveProjectFile(tmp.path()), E_WRITE_RESULT::NotWritten); // a folder
    QCOMPARE(readAll(blocker), QByteArray("x"));
    QCOMPARE(saveProjectFile(path), E_WRITE_RESULT::Done);

    // Saving over a file that is not a project replaces it with one.
    writeFile(path, QByteArray("\x00\x01\xff\xfe[\x00=", 7));
    QCOMPARE(saveProjectFile(path), E_WRITE_RESULT::Done);
    G_Project.Model = QStringLiteral("other");
    QVERIFY(loadProjectFile(path));
    QCOMPARE(G_Project.Model, QStringLiteral("VEKO"));

    // Hand-edited keys without a name, which no INI text can hold again, do
    // not block the save; other keys of the file are kept.
    writeFile(path, "[Extra]\n=no name\nkept=yes\n[]\nq=1\n");
    QCOMPARE(saveProjectFile(path), E_WRITE_RESULT::Done);
    QVERIFY(readAll(path).contains("kept=yes"));
    QVERIFY(loadProjectFile(path));
}

// Three kinds of key receive the variant text: a number, free text, and an item inside a list.
void TestProjectFile::variantFormIsOnlyText()
{
    // Qt's variant form with a huge element count: decoded, it would ask for
    // an allocation of that count. Read as text, the key's check refuses it.
    const QByteArray bomb("@Variant(\\0\\0\\0\\t\\x10\\0\\0\\0)");
    QCOMPARE(saveProjectFile(path), E_WRITE_RESULT::Done);
    QByteArray text = readAll(path);
    // This checks that the default line is there, so the replacements below really change the
    // file.
    QVERIFY(text.contains("\nPayload_Mass=0\n"));
    text.replace("\nPayload_Mass=0\n", "\nPayload_Mass=" + bomb + "\n");
    text.replace("\nModel=VEKO\n", "\nModel=" + bomb + "\n");
    text.replace("\nCS_PivotPoint=0, 0, 0\n", "\nCS_PivotPoint=0, " + bomb + ", 0\n");
    QCOMPARE(text.count("@Variant("), 3);
    writeFile(path, text);

    G_Project.Payload_Mass = 5;
    QVERIFY(loadProjectFile(path));
    // The number fails its check and falls back to 0, while the model, being free text, keeps the
    // raw string.
    QCOMPARE(G_Project.Payload_Mass, 0.0);
    QVERIFY2(G_Project.Model.startsWith(QStringLiteral("@Variant(")), qPrintable(G_Project.Model));
    const QByteArray after = readAll(path);
    // The repaired keys are written back as plain defaults before the load returns.
    QVERIFY2(after.contains("\nPayload_Mass=0\n"), after.constData());
    QVERIFY2(after.contains("\nCS_PivotPoint=0, 0, 0\n"), after.constData());
    // The model text stays text when written again.
    QCOMPARE(saveProjectFile(path), E_WRITE_RESULT::Done);
    QVERIFY(loadProjectFile(path));
    QVERIFY(G_Project.Model.startsWith(QStringLiteral("@Variant(")));
}

// slack sets the file-size limit as the old file size plus slack. The third row's -1 is only a
// marker, replaced by the new file's size minus one minus the old size. With an old file of 1600
// bytes and a new one of 5000, that gives a slack of 3399 and a limit of 4999 bytes, one byte
// short.
void TestProjectFile::cutSaveKeepsTheOldProject_data()
{
    // The old project is about 1.6 kB, the new one about 5 kB.
    QTest::addColumn<int>("slack"); // bytes the new file may grow past the old size
    QTest::newRow("cut in the middle") << 1000;
    QTest::newRow("cut just past the old size") << 10;
    QTest::newRow("cut one byte short") << -1; // filled in below
}

void TestProjectFile::cutSaveKeepsTheOldProject()
{
    QFETCH(int, slack);
    G_Project.Note = QStringLiteral("old");
    QCOMPARE(saveProjectFile(path), E_WRITE_RESULT::Done);
    const QByteArray oldContent = readAll(path);
    QVERIFY(oldContent.size() > 1000);

    // A 3000-character note makes the new file about 3000 bytes longer than the old one, so each
    // row's limit falls below the new size.
    G_Project.Note = QString(3000, QLatin1Char('n'));
    if (slack < 0) {
        // The limit one byte below what the new text needs.
        const QString probe = tmp.filePath(QStringLiteral("probe.taloryn"));
        // The probe file is saved under the same note, so its size is exactly what the real save
        // needs.
        QFile::remove(probe);
        QCOMPARE(saveProjectFile(probe), E_WRITE_RESULT::Done);
        slack = int(readAll(probe).size()) - 1 - int(oldContent.size());
        QFile::remove(probe);
    }

    bool saved = true;
    LogCapture capture;
    // The save runs under a file-size limit, so writing the new text is cut partway through.
    QVERIFY(hexWithFileSizeLimit(rlim_t(oldContent.size() + slack),
                                 [&] { saved = saveProjectFile(path) == E_WRITE_RESULT::Done; }));
    // The failed save must report itself once, leave the old bytes in place, and leave no extra
    // file next to it with the same name prefix.
    QVERIFY(!saved);
    QCOMPARE(capture.count(QStringLiteral("Project file could not be written")), 1);
    QCOMPARE(readAll(path), oldContent);
    // Nothing is left beside it.
    const QStringList left = QDir(tmp.path()).entryList({QFileInfo(path).fileName() + "*"});
    QCOMPARE(left, QStringList{QFileInfo(path).fileName()});

    // Without the limit the same save goes through.
    QCOMPARE(saveProjectFile(path), E_WRITE_RESULT::Done);
    QVERIFY(loadProjectFile(path));
    QCOMPARE(G_Project.Note.size(), 3000);
}

HEX_TEST_MAIN(TestProjectFile)
#include "tst_projectfile.moc"
