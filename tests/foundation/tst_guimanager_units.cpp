// Display units, dictionary units and SI, number text and the table-text
// splitters. Expected figures are worked out by hand (pi/180 = 0.0174532925199432957...).
#include "core/appconfig.h"
#include "gui/cl_guimanager.h"
#include "hextest.h"
#include "logcapture.h"

#include <cmath>

namespace {

// Micro sign U+00B5; the "greek mu is not micro" row shows that U+03BC in its place is not taken
// as the micro prefix.
const QString kMicro(QChar(0x00B5));
// Superscript two U+00B2; the "plain digit 2 is no square" row shows that only this character, not
// the ASCII digit, marks a squared unit.
const QString kSquare(QChar(0x00B2));

// Compares within a relative bound of 4e-16, just under two units in the last place near 1, so the
// hand-worked figures must match almost to the bit. For example, an expected 1500 allows a
// difference of at most 6e-13.
bool closeTo(double actual, double expected)
{
    // A relative bound around zero would allow no difference at all, so an expected zero is
    // checked against a tiny absolute bound instead.
    if (expected == 0)
        return std::fabs(actual) < 1e-300;
    return std::fabs(actual - expected) <= 4e-16 * std::fabs(expected);
}

} // namespace

// Every case sets units in the global configuration and calls the static conversion, parsing and
// splitting helpers directly, with no window or manager instance.
class TestGuiManagerUnits : public QObject
{
    Q_OBJECT

private slots:
    // Resets the global configuration before each case, so units set by one data row cannot leak
    // into the next.
    void init() { G_AppConfig = ST_APP_CONFIG(); }

    // The rows show that internal values are in mm and degrees. Direction 0 takes mm to the
    // display translation unit, 1 takes degrees to the display rotation unit, 2 and 3 go back, and
    // any other direction returns the value as it is. Unit names must match exactly, case
    // included; an unknown one leaves the value unchanged.
    void convertUnit_data()
    {
        QTest::addColumn<QString>("unitTrans");
        QTest::addColumn<QString>("unitRot");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("expected");

        // 1000 mm shown in m is 1000 / 1000 = 1.
        QTest::newRow("mm->m") << "m"
                               << "deg" << 1000.0 << 0 << 1.0;
        QTest::newRow("mm->mm") << "mm"
                                << "deg" << 1000.0 << 0 << 1000.0;
        QTest::newRow("mm->um") << kMicro + "m"
                                << "deg" << 1.5 << 0 << 1500.0;
        // "MM" matches no unit, so the value passes through unchanged rather than failing.
        QTest::newRow("unit outside list") << "MM"
                                           << "deg" << 1000.0 << 0 << 1000.0;
        QTest::newRow("case counts") << "M"
                                     << "deg" << 1000.0 << 0 << 1000.0;
        QTest::newRow("greek mu is not micro") << QString(QChar(0x03BC)) + "m"
                                               << "deg" << 1.0 << 0 << 1.0;
        QTest::newRow("m->mm") << "m"
                               << "deg" << 1.25 << 2 << 1250.0;
        QTest::newRow("um->mm") << kMicro + "m"
                                << "deg" << 1000.0 << 2 << 1.0;
        QTest::newRow("mm->mm back") << "mm"
                                     << "deg" << -7.5 << 2 << -7.5;
        // 180 degrees times pi/180 is pi.
        QTest::newRow("deg->rad") << "mm"
                                  << "rad" << 180.0 << 1 << 3.141592653589793;
        QTest::newRow("deg->mrad") << "mm"
                                   << "mrad" << 1.0 << 1 << 17.453292519943296;
        // 1 degree is 0.017453292519943296 rad, so 17453.292519943296 µrad.
        QTest::newRow("deg->urad") << "mm" << kMicro + "rad" << 1.0 << 1 << 17453.292519943296;
        QTest::newRow("deg->mdeg") << "mm"
                                   << "mdeg" << 1.5 << 1 << 1500.0;
        // 1 degree is 3600 arcseconds.
        QTest::newRow("deg->sec") << "mm"
                                  << "sec" << 1.0 << 1 << 3600.0;
        QTest::newRow("deg->deg") << "mm"
                                  << "deg" << 12.5 << 1 << 12.5;
        QTest::newRow("rot unit outside list") << "mm"
                                               << "RAD" << 1.0 << 1 << 1.0;
        QTest::newRow("rad->deg") << "mm"
                                  << "rad" << 3.141592653589793 << 3 << 180.0;
        QTest::newRow("mrad->deg") << "mm"
                                   << "mrad" << 1000.0 << 3 << 57.29577951308232;
        QTest::newRow("urad->deg") << "mm" << kMicro + "rad" << 1e6 << 3 << 57.29577951308232;
        QTest::newRow("mdeg->deg") << "mm"
                                   << "mdeg" << 1500.0 << 3 << 1.5;
        QTest::newRow("sec->deg") << "mm"
                                  << "sec" << 3600.0 << 3 << 1.0;
        // Direction 0 reads only the translation unit, so a rotation unit of rad has no effect on
        // it.
        QTest::newRow("translation ignores rot unit") << "mm"
                                                      << "rad" << 5.0 << 0 << 5.0;
        QTest::newRow("rotation ignores trans unit") << "m"
                                                     << "deg" << 5.0 << 1 << 5.0;
        // Directions outside 0 to 3 leave the value as it is, whatever units are set.
        QTest::newRow("direction 4") << "m"
                                     << "rad" << 5.0 << 4 << 5.0;
        QTest::newRow("direction -1") << "m"
                                      << "rad" << 5.0 << -1 << 5.0;
    }

    // On failure the result is printed with 17 significant digits, enough to show the last bit
    // that differs.
    void convertUnit()
    {
        QFETCH(QString, unitTrans);
        QFETCH(QString, unitRot);
        QFETCH(double, value);
        QFETCH(int, direction);
        QFETCH(double, expected);
        G_AppConfig.Unit_trans = unitTrans;
        G_AppConfig.Unit_rot = unitRot;
        const double result = CL_GuiManager::pb_fn_ConvertUnit(value, direction);
        QVERIFY2(closeTo(result, expected), qPrintable(QString::number(result, 'g', 17)));
    }

    // Each translation unit is paired with directions 0 and 2, and each rotation unit with 1 and
    // 3.
    void convertUnitRoundTrip_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("translation");
        for (const QString &u : {QStringLiteral("m"), QStringLiteral("mm"), kMicro + "m"})
            QTest::newRow(qPrintable(u)) << u << true;
        for (const QString &u :
             {QStringLiteral("rad"), QStringLiteral("mrad"), kMicro + "rad", QStringLiteral("deg"),
              QStringLiteral("mdeg"), QStringLiteral("sec")})
            QTest::newRow(qPrintable(u)) << u << false;
    }

    // Shows a value in the display unit and converts it back. The tolerance is 1e-13 relative,
    // with a floor of 1, so 0 and 1e-6 are judged by absolute difference.
    void convertUnitRoundTrip()
    {
        QFETCH(QString, unit);
        QFETCH(bool, translation);
        (translation ? G_AppConfig.Unit_trans : G_AppConfig.Unit_rot) = unit;
        for (double v : {-123.456, 0.0, 1e-6, 98765.4321}) {
            const double shown = CL_GuiManager::pb_fn_ConvertUnit(v, translation ? 0 : 1);
            const double back = CL_GuiManager::pb_fn_ConvertUnit(shown, translation ? 2 : 3);
            QVERIFY2(std::fabs(back - v) <= 1e-13 * std::max(1.0, std::fabs(v)), qPrintable(unit));
        }
    }

    // Compares with ==, not closeTo, so any change in the order of multiplications and divisions
    // that moves the last bit is caught.
    void operationOrder()
    {
        // The last bits depend on the order of the operations: degrees come
        // back from SI by dividing by pi/180 (multiplying by 180/pi gives
        // 5.729577951308233), and milliradians multiply by pi/180 first, then
        // by 1000. Figures from IEEE doubles computed outside the program.
        QVERIFY(CL_GuiManager::pb_fn_ConvertToSI(0.1, QStringLiteral("deg"), false) ==
                5.729577951308232);
        G_AppConfig.Unit_rot = QStringLiteral("mrad");
        // 90 degrees is pi/2 rad, and times 1000 that is 1570.7963267948965 mrad.
        QVERIFY(CL_GuiManager::pb_fn_ConvertUnit(90.0, E_UNIT_DEG_TO_DISPLAY) ==
                1570.7963267948965);
        // 12.345 mrad back to degrees is 12.345 / 1000 / (pi/180), about 0.7073 degrees.
        QVERIFY(CL_GuiManager::pb_fn_ConvertUnit(12.345, E_UNIT_DISPLAY_TO_DEG) ==
                0.7073163980890013);
    }

    // The rows show that unit names here match whatever their case ("MM/S", "DEG/S²", "kw").
    // Unknown and empty units return the value unchanged. toSI false converts from SI into the
    // named unit.
    void convertToSI_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("toSI");
        QTest::addColumn<double>("expected");

        // 5 mm/s is 0.005 m/s.
        QTest::newRow("MM/S in capitals") << 5.0 << "MM/S" << true << 0.005;
        QTest::newRow("m -> mm") << 0.25 << "mm" << false << 250.0;
        QTest::newRow("mm/s2") << 3.0 << "mm/s" + kSquare << true << 0.003;
        QTest::newRow("plain digit 2 is no square") << 3.0 << "mm/s2" << true << 3.0;
        QTest::newRow("um to SI") << 1.0 << kMicro + "m" << true << 1e-6;
        QTest::newRow("um from SI") << 2e-6 << kMicro + "m" << false << 2.0;
        QTest::newRow("deg to SI") << 180.0 << "deg" << true << 3.141592653589793;
        QTest::newRow("deg from SI") << 3.141592653589793 << "deg" << false << 180.0;
        QTest::newRow("DEG/S2 from SI") << 1.0 << "DEG/S" + kSquare << false << 57.29577951308232;
        QTest::newRow("deg/s to SI") << 90.0 << "deg/s" << true << 1.5707963267948966;
        // 60 turns per minute is 1 turn per second, which is 2π rad/s.
        QTest::newRow("60 turns per minute") << 60.0 << "tr/min" << true << 6.283185307179586;
        QTest::newRow("2 pi rad/s") << 6.283185307179586 << "tr/min" << false << 60.0;
        // 2 counts per µm is 2 × 10^6 counts per metre.
        QTest::newRow("cts/um to SI") << 2.0 << "cts/" + kMicro + "m" << true << 2e6;
        QTest::newRow("cts/um from SI") << 3e6 << "cts/" + kMicro + "m" << false << 3.0;
        // 1 count per turn is 1/(2π) counts per radian.
        QTest::newRow("cts/tr to SI") << 1.0 << "cts/tr" << true << 0.15915494309189535;
        QTest::newRow("cts/tr from SI") << 1.0 << "cts/tr" << false << 6.283185307179586;
        // 2 W from SI is 0.002 kW.
        QTest::newRow("kW from SI") << 2.0 << "kW" << false << 0.002;
        QTest::newRow("kw to SI") << 3.0 << "kw" << true << 3000.0;
        QTest::newRow("unknown unit") << 7.0 << "furlong" << true << 7.0;
        QTest::newRow("unknown unit from SI") << 7.0 << "N" << false << 7.0;
        QTest::newRow("empty unit") << 7.0 << "" << false << 7.0;
        // Units of the dictionary that stay as stored; a pose list's joined
        // units are converted by its callers item by item.
        QTest::newRow("kg as stored") << 12.5 << "kg" << false << 12.5;
        QTest::newRow("N.m as stored") << 4.0 << "N.m" << false << 4.0;
        QTest::newRow("kg.m2 as stored") << 4.0 << "kg.m" + kSquare << true << 4.0;
        QTest::newRow("joined units") << 4.0 << "mm & deg" << false << 4.0;
    }

    // Uses the same near-bit tolerance as convertUnit, so each expected figure must be the
    // correctly rounded value.
    void convertToSI()
    {
        QFETCH(double, value);
        QFETCH(QString, unit);
        QFETCH(bool, toSI);
        QFETCH(double, expected);
        const double result = CL_GuiManager::pb_fn_ConvertToSI(value, unit, toSI);
        QVERIFY2(closeTo(result, expected), qPrintable(QString::number(result, 'g', 17)));
    }

    // The rows show what counts as invalid: infinities, NaN, overflow such as 1e999, decimal
    // commas, inner blanks and trailing text. Surrounding blanks, an explicit sign, and a point at
    // either end of the digits are accepted.
    void isValidNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        for (const char *bad : {"", " ", "-", ".", ",", "inf", "-inf", "INF", "-INF", "nan", "NaN",
                                "1,5", "abc", "1e999", "-1e999", "1 000", "1.2.3", "12abc"})
            QTest::newRow(bad[0] ? bad : "<empty>") << QString::fromLatin1(bad) << false;
        for (const char *good : {"0", "-3.25", "1e-3", "1E3", " 2.5 ", "-0", "+4", ".5", "5."})
            QTest::newRow(good) << QString::fromLatin1(good) << true;
    }

    void isValidNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(CL_GuiManager::pb_fn_IsValidNumber(text), valid);
    }

    // Text holding "NaN" among other words still yields NaN, while text that does not parse,
    // including a decimal comma, yields 0.
    void toDouble()
    {
        QVERIFY(std::isnan(CL_GuiManager::pb_fn_ToDouble(QStringLiteral("nan"))));
        QVERIFY(std::isnan(CL_GuiManager::pb_fn_ToDouble(QStringLiteral("12 NaN here"))));
        QCOMPARE(CL_GuiManager::pb_fn_ToDouble(QStringLiteral("2.5")), 2.5);
        QCOMPARE(CL_GuiManager::pb_fn_ToDouble(QStringLiteral("abc")), 0.0);
        QCOMPARE(CL_GuiManager::pb_fn_ToDouble(QStringLiteral("1,5")), 0.0);
    }

    // Both point and comma decimals are trimmed. An all-zero fraction drops its separator too, and
    // text with no separator is left as it is.
    void removeTrailingZeros_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("12.5") << "12.500000000"
                              << "12.5";
        QTest::newRow("3") << "3.000000000"
                           << "3";
        QTest::newRow("0.000") << "0.000"
                               << "0";
        QTest::newRow("integer kept") << "1000"
                                      << "1000";
        QTest::newRow("decimal comma") << "2,50"
                                       << "2,5";
        QTest::newRow("comma only") << "0,0"
                                    << "0";
        QTest::newRow("trailing point") << "100."
                                        << "100";
        QTest::newRow("negative") << "-0.10"
                                  << "-0.1";
        QTest::newRow("zeros inside kept") << "10.010"
                                           << "10.01";
        QTest::newRow("empty") << ""
                               << "";
    }

    void removeTrailingZeros()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(CL_GuiManager::pb_fn_RemoveTrailingZeros(text), expected);
    }

    // The rows show rounding to nine decimals before trimming: 1.23456789012 gives 1.23456789,
    // 1e-10 gives 0, 0.9999999996 gives 1, and 0.1 + 0.2 gives 0.3.
    void numberToString_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("2.0") << 2.0 << "2";
        QTest::newRow("-0.1") << -0.1 << "-0.1";
        QTest::newRow("1e-10") << 1e-10 << "0";
        QTest::newRow("nine decimals") << 1.23456789012 << "1.23456789";
        QTest::newRow("rounded up") << 0.9999999996 << "1";
        QTest::newRow("large") << 1e9 << "1000000000";
        QTest::newRow("0.1+0.2") << 0.1 + 0.2 << "0.3";
        QTest::newRow("-2.5") << -2.5 << "-2.5";
        QTest::newRow("1.25") << 1.25 << "1.25";
    }

    void numberToString()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(CL_GuiManager::pb_fn_NumberToString(value), expected);
    }

    // One separator is chosen for the whole line: a tab ahead of a semicolon ahead of blanks.
    // Empty parts are dropped, and commas never separate. A line giving fewer than two parts
    // returns an empty list and logs a warning.
    void splitLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("commaToPoint");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("warned");

        QTest::newRow("semicolons, empty part")
            << "1;2;;3" << true << QStringList{"1", "2", "3"} << false;
        QTest::newRow("tab, decimal commas")
            << "1,5\t2,5" << true << QStringList{"1.5", "2.5"} << false;
        QTest::newRow("commas kept") << "1,5\t2,5" << false << QStringList{"1,5", "2,5"} << false;
        QTest::newRow("single number") << "42" << true << QStringList() << true;
        QTest::newRow("empty") << "" << true << QStringList() << true;
        QTest::newRow("commas only separate nothing") << "1,2,3" << true << QStringList() << true;
        // With a tab present, blanks stay inside the parts: "a b\tc d" gives "a b" and "c d".
        QTest::newRow("tab wins, blanks kept")
            << "a b\tc d" << true << QStringList{"a b", "c d"} << false;
        QTest::newRow("semicolon wins over blank")
            << "1;2 3" << true << QStringList{"1", "2 3"} << false;
        // Leading, trailing and repeated blanks give no empty parts.
        QTest::newRow("runs of blanks")
            << "  1  2 3 " << true << QStringList{"1", "2", "3"} << false;
        QTest::newRow("tabs at the ends") << "\t1\t\t2\t" << true << QStringList{"1", "2"} << false;
    }

    // The warning text is compared exactly, so any rewording of the logged message fails this
    // case.
    void splitLine()
    {
        QFETCH(QString, line);
        QFETCH(bool, commaToPoint);
        QFETCH(QStringList, expected);
        QFETCH(bool, warned);
        LogCapture capture;
        QCOMPARE(CL_GuiManager::pb_fn_SplitLine(line, commaToPoint), expected);
        QCOMPARE(capture.warnings(),
                 warned ? QStringList{QStringLiteral("Failed to parse line as multiple elements !")}
                        : QStringList());
    }

    // Lines split on CRLF when the text has one, otherwise on LF, and empty lines are dropped. A
    // text of only one line is split again as elements, with commas turned into points, after a
    // warning about lines. A single number gets both warnings and an empty list.
    void splitLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("warnings");

        const QString lines = QStringLiteral("Failed to parse content as multiple lines !");
        const QString elements = QStringLiteral("Failed to parse line as multiple elements !");
        QTest::newRow("CRLF, empty lines dropped") << "1\t2\r\n\r\n3\t4\r\n"
                                                   << QStringList{"1\t2", "3\t4"} << QStringList();
        QTest::newRow("LF") << "a\nb\n\nc" << QStringList{"a", "b", "c"} << QStringList();
        // Once CRLF is found, a lone LF is not a line break: "1\r\n2\n3" gives "1" and "2\n3".
        QTest::newRow("CRLF first, lone LF stays")
            << "1\r\n2\n3" << QStringList{"1", "2\n3"} << QStringList();
        QTest::newRow("one line ending in LF") << "x y\n" << QStringList{"x y"} << QStringList();
        QTest::newRow("one TAB row")
            << "1\t2\t3" << QStringList{"1", "2", "3"} << QStringList{lines};
        // Only the one-line fallback changes commas to points: "1,5" becomes "1.5".
        QTest::newRow("one blank row, commas")
            << "1,5 2,5 3 4 5 6" << QStringList{"1.5", "2.5", "3", "4", "5", "6"}
            << QStringList{lines};
        QTest::newRow("one number") << "42" << QStringList() << QStringList{lines, elements};
    }

    void splitLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, warnings);
        LogCapture capture;
        QCOMPARE(CL_GuiManager::pb_fn_SplitLines(text), expected);
        QCOMPARE(capture.warnings(), warnings);
    }

    // Versions are compared part by part between dots, as numbers: "1.10" is above "1.2". A part
    // that is not a number counts as 0, and an empty part still counts as a part. An empty version
    // on either side always gives true.
    void versionNotGreater_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("expected");
        QTest::newRow("first empty") << ""
                                     << "1" << true;
        QTest::newRow("second empty") << "9.9"
                                      << "" << true;
        QTest::newRow("equal") << "1.1"
                               << "1.1" << true;
        // The rows show that when the shared parts are equal, an extra part on the first version
        // does not make it greater.
        QTest::newRow("longer first") << "1.2.3"
                                      << "1.2" << true;
        QTest::newRow("greater") << "1.3"
                                 << "1.2" << false;
        QTest::newRow("numeric not textual") << "1.2"
                                             << "1.10" << true;
        QTest::newRow("major") << "10.0"
                               << "2.0" << false;
        QTest::newRow("word part is 0") << "1.a"
                                        << "1.0" << true;
        // Third parts 2 and 1 decide, so "1..2" is greater than "1..1".
        QTest::newRow("empty parts kept") << "1..2"
                                          << "1..1" << false;
    }

    void versionNotGreater()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, expected);
        QCOMPARE(CL_GuiManager::pb_fn_IsVersionNotGreater(first, second), expected);
    }
};

HEX_TEST_MAIN_CORE(TestGuiManagerUnits)
#include "tst_guimanager_units.moc"
