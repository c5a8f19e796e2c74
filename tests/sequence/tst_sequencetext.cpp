// Sequence text: the reader, the writer, insertion and the expert form.
#include "gui/cl_generic.h"
#include "hextest.h"
#include "sequencetest.h"

#include <cmath>

using A = TestSequenceAccess;
using Rows = QList<QVector<double>>;
// Registers Rows as a Qt metatype, which QTest::addColumn<Rows> and QFETCH need to carry whole
// expected tables as test data.
Q_DECLARE_METATYPE(Rows)

namespace {

// Builds one tab-separated expert data line of 31 fields: pose 6, payload and CoG 4, gravity 3,
// user frame 6, object frame 6, force and torque 6. Only tx and mass vary, so field 0 is tx and
// field 6 is the mass; with mass 1.0, QString::number gives "1".
QString expertLine(double tx, double mass)
{
    QStringList e;
    e << QString::number(tx) << "0"
      << "0"
      << "0"
      << "0"
      << "0"; // pose
    e << QString::number(mass) << "1"
      << "2"
      << "3"; // payload, CoG
    e << "0"
      << "0"
      << "-1"; // gravity
    e << "10"
      << "0"
      << "0"
      << "0"
      << "0"
      << "0"; // user frame
    e << "0"
      << "0"
      << "5"
      << "0"
      << "0"
      << "0"; // object frame
    e << "0"
      << "0"
      << "0"
      << "0"
      << "0"
      << "0"; // force, torque
    return e.join('\t');
}

// Joins the expert header and the given number of data lines with CR LF and no trailing line end.
// Row r gets tx r+1 and mass 0.5*(r+1), so two rows load as internal rows {1,0,0,0,0,0} and
// {2,0,0,0,0,0}.
QString expertText(int rows)
{
    QStringList lines{CL_SubWin_Sequence::pb_fn_ExpertHeader()};
    for (int r = 0; r < rows; ++r)
        lines << expertLine(r + 1, 0.5 * (r + 1));
    return lines.join("\r\n");
}

// Copies every row of the model through A::row, so tables can be compared as plain numbers.
Rows modelRows(QStandardItemModel *m)
{
    Rows rows;
    for (int r = 0; r < m->rowCount(); ++r)
        rows << A::row(m, r);
    return rows;
}

// Compares only the first six values of each row, so every row must hold at least six. The allowed
// error is relative to the expected value b and at least absolute: for b = 1000 it is 1e-6, for b
// = 0.25 it stays 1e-9.
bool sameRows(const Rows &a, const Rows &b, double tolerance = 1e-9)
{
    if (a.size() != b.size())
        return false;
    for (int r = 0; r < a.size(); ++r)
        for (int c = 0; c < 6; ++c)
            if (std::fabs(a[r][c] - b[r][c]) > tolerance * qMax(1.0, std::fabs(b[r][c])))
                return false;
    return true;
}

// Makes n six-value lines whose first value is the line index 0 to n-1, so a kept row shows which
// input line it came from.
QString numberedLines(int n)
{
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("%1\t0\t0\t0\t0\t0").arg(i);
    return lines.join("\r\n");
}

} // namespace

class TestSequenceText : public QObject
{
    Q_OBJECT
private slots:
    // The generic texts are set up once for the whole run, while init resets the shared sequence
    // state before every test function.
    void initTestCase() { CL_Generic::pb_fn_InitGenericTexts(); }
    void init() { resetSequenceEnvironment(); }

    void reader_data();
    void reader();
    void failedLoadChangesNothing();
    void rowLimit();
    void expertHeader();
    void writerBytes();
    void roundTripThroughFile_data();
    void roundTripThroughFile();
    void insertReplaceAndAppend();
    void appendRefusesWhatIsNotANumber();
    void generatorRowsAreConverted();
    void projectTextOfAnExpertTableHasSixColumns();
};

void TestSequenceText::reader_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<Rows>("rows");
    const Rows none;
    // Each case gives the text, whether the load must succeed, and the internal rows expected
    // afterwards; a failed load must leave the fresh table empty.
    QTest::newRow("one line, no line end")
        << "1\t2\t3\t4\t5\t6" << true << Rows{{1, 2, 3, 4, 5, 6}};
    QTest::newRow("semicolons and spaces, per line")
        << "1;2;3;4;5;6\r\n7 8 9 10 11 12" << true
        << Rows{{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    QTest::newRow("decimal comma") << "1,5;2;3;4;5;6" << true << Rows{{1.5, 2, 3, 4, 5, 6}};
    QTest::newRow("exponent") << "1E3\t-2.5e-1\t0\t0\t0\t0" << true
                              << Rows{{1000, -0.25, 0, 0, 0, 0}};
    // Unlike "1E3" above, an exponent with an explicit plus sign makes the whole text fail.
    QTest::newRow("exponent with plus") << "1E+03\t0\t0\t0\t0\t0" << false << none;
    QTest::newRow("empty elements") << "1\t\t2\t3\t4\t5\t6\t" << true << Rows{{1, 2, 3, 4, 5, 6}};
    // Reading drops a line with fewer than six values and ignores values after the sixth.
    QTest::newRow("short line dropped, seventh value ignored")
        << "1\t2\t3\t4\t5\n1\t2\t3\t4\t5\t6\t7" << true << Rows{{1, 2, 3, 4, 5, 6}};
    QTest::newRow("LF lines, empty lines skipped")
        << "1 2 3 4 5 6\n\n7 8 9 10 11 12\n"
        << true << Rows{{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    // A text that uses CR LF must not also contain a bare LF; the mix rejects the whole text, not
    // just one line.
    QTest::newRow("bare LF inside a CR LF text")
        << "1\t2\t3\t4\t5\t6\r\n7\t8\n9\t10\t11\t12\t13" << false << none;
    QTest::newRow("not a number") << "1.2.3\t0\t0\t0\t0\t0" << false << none;
    QTest::newRow("no digit") << "\t;.\r\n-,e" << false << none;
    QTest::newRow("letter") << "1\t2\t3\t4\t5\tx" << false << none;
    QTest::newRow("commas only, no separator") << "1,2,3,4,5,6" << false << none;
    QTest::newRow("empty") << "" << false << none;
    QTest::newRow("digit of another script")
        << QString::fromUtf8("\u0661\t2\t3\t4\t5\t6") << false << none;
}

void TestSequenceText::reader()
{
    QFETCH(QString, text);
    QFETCH(bool, loaded);
    QFETCH(Rows, rows);
    CL_SubWin_Sequence dock(nullptr);
    // The flag passed as true is the same one every load in this file passes. On a mismatch, the
    // message prints the table as text.
    QCOMPARE(A::load(dock, true, text), loaded);
    QVERIFY2(sameRows(modelRows(A::internal(dock)), rows),
             qPrintable(dock.pb_fn_GetSequenceText(true)));
}

// Loads a two-row expert table, then checks that each bad text leaves the expert mode, its rows,
// the visible label and the internal table exactly as they were. The last bad text has a valid
// header but a two-value line.
void TestSequenceText::failedLoadChangesNothing()
{
    CL_SubWin_Sequence dock(nullptr);
    QVERIFY(A::load(dock, true, expertText(2)));
    QVERIFY(A::expert(dock));
    for (const QString &bad : {QStringLiteral("1.2.3\t0\t0\t0\t0\t0"), QStringLiteral("abc"),
                               CL_SubWin_Sequence::pb_fn_ExpertHeader() + "\r\n1\t2"}) {
        QVERIFY(!A::load(dock, true, bad));
        QVERIFY(A::expert(dock));
        QCOMPARE(A::expertRows(dock).size(), 2);
        QVERIFY(!dock.ui.label_ExpertText->isHidden());
        QCOMPARE(A::internal(dock)->rowCount(), 2);
    }
}

void TestSequenceText::rowLimit()
{
    // PopUps is created outside both docks so it collects warnings from both loads; 9999 rows
    // raise none.
    PopUps popUps;
    {
        CL_SubWin_Sequence dock(nullptr);
        QVERIFY(A::load(dock, true, numberedLines(9999)));
        QCOMPARE(A::internal(dock)->rowCount(), 9999);
        QVERIFY(popUps.texts.isEmpty());
    }
    CL_SubWin_Sequence dock(nullptr);
    // A 10000-line text still loads but keeps only the first 9999 lines. Row 9998 holding 9998
    // shows that the dropped line is the last one.
    QVERIFY(A::load(dock, true, numberedLines(10000)));
    QCOMPARE(A::internal(dock)->rowCount(), 9999);
    QCOMPARE(A::row(A::internal(dock), 9998)[0], 9998.0);
    QCOMPARE(popUps.texts, QStringList{"The maximum limit of 9999 rows has been reached. The extra "
                                       "lines have been ignored."});
    QCOMPARE(popUps.types, QList<int>{E_POPUP_WARNING});
}

void TestSequenceText::expertHeader()
{
    CL_SubWin_Sequence dock(nullptr);
    QVERIFY(A::load(dock, true, expertText(2)));
    QVERIFY(A::expert(dock));
    QCOMPARE(A::expertRows(dock).size(), 2);
    // The 31 fields are those built by expertLine; field 6 of the second row is its mass, 0.5*2 =
    // 1.
    QCOMPARE(A::expertRows(dock)[1].size(), 31);
    QCOMPARE(A::expertRows(dock)[1][6], QString("1"));
    QVERIFY(sameRows(modelRows(A::internal(dock)), Rows{{1, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0}}));

    // Letters after the header on its line make the text invalid.
    CL_SubWin_Sequence other(nullptr);
    QVERIFY(!A::load(other, true,
                     CL_SubWin_Sequence::pb_fn_ExpertHeader() + "\tNote\r\n" + expertLine(1, 1)));
    // A configuration value that is no number breaks the expert file.
    QString broken = expertText(1);
    // "\t-1\t" occurs only at the gravity z value, so this breaks exactly one configuration field.
    broken.replace("\t-1\t", "\t-1.0.0\t");
    QVERIFY(!A::load(other, true, broken));
    QVERIFY(!A::expert(other));
    // A plain text leaves the expert mode.
    QVERIFY(A::load(dock, true, "1\t2\t3\t4\t5\t6"));
    QVERIFY(!A::expert(dock));
    QVERIFY(A::expertRows(dock).isEmpty());
    QVERIFY(dock.ui.label_ExpertIcon->isHidden());
}

void TestSequenceText::writerBytes()
{
    CL_SubWin_Sequence dock(nullptr);
    // An empty table writes an empty string, not a lone line end.
    QCOMPARE(dock.pb_fn_GetSequenceText(true), QString());
    dock.pb_sl_InsertSequence("12.5\t0\t-3\t0.1\t90\t0\r\n1\t2\t3\t0\t0\t45.25");
    QCOMPARE(dock.pb_fn_GetSequenceText(true).toLatin1(),
             QByteArray("12.5\t0\t-3\t0.1\t90\t0\r\n1\t2\t3\t0\t0\t45.25"));
    // Space-separated input is written back with tabs and without exponents. Values are expected
    // rounded at the ninth decimal: 1e-10 becomes 0, 1e-9 becomes 0.000000001 and -7.0000000004
    // becomes -7.
    dock.pb_sl_InsertSequence("100 0.0000000001 0.25 1e-9 -7.0000000004 3");
    QCOMPARE(dock.pb_fn_GetSequenceText(true), QString("100\t0\t0.25\t0.000000001\t-7\t3"));
}

void TestSequenceText::roundTripThroughFile_data()
{
    QTest::addColumn<QString>("unitTrans");
    QTest::addColumn<QString>("unitRot");
    QTest::addColumn<Rows>("shown");
    // 250 mm and -0.5 mm; 30 deg = pi/6 rad, 0.001 deg
    QTest::newRow("m, rad") << "m"
                            << "rad" << Rows{{0.25, -0.0005, 0, M_PI / 6, 0, 0.001 * M_PI / 180}};
    QTest::newRow("um, mrad") << QString::fromUtf8("µm") << "mrad"
                              << Rows{{250000, -500, 0, 1000 * M_PI / 6, 0, M_PI / 180}};
}

void TestSequenceText::roundTripThroughFile()
{
    QFETCH(QString, unitTrans);
    QFETCH(QString, unitRot);
    QFETCH(Rows, shown);
    // The units are set before the dock is built, since the display model and header texts are
    // expected in these units.
    G_AppConfig.Unit_trans = unitTrans;
    G_AppConfig.Unit_rot = unitRot;
    const Rows internal{{250, -0.5, 0, 30, 0, 0.001}};
    const QString path = G_DataFolder + "/roundtrip.txt";
    {
        CL_SubWin_Sequence dock(nullptr);
        dock.pb_sl_InsertSequence("250\t-0.5\t0\t30\t0\t0.001");
        QVERIFY(sameRows(modelRows(A::display(dock)), shown));
        QCOMPARE(A::display(dock)->headerData(0, Qt::Horizontal).toString(),
                 "Tx (" + unitTrans + ")");
        QCOMPARE(A::display(dock)->headerData(5, Qt::Horizontal).toString(),
                 "Rz (" + unitRot + ")");
        // The queued path answers the file dialog that the save opens.
        Dialogs dialogs;
        dialogs.queue << path;
        QVERIFY(dock.pb_sl_SaveSequenceFile());
    }
    // The file holds the internal mm and degree values, not the display units.
    QCOMPARE(readFileBytes(path), QByteArray("250\t-0.5\t0\t30\t0\t0.001"));
    CL_SubWin_Sequence dock(nullptr);
    Dialogs dialogs;
    dialogs.queue << path;
    // Opening with the same queued path must give back both the internal and the converted display
    // tables.
    A::open(dock);
    QVERIFY(sameRows(modelRows(A::internal(dock)), internal));
    QVERIFY(sameRows(modelRows(A::display(dock)), shown));
}

void TestSequenceText::insertReplaceAndAppend()
{
    CL_SubWin_Sequence dock(nullptr);
    // Replace, saved: no " (*)"; the project's way in.
    dock.pb_sl_InsertSequence("1 2 3 4 5 6\r\n7 8 9 10 11 12", true, false, false);
    QCOMPARE(dock.windowTitle(), QString("Sequence"));
    QCOMPARE(dock.ui.label_Index_Max->text(), QString("2"));
    // Replace with a bad text changes nothing.
    dock.pb_sl_InsertSequence("1.2.3 0 0 0 0 0", false, false, false);
    QCOMPARE(A::internal(dock)->rowCount(), 2);
    QCOMPARE(dock.windowTitle(), QString("Sequence"));
    // Replace, unsaved.
    dock.pb_sl_InsertSequence("1 1 1 1 1 1", false, false, false);
    QCOMPARE(dock.windowTitle(), QString("Sequence (*)"));
    QCOMPARE(A::internal(dock)->rowCount(), 1);

    // Append after the last row; short lines are padded, no-separator lines are zeros.
    dock.pb_sl_InsertSequence("2 2 2\n5", false, true, false);
    QVERIFY(sameRows(modelRows(A::internal(dock)),
                     Rows{{1, 1, 1, 1, 1, 1}, {2, 2, 2, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}));
    // After the current row.
    A::view(dock)->setCurrentIndex(A::display(dock)->index(0, 0));
    dock.pb_sl_InsertSequence("9 9 9 9 9 9", false, true, true);
    QCOMPARE(A::row(A::internal(dock), 1)[0], 9.0);
    QCOMPARE(A::internal(dock)->rowCount(), 4);

    CL_SubWin_Sequence empty(nullptr);
    // Appending into an empty table simply gives the inserted rows.
    empty.pb_sl_InsertSequence("3 3 3 3 3 3\r\n4 4 4 4 4 4", false, true, false);
    QVERIFY(sameRows(modelRows(A::internal(empty)), Rows{{3, 3, 3, 3, 3, 3}, {4, 4, 4, 4, 4, 4}}));
}

void TestSequenceText::appendRefusesWhatIsNotANumber()
{
    CL_SubWin_Sequence dock(nullptr);
    // The default flags leave the title as "Sequence", which the loop checks after each refused
    // append.
    dock.pb_sl_InsertSequence("1 1 1 1 1 1");
    // An invalid number, an expert text and an empty text must each be refused as an append, with
    // no added row and no " (*)".
    for (const QString &bad : {QStringLiteral("2 2 1.2.3 2 2 2"),
                               CL_SubWin_Sequence::pb_fn_ExpertHeader() + "\r\n" + expertLine(1, 1),
                               QStringLiteral("")}) {
        dock.pb_sl_InsertSequence(bad, false, true, false);
        QCOMPARE(A::internal(dock)->rowCount(), 1);
        QCOMPARE(dock.windowTitle(), QString("Sequence"));
    }
}

void TestSequenceText::generatorRowsAreConverted()
{
    G_AppConfig.Unit_trans = "m";
    G_AppConfig.Unit_rot = "mrad";
    CL_SubWin_Sequence dock(nullptr);
    // The generator's text is mm and degrees, every line ended by LF.
    A::generated(dock, "1000.000000000\t0.000000000\t0\t0\t0\t90.000000000\n", true);
    QVERIFY(sameRows(modelRows(A::internal(dock)), Rows{{1000, 0, 0, 0, 0, 90}}));
    QVERIFY(sameRows(modelRows(A::display(dock)), Rows{{1, 0, 0, 0, 0, 1000 * M_PI / 2}}));
    QCOMPARE(dock.windowTitle(), QString("Sequence (*)"));
    // The New button replaces the table, also from mm and degrees.
    A::generated(dock, "500\t0\t0\t0\t0\t0\n", false);
    QVERIFY(sameRows(modelRows(A::internal(dock)), Rows{{500, 0, 0, 0, 0, 0}}));
}

void TestSequenceText::projectTextOfAnExpertTableHasSixColumns()
{
    CL_SubWin_Sequence dock(nullptr);
    QVERIFY(A::load(dock, true, expertText(2)));
    // The project text of an expert table keeps only the six internal values per row, joined by CR
    // LF, and this reduced text must itself pass the validity check.
    const QString project = dock.pb_fn_GetSequenceText(true);
    QCOMPARE(project, QString("1\t0\t0\t0\t0\t0\r\n2\t0\t0\t0\t0\t0"));
    QVERIFY(dock.pb_fn_IsValidSequenceText(project));
}

HEX_TEST_MAIN(TestSequenceText)
#include "tst_sequencetext.moc"
