// "config.ini": written with the defaults when missing, read back with its
// repairs, saved without the run-only fields.
#include "core/appconfig.h"
#include "core/boundedread.h"
#include "core/settingsglobals.h"
#include "hexfilelimit.h"
#include "hexownerrights.h"
#include "hextest.h"
#include "logcapture.h"

#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Raw "group/key" -> value text of an INI file, parsed by hand.
QMap<QString, QString> rawIni(const QString &path)
{
    QMap<QString, QString> out;
    QFile file(path);
    // A missing or unopenable file gives an empty map, so a comparison with defaultFile() then
    // fails on every key instead of stopping the test.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    QString group;
    // Only '\n' splits lines; Text mode turns "\r\n" into '\n' first. Blank lines and lines with
    // no '=' that are not "[group]" headers are skipped.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Keys met before any header get the group "", so they appear as "/key".
            group = line.mid(1, line.size() - 2);
        } else if (line.contains(QLatin1Char('='))) {
            // The split is at the first '=', so a value holding '=' stays whole: "a=b=c" gives key
            // "g/a" and value "b=c".
            const int eq = line.indexOf(QLatin1Char('='));
            out.insert(group + QLatin1Char('/') + line.left(eq), line.mid(eq + 1));
        }
    }
    return out;
}

// Exact on-disk texts of a freshly written config.ini: 23 keys, 13 of them in group 3D. The map is
// sorted by key, which is why its keys() can be compared as a list.
QMap<QString, QString> defaultFile()
{
    return {
        {"General/Version", "1.1"},
        {"HMI/Language", "en"},
        {"HMI/Unit_trans", "mm"},
        {"HMI/Unit_rot", "deg"},
        {"HMI/Digit_trans", "3"},
        {"HMI/Digit_rot", "3"},
        {"3D/3D_Floor", "false"},
        {"3D/3D_MachineCS", "false"},
        {"3D/3D_PlatformCS", "false"},
        {"3D/3D_UserCS", "true"},
        {"3D/3D_ObjectCS", "true"},
        {"3D/3D_PlayloadCOG", "true"},
        {"3D/3D_FixedPlatform", "true"},
        {"3D/3D_MobilePlatform", "true"},
        {"3D/3D_Actuator", "true"},
        {"3D/3D_GravityVct", "true"},
        {"3D/3D_Description", "false"},
        {"3D/3D_ProjectParameters", "true"},
        {"3D/3D_Position", "true"},
        {"Misc/Debug", "false"},
        {"Misc/mainWindowGeometry", "@ByteArray()"},
        {"Misc/mainWindowState", "@ByteArray()"},
        {"Misc/WindowSize", "@Size(-1 -1)"},
    };
}

// Form of the warning expected when a key is missing or unreadable, with 'invalid' in single
// quotes. Example: invalid("Debug") gives "\"Value of 'Debug' is 'invalid' and has been set to
// default\"". Out-of-range digits use the other wording, "is invalid", which tests write out in
// full.
QString invalid(const QString &key)
{
    return QStringLiteral("\"Value of '%1' is 'invalid' and has been set to default\"").arg(key);
}

// The field a key feeds, as text, for table comparisons.
QString fieldText(const ST_APP_CONFIG &c, const QString &key)
{
    // Covers only the keys the singleKey rows use. Any other key returns "<unknown key>", so a new
    // row with an unmapped key fails its comparison rather than passing.
    if (key == QLatin1String("HMI/Language"))
        return c.Language;
    if (key == QLatin1String("HMI/Unit_trans"))
        return c.Unit_trans;
    if (key == QLatin1String("HMI/Unit_rot"))
        return c.Unit_rot;
    if (key == QLatin1String("HMI/Digit_trans"))
        return QString::number(c.Digit_trans);
    if (key == QLatin1String("HMI/Digit_rot"))
        return QString::number(c.Digit_rot);
    if (key == QLatin1String("3D/3D_Floor"))
        return c._3D_Floor ? "true" : "false";
    if (key == QLatin1String("3D/3D_UserCS"))
        return c._3D_UserCS ? "true" : "false";
    if (key == QLatin1String("Misc/Debug"))
        return c.Debug ? "true" : "false";
    // WindowSize renders as "WxH"; the default gives "-1x-1".
    if (key == QLatin1String("Misc/WindowSize"))
        return QStringLiteral("%1x%2").arg(c.WindowSize.width()).arg(c.WindowSize.height());
    return QStringLiteral("<unknown key>");
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // An unreadable file yields an empty array, which is why state() does not call this for the
    // mode-0000 row.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A config.ini of exactly size bytes: a repair to make (Digit_rot 25) and
// a filler that either reads back as it is written (a comment, which the
// write drops) or grows on writing (control bytes in a byte array, each
// written as a three-character escape).
QByteArray sizedConfig(qint64 size, bool grows)
{
    // Language=fr and Digit_rot=25 force the load to repair (25 becomes 20) and so to try a write.
    // This head alone is 53 bytes.
    QByteArray head = "[General]\nVersion=1.1\n[HMI]\nLanguage=fr\nDigit_rot=25\n";
    // In the shrinking form the filler sits on a ';' comment line, 54 bytes before the filler. In
    // the growing form it sits inside a byte-array value under [Misc].
    QByteArray text = grows ? head + "[Misc]\nmainWindowState=@ByteArray(" : head + ";";
    const QByteArray tail = grows ? QByteArray(")\n") : QByteArray("\n");
    // The filler length is size minus head, opener and tail, so the result is exactly size bytes.
    // Example: size 100, not growing, gives 100 − 54 − 1 = 45 'x'. size must be larger than head
    // plus tail.
    text += QByteArray(int(size - text.size() - tail.size()), grows ? '\x01' : 'x');
    return text + tail;
}

} // namespace

// Tests of initConfig, loadConfig and saveConfig, all driven through the globals G_ConfigPath and
// G_AppConfig. They check memory, the log and the raw file text together.
class TestAppConfig : public QObject
{
    Q_OBJECT

private:
    // Holds one subfolder per test. The whole tree is removed when the test object is destroyed.
    QTemporaryDir m_dir;
    int m_count = 0;

    // Each call names a new, not yet existing folder ("c1", "c2", …), so a load first sees a
    // missing file. It also resets G_AppConfig, so no test inherits values from the one before.
    void freshConfigPath()
    {
        G_ConfigPath = m_dir.filePath(QStringLiteral("c%1/config.ini").arg(++m_count));
        G_AppConfig = ST_APP_CONFIG();
    }

    void writeRaw(const QByteArray &content)
    {
        // freshConfigPath only names the folder, so it has to be created before the file can be
        // opened.
        QDir().mkpath(QFileInfo(G_ConfigPath).absolutePath());
        QFile file(G_ConfigPath);
        // QVERIFY returns only from this helper, so the calling test keeps running after a failed
        // open.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

private slots:
    void missingFileIsWrittenWithEveryDefault()
    {
        freshConfigPath();
        LogCapture capture;
        // A missing file must give exactly one info line and no warnings.
        initConfig();
        QCOMPARE(capture.warnings(), QStringList());
        QCOMPARE(capture.messages(QtInfoMsg),
                 QStringList{QStringLiteral("File '%1' did not exist; it was written with the "
                                            "default values")
                                 .arg(G_ConfigPath)});
        // The written file must hold every default and nothing else.
        QCOMPARE(rawIni(G_ConfigPath), defaultFile());

        // A default-constructed struct serves as the reference for the in-memory defaults.
        const ST_APP_CONFIG defaults;
        QCOMPARE(G_AppConfig.Language, defaults.Language);
        QCOMPARE(G_AppConfig.Digit_rot, 3);
        QCOMPARE(G_AppConfig.WindowSize, QSize(-1, -1));
        // The desktop size is taken from the screen (offscreen platform here).
        QCOMPARE(G_DesktopSize, QGuiApplication::primaryScreen()->virtualSize());
    }

    void readBackWithRepairs()
    {
        freshConfigPath();
        // Each line provokes a case. Version 1.0 is old, 1036 is a language number, "MM" is in
        // capitals, "abc" is not a number, 25 is above the digit bound, group 3D and
        // mainWindowState are absent, and "\xC2\xB5" is the UTF-8 micro sign.
        writeRaw("[General]\nVersion=1.0\n"
                 "[HMI]\nLanguage=1036\nUnit_trans=MM\nUnit_rot=\xC2\xB5rad\nDigit_trans="
                 "abc\nDigit_rot=25\n"
                 "[Misc]\nDebug=true\nmainWindowGeometry=@ByteArray(geo)\nWindowSize=@Size(1920 "
                 "1080)\n");
        LogCapture capture;
        loadConfig();

        // The warnings come in read order: version, the two digits, the 13 missing switches in the
        // order listed below (not the file's order), then mainWindowState.
        QStringList expectedWarnings{
            QStringLiteral(
                "\"Wrong version of 'config.ini' file. Current : 1.0 / Expected : 1.1\""),
            QStringLiteral("\"Value of 'Digit_trans' is invalid and has been set to default\""),
            QStringLiteral("\"Value of 'Digit_rot' is invalid and has been set to default\""),
        };
        for (const char *key :
             {"3D_Floor", "3D_MachineCS", "3D_PlatformCS", "3D_UserCS", "3D_ObjectCS",
              "3D_MobilePlatform", "3D_FixedPlatform", "3D_Actuator", "3D_PlayloadCOG",
              "3D_GravityVct", "3D_Description", "3D_ProjectParameters", "3D_Position"})
            expectedWarnings << invalid(QLatin1String(key));
        expectedWarnings << invalid(QStringLiteral("mainWindowState"));
        QCOMPARE(capture.warnings(), expectedWarnings);

        // Language number 1036 is read as "fr", and "MM" as "mm", without a warning.
        QCOMPARE(G_AppConfig.Language, QStringLiteral("fr"));
        QCOMPARE(G_AppConfig.Unit_trans, QStringLiteral("mm"));
        QCOMPARE(G_AppConfig.Unit_rot, QString(QChar(0x00B5)) + QStringLiteral("rad"));
        // A digit count that is not a number becomes 0, while one above the bound is clamped to
        // 20. Neither becomes the default 3, despite the warning text.
        QCOMPARE(G_AppConfig.Digit_trans, 0);
        QCOMPARE(G_AppConfig.Digit_rot, 20);
        QCOMPARE(G_AppConfig.Debug, true);
        QCOMPARE(G_AppConfig.mainWindowGeometry, QByteArray("geo"));
        QCOMPARE(G_AppConfig.mainWindowState, QByteArray());
        QCOMPARE(G_AppConfig.WindowSize, QSize(1920, 1080));
        QCOMPARE(G_AppConfig._3D_UserCS, true);
        QCOMPARE(G_AppConfig._3D_Floor, false);

        // Repairs are in the file; texts the readers accept are left alone.
        QMap<QString, QString> expectedFile = defaultFile();
        // The file is rewritten with only the repaired values. Texts the readers accepted, such as
        // "1.0", "1036" and "MM", stay as they were written.
        expectedFile["General/Version"] = "1.0";
        expectedFile["HMI/Language"] = "1036";
        expectedFile["HMI/Unit_trans"] = "MM";
        expectedFile["HMI/Unit_rot"] = QString(QChar(0x00B5)) + "rad";
        expectedFile["HMI/Digit_trans"] = "0";
        expectedFile["HMI/Digit_rot"] = "20";
        expectedFile["Misc/Debug"] = "true";
        expectedFile["Misc/mainWindowGeometry"] = "@ByteArray(geo)";
        expectedFile["Misc/WindowSize"] = "@Size(1920 1080)";
        QCOMPARE(rawIni(G_ConfigPath), expectedFile);

        // The next save writes the normalised language and the current version.
        saveConfig();
        // Only an explicit save replaces the accepted texts with the normalised values and the
        // current version.
        const QMap<QString, QString> saved = rawIni(G_ConfigPath);
        QCOMPARE(saved.value("HMI/Language"), QStringLiteral("fr"));
        QCOMPARE(saved.value("HMI/Unit_trans"), QStringLiteral("mm"));
        QCOMPARE(saved.value("General/Version"), QStringLiteral("1.1"));
    }

    // Every row starts from a saved default file and changes or removes one key. It then checks
    // the field read, the warnings and that key's text in the file after the load.
    void singleKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value"); // invalid: the key is removed
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("warnings");
        // fileAfter: accepted but unnormalised texts remain, and only repaired or missing keys are
        // rewritten.
        QTest::addColumn<QString>("fileAfter");

        const QStringList none;
        QTest::newRow("unit in capitals")
            << "HMI/Unit_trans" << QVariant("MM") << "mm" << none << "MM";
        // A unit outside the known list leaves the field at its default "mm" with no warning, and
        // the text stays in the file.
        QTest::newRow("unit of no list")
            << "HMI/Unit_trans" << QVariant("inch") << "mm" << none << "inch";
        QTest::newRow("angle unit as length")
            << "HMI/Unit_trans" << QVariant("deg") << "mm" << none << "deg";
        QTest::newRow("metre") << "HMI/Unit_trans" << QVariant("m") << "m" << none << "m";
        QTest::newRow("micro radian")
            << "HMI/Unit_rot" << QVariant(QString(QChar(0x00B5)) + "rad")
            << QString(QChar(0x00B5)) + "rad" << none << QString(QChar(0x00B5)) + "rad";
        // Only U+00B5 counts as micro. The Greek letter U+03BC falls back silently to "deg".
        QTest::newRow("greek mu is not micro")
            << "HMI/Unit_rot" << QVariant(QString(QChar(0x03BC)) + "rad") << "deg" << none
            << QString(QChar(0x03BC)) + "rad";
        QTest::newRow("arc-second") << "HMI/Unit_rot" << QVariant("sec") << "sec" << none << "sec";
        // Digit counts are clamped into 0…20, and 20 itself is accepted without a warning.
        QTest::newRow("digits above")
            << "HMI/Digit_rot" << QVariant("25") << "20"
            << QStringList{"\"Value of 'Digit_rot' is invalid and has been set to default\""}
            << "20";
        QTest::newRow("digits below")
            << "HMI/Digit_trans" << QVariant("-1") << "0"
            << QStringList{"\"Value of 'Digit_trans' is invalid and has been set to default\""}
            << "0";
        QTest::newRow("digits bound")
            << "HMI/Digit_trans" << QVariant("20") << "20" << none << "20";
        QTest::newRow("language by LCID")
            << "HMI/Language" << QVariant("1036") << "fr" << none << "1036";
        // An unknown language has its own error line, while the field falls back to "en" and the
        // file keeps "de".
        QTest::newRow("unknown language")
            << "HMI/Language" << QVariant("de") << "en"
            << QStringList{"\"Error : couldn't find language from 'de'\""} << "de";
        // An invalid QVariant in the value column means the key is removed. A removed key warns
        // and has its default written back.
        QTest::newRow("language missing")
            << "HMI/Language" << QVariant() << "en" << QStringList{invalid("Language")} << "en";
        QTest::newRow("switch set")
            << "3D/3D_Floor" << QVariant("true") << "true" << none << "true";
        QTest::newRow("switch missing") << "3D/3D_UserCS" << QVariant() << "true"
                                        << QStringList{invalid("3D_UserCS")} << "true";
        QTest::newRow("debug missing")
            << "Misc/Debug" << QVariant() << "false" << QStringList{invalid("Debug")} << "false";
        // A missing WindowSize is read as -1x-1 and written back in QSettings' "@Size(-1 -1)"
        // form.
        QTest::newRow("window size missing")
            << "Misc/WindowSize" << QVariant() << "-1x-1" << QStringList{invalid("WindowSize")}
            << "@Size(-1 -1)";
    }

    void singleKey()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, field);
        QFETCH(QStringList, warnings);
        QFETCH(QString, fileAfter);

        freshConfigPath();
        // The defaults are written first, so the edited key is the only difference in the file.
        saveConfig();
        {
            // The inner scope destroys the QSettings, which flushes the edit to disk before
            // loadConfig reads it.
            QSettings edit(G_ConfigPath, QSettings::IniFormat);
            // With a UTF-8 codec, non-ASCII text such as the micro sign is stored as raw bytes
            // rather than as an escape.
            edit.setIniCodec("UTF-8"); // as a text editor would write it
            if (value.isValid())
                edit.setValue(key, value);
            else
                edit.remove(key);
        }
        // Capture starts after the edit, so only the load's messages are compared.
        LogCapture capture;
        loadConfig();
        QCOMPARE(fieldText(G_AppConfig, key), field);
        QCOMPARE(capture.warnings(), warnings);
        QCOMPARE(rawIni(G_ConfigPath).value(key), fileAfter);
    }

    void escapedMicroSign()
    {
        // Files written without a codec carry the micro sign escaped.
        freshConfigPath();
        // The C string puts a backslash, "xb5", then "m" into the file: the escaped micro sign,
        // which must decode to "µm".
        writeRaw("[General]\nVersion=1.1\n[HMI]\nUnit_trans=\\xb5m\n");
        loadConfig();
        QCOMPARE(G_AppConfig.Unit_trans, QString(QChar(0x00B5)) + QStringLiteral("m"));
    }

    void variantFormIsOnlyText()
    {
        // Qt's variant form with a huge element count is refused like any
        // other bad value, never decoded.
        const QByteArray bomb("@Variant(\\0\\0\\0\\t\\x10\\0\\0\\0)");
        // The same variant text replaces a string, a number and a size.
        freshConfigPath();
        saveConfig();
        QByteArray text;
        {
            QFile file(G_ConfigPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            text = file.readAll();
        }
        // The replacements match the exact default texts, so they only take effect if saveConfig
        // still writes those.
        text.replace("Unit_trans=mm", "Unit_trans=" + bomb);
        text.replace("Digit_rot=3", "Digit_rot=" + bomb);
        text.replace("WindowSize=@Size(-1 -1)", "WindowSize=" + bomb);
        // Guards that all three replacements happened; otherwise the test would pass without any
        // variant form in the file.
        QVERIFY(text.count("@Variant(") == 3);
        writeRaw(text);
        // Unit_trans is set to "m" rather than the default "mm", so that keeping the previous unit
        // can be told apart from falling back to the default.
        G_AppConfig = ST_APP_CONFIG();
        G_AppConfig.Unit_trans = QStringLiteral("m");
        loadConfig();
        QCOMPARE(G_AppConfig.Unit_trans, QStringLiteral("m")); // bad unit: kept
        // The variant text is not a number, so it is repaired like "abc" to 0, and that 0 is
        // written to the file.
        QCOMPARE(G_AppConfig.Digit_rot, 0);                    // not a number
        QCOMPARE(rawIni(G_ConfigPath).value("HMI/Digit_rot"), QStringLiteral("0"));
    }

    void badUnitKeepsThePreviousUnit()
    {
        freshConfigPath();
        saveConfig();
        {
            QSettings edit(G_ConfigPath, QSettings::IniFormat);
            // "km" is not accepted. No codec is set, as the text is pure ASCII.
            edit.setValue("HMI/Unit_trans", "km");
        }
        // Set after the save and before the load, this shows that a rejected unit leaves the value
        // already in memory.
        G_AppConfig.Unit_trans = QStringLiteral("m");
        loadConfig();
        QCOMPARE(G_AppConfig.Unit_trans, QStringLiteral("m"));
    }

    void roundTripAndRunOnlyFields()
    {
        freshConfigPath();
        ST_APP_CONFIG c;
        c.Language = "fr";
        c.Unit_trans = "m";
        c.Unit_rot = "mrad";
        c.Digit_trans = 0;
        c.Digit_rot = 20;
        c._3D_Floor = true;
        c._3D_UserCS = false;
        c._3D_Position = false;
        c._3D_Advanced = true;
        c.Debug = true;
        // The geometry holds a NUL, a line end, '=', brackets and 0xff, all of which the INI
        // writer must escape. The length 8 is given because the literal contains a NUL.
        c.mainWindowGeometry = QByteArray("\x01\x00\n=[x]\xff", 8);
        c.mainWindowState = QByteArray("state");
        c.WindowSize = QSize(2560, 1440);
        // user, ip, color and _3D_Advanced are run-only: set here to non-default values and
        // expected to be absent from the file.
        c.user = 2;
        c.ip = "10.1.1.1";
        c.color = "#000000";
        G_AppConfig = c;
        saveConfig();

        const QMap<QString, QString> raw = rawIni(G_ConfigPath);
        // The saved key set must equal the default file's exactly, with nothing added and nothing
        // missing.
        QCOMPARE(QStringList(raw.keys()), QStringList(defaultFile().keys()));
        for (const QString &k : raw.keys()) {
            QVERIFY2(!k.contains("Advanced") && !k.endsWith("/user") && !k.endsWith("/ip") &&
                         !k.endsWith("/color"),
                     qPrintable(k));
        }

        // The reset means every value checked next comes from the file, not from memory.
        G_AppConfig = ST_APP_CONFIG();
        LogCapture capture;
        loadConfig();
        // A clean round trip logs nothing at any level, not even an info line.
        QCOMPARE(capture.count(), 0);
        const ST_APP_CONFIG &r = G_AppConfig;
        QCOMPARE(r.Language, c.Language);
        QCOMPARE(r.Unit_trans, c.Unit_trans);
        QCOMPARE(r.Unit_rot, c.Unit_rot);
        QCOMPARE(r.Digit_trans, c.Digit_trans);
        QCOMPARE(r.Digit_rot, c.Digit_rot);
        QCOMPARE(r._3D_Floor, true);
        QCOMPARE(r._3D_UserCS, false);
        QCOMPARE(r._3D_Position, false);
        QCOMPARE(r._3D_Advanced, false); // not stored
        QCOMPARE(r.Debug, true);
        QCOMPARE(r.mainWindowGeometry, c.mainWindowGeometry);
        QCOMPARE(r.mainWindowState, c.mainWindowState);
        QCOMPARE(r.WindowSize, c.WindowSize);
        QCOMPARE(r.user, 0);
        QCOMPARE(r.ip, QString());
        // The run-only fields come back as the struct's defaults, since they were never saved.
        QCOMPARE(r.color, QStringLiteral("#FFFFFF"));
    }

    void unwritableFileIsReported()
    {
        // A regular file where the folder should be: the write must fail
        // (also for root) and say so.
        const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
        // A regular file named like the folder makes creating "blocker/config.ini" fail whatever
        // the permissions, which covers a run as root.
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        G_ConfigPath = blocker + QStringLiteral("/config.ini");
        G_AppConfig = ST_APP_CONFIG();
        // 7 is a non-default marker showing that the failed write leaves memory untouched.
        G_AppConfig.Digit_rot = 7;

        LogCapture capture;
        saveConfig();
        // The checked writer's line with the reason, then the configuration's.
        QCOMPARE(capture.warnings().size(), 2);
        QVERIFY(capture.warnings().at(0).startsWith(
            QStringLiteral("File '%1' could not be written: ").arg(G_ConfigPath)));
        QCOMPARE(capture.warnings().at(1),
                 QStringLiteral("\"Failed to write configuration file '%1'\"").arg(G_ConfigPath));
        QCOMPARE(G_AppConfig.Digit_rot, 7); // kept in memory for the run

        capture.clear();
        // The file is still missing and cannot be created. One warning follows and no "was
        // written" info line.
        loadConfig(); // missing file, cannot be created: the defaults stay, no info line
        QCOMPARE(capture.warnings().size(), 1);
        QCOMPARE(capture.messages(QtInfoMsg), QStringList());
    }

    void failedWriteKeepsTheOldFile()
    {
        freshConfigPath();
        G_AppConfig.Language = QStringLiteral("fr");
        saveConfig();
        const QByteArray oldContent = fileBytes(G_ConfigPath);
        // The old file exceeds 400 bytes, so it could not fit the 200-byte limit either; only an
        // untouched file can match afterwards.
        QVERIFY(oldContent.size() > 400);

        G_AppConfig.Language = QStringLiteral("en");
        // A 2000-byte state makes the new text far exceed the 200-byte limit.
        G_AppConfig.mainWindowState = QByteArray(2000, 'x');
        QStringList warnings;
        // The capture lives inside the callback, so it records exactly the save made under the
        // limit.
        QVERIFY(hexWithFileSizeLimit(200, [&] {
            LogCapture capture;
            saveConfig();
            warnings = capture.warnings();
        }));

        QCOMPARE(warnings.size(), 2);
        QVERIFY(warnings.at(0).startsWith(
            QStringLiteral("File '%1' could not be written: ").arg(G_ConfigPath)));
        QCOMPARE(warnings.at(1),
                 QStringLiteral("\"Failed to write configuration file '%1'\"").arg(G_ConfigPath));
        // The failed save must leave the old file byte for byte.
        QCOMPARE(fileBytes(G_ConfigPath), oldContent);
        // No temporary file is left beside it.
        const QStringList left =
            QDir(QFileInfo(G_ConfigPath).absolutePath()).entryList(QDir::Files);
        // Only config.ini may remain in the folder.
        QCOMPARE(left, QStringList{QStringLiteral("config.ini")});
    }

    void failedRepairKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("limit");
        // The file (about 230 bytes) lacks the 13 keys of group 3D; repaired
        // it is about 480 bytes. The repairs are made in memory either way.
        QTest::newRow("old file would fit, repaired text does not") << 300;
        // Here the rewrite fails even though no byte of the old file would be kept.
        QTest::newRow("not even the old file fits") << 100;
    }

    void failedRepairKeepsTheOldFile()
    {
        QFETCH(int, limit);
        freshConfigPath();
        writeRaw(
            "[General]\nVersion=1.1\n[HMI]\nLanguage=fr\nUnit_trans=m\nUnit_rot=deg\nDigit_trans="
            "3\nDigit_rot=25\n"
            "[Misc]\nDebug=true\nmainWindowGeometry=@ByteArray()\nmainWindowState=@ByteArray()\n"
            "WindowSize=@Size(-1 -1)\n");
        const QByteArray oldContent = fileBytes(G_ConfigPath);
        // Checks that the old file's size lies between the two limits, so each row tests what its
        // name says.
        QVERIFY(oldContent.size() < 300 && oldContent.size() > 100);

        QStringList warnings;
        QVERIFY(hexWithFileSizeLimit(rlim_t(limit), [&] {
            LogCapture capture;
            loadConfig();
            warnings = capture.warnings();
        }));

        // The values are repaired for the run all the same.
        QCOMPARE(G_AppConfig.Language, QStringLiteral("fr"));
        QCOMPARE(G_AppConfig.Unit_trans, QStringLiteral("m"));
        QCOMPARE(G_AppConfig.Digit_rot, 20);
        QCOMPARE(G_AppConfig.Debug, true);
        QCOMPARE(G_AppConfig._3D_UserCS, true);
        QCOMPARE(G_AppConfig._3D_Floor, false);
        QVERIFY(warnings.contains(
            QStringLiteral("\"Value of 'Digit_rot' is invalid and has been set to default\"")));
        // The write failure is the last line, after every repair warning.
        QVERIFY(warnings.last().startsWith(
            QStringLiteral("File '%1' could not be written: ").arg(G_ConfigPath)));
        QCOMPARE(fileBytes(G_ConfigPath), oldContent);
        const QStringList left =
            QDir(QFileInfo(G_ConfigPath).absolutePath()).entryList(QDir::Files);
        QCOMPARE(left, QStringList{QStringLiteral("config.ini")});
    }

    // A config.ini that is there but cannot be read is never written by the
    // run: not by the load, not by the exit's save. Before, an unreadable
    // file was replaced by the defaults (Language=fr became en).
    void unreadableFileIsNeverWritten_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // kind is matched by string in the test below. reason is a piece of text the single load
        // warning must contain.
        QTest::newRow("no read permission") << "mode 0000"
                                            << "cannot be opened for reading";
        // One byte over the reader's bound, using the shrinking filler.
        QTest::newRow("larger than the bound") << "oversized"
                                               << "is larger than";
        QTest::newRow("a folder") << "folder"
                                  << "is not a regular file";
        QTest::newRow("a FIFO") << "fifo"
                                << "is not a regular file";
        // A symbolic link whose target, "nowhere.ini", is never created.
        QTest::newRow("a link to nothing") << "broken link"
                                           << "is not a regular file";
    }

    void unreadableFileIsNeverWritten()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        freshConfigPath();
        const QString folder = QFileInfo(G_ConfigPath).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        // Only the regular-file rows write content. The folder, FIFO and link rows occupy the path
        // with something else.
        const QByteArray content = kind == "oversized"
                                       ? sizedConfig(K_SETTINGS_MAX_BYTES + 1, false)
                                       : QByteArray("[HMI]\nLanguage=fr\nDigit_rot=25\n");
        const QByteArray path = QFile::encodeName(G_ConfigPath);
        if (kind == "folder") {
            QVERIFY(QDir().mkpath(G_ConfigPath));
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        } else if (kind == "broken link") {
            QVERIFY(QFile::link(folder + "/nowhere.ini", G_ConfigPath));
        } else {
            writeRaw(content);
        }
        // A fingerprint of the path: link flag, folder flag, permission bits and the first 32
        // bytes as hex. Comparing it before and after the save shows nothing was touched. The
        // bytes are skipped for mode 0000, which cannot be opened.
        const auto state = [&]() {
            const QFileInfo info(G_ConfigPath);
            return QStringLiteral("%1 %2 %3 %4")
                .arg(info.isSymLink())
                .arg(info.isDir())
                .arg(QString::number(int(info.permissions()), 16))
                .arg(QString::fromLatin1(info.isFile() && kind != "mode 0000"
                                             ? fileBytes(G_ConfigPath).toHex().left(64)
                                             : QByteArray()));
        };
        // The oversized file is kept in full for a byte-for-byte comparison later.
        const QByteArray bytesBefore = kind == "oversized" ? fileBytes(G_ConfigPath) : QByteArray();

        LogCapture capture;
        if (kind == "mode 0000") {
            // Root reads any file: the load is made with the rights the modes
            // give, which leaves the folders above open wherever the
            // checkout lies, and the file closed.
            HexOwnerRightsOnly ownerRights;
            // The row is skipped unless ownerRights is active.
            HEX_SKIP_UNLESS_ACTIVE(ownerRights);
            QCOMPARE(::chmod(path.constData(), 0), 0);
            // Proves that the open really fails with EACCES before loading, so the row tests an
            // unreadable file and not a read that happens to succeed. errno is saved before close
            // can change it.
            const int fd = ::open(path.constData(), O_RDONLY);
            const int openError = errno;
            if (fd >= 0)
                ::close(fd);
            QCOMPARE(fd, -1);
            QCOMPARE(openError, EACCES);
            loadConfig();
        } else {
            loadConfig();
        }
        const QString stateAfterLoad = state();
        // The file's "fr" and 25 are ignored, and the defaults "en" and 3 are kept in memory.
        QCOMPARE(G_AppConfig.Language, QStringLiteral("en"));
        QCOMPARE(G_AppConfig.Digit_rot, 3);
        // Exactly one warning, naming both the path and the reason.
        QCOMPARE(capture.warnings().size(), 1);
        QVERIFY2(capture.warnings().at(0).contains(G_ConfigPath) &&
                     capture.warnings().at(0).contains(reason),
                 qPrintable(capture.warnings().join('\n')));

        // The exit's save, as root again (which could write it).
        capture.clear();
        // The save is made with a value that differs from the file's "fr", so a write would show
        // in the fingerprint.
        G_AppConfig.Language = QStringLiteral("en");
        saveConfig();
        QCOMPARE(capture.warnings(),
                 QStringList{QStringLiteral("Configuration file '%1' was not written: it could "
                                            "not be read at start and is left as it is")
                                 .arg(G_ConfigPath)});
        // Link, type, permissions and leading bytes are unchanged after the save.
        QCOMPARE(state(), stateAfterLoad);
        if (kind == "mode 0000") {
            // Read permission is restored only to compare the bytes, which must equal what was
            // written.
            QCOMPARE(::chmod(path.constData(), 0600), 0);
            QCOMPARE(fileBytes(G_ConfigPath), content);
        } else if (kind == "oversized") {
            QCOMPARE(fileBytes(G_ConfigPath), bytesBefore);
        }
        // Hidden and system entries are listed as well, so no temporary file or other stray entry
        // can pass unseen.
        const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::System |
                                                        QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left, QStringList{QStringLiteral("config.ini")});
    }

    // What the program writes from a config.ini it accepted, it can read
    // again: a text that would cross the reader's bound is not written.
    // Before, a file of exactly 1 MiB was written back larger, and every
    // later start refused it.
    void writtenFileStaysReadable_data()
    {
        // Four rows: the bound and one byte under it, each with a filler that shrinks when saved
        // (a dropped comment) or grows (each control byte written as a three-character escape).
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("grows");
        QTest::addColumn<bool>("written");
        const qint64 bound = K_SETTINGS_MAX_BYTES;
        QTest::newRow("bound, written shorter") << bound << false << true;
        QTest::newRow("one under, written shorter") << bound - 1 << false << true;
        QTest::newRow("bound, written longer") << bound << true << false;
        QTest::newRow("one under, written longer") << bound - 1 << true << false;
    }

    // Loads a file of exact size, saves it as the run's exit would, then checks that the next
    // start can still read it.
    void writtenFileStaysReadable()
    {
        QFETCH(qint64, size);
        QFETCH(bool, grows);
        QFETCH(bool, written);
        freshConfigPath();
        writeRaw(sizedConfig(size, grows));
        const QByteArray before = fileBytes(G_ConfigPath);
        // Confirms that sizedConfig hit the exact size.
        QCOMPARE(before.size(), size);

        LogCapture capture;
        // Digit_rot=25 forces a repair, and so a write, during the load itself.
        loadConfig();
        QCOMPARE(G_AppConfig.Language, QStringLiteral("fr"));
        QCOMPARE(G_AppConfig.Digit_rot, 20);
        saveConfig(); // the exit's save, with what was read
        const QByteArray after = fileBytes(G_ConfigPath);
        const QString refused =
            QStringLiteral("File '%1' was not written: its text of").arg(G_ConfigPath);
        if (written) {
            // The shrinking file is rewritten without its comment line, so its bytes differ.
            QVERIFY(after != before);
            QVERIFY(capture.warnings().filter(refused).isEmpty());
        } else {
            QCOMPARE(after, before);
            // Both the load's repair and the exit's save were refused.
            QCOMPARE(capture.warnings().filter(refused).size(), 2);
        }
        // Whether written or not, the file on disk never exceeds the bound.
        QVERIFY(after.size() <= K_SETTINGS_MAX_BYTES);

        // And the next start reads it.
        capture.clear();
        G_AppConfig = ST_APP_CONFIG();
        // A fresh load must read the file without a "larger than" warning and recover "fr" and 20.
        loadConfig();
        QCOMPARE(G_AppConfig.Language, QStringLiteral("fr"));
        QCOMPARE(G_AppConfig.Digit_rot, 20);
        QVERIFY2(capture.warnings()
                     .filter(QStringLiteral("File '%1' is larger than").arg(G_ConfigPath))
                     .isEmpty(),
                 qPrintable(capture.warnings().join('\n')));
    }
};

HEX_TEST_MAIN(TestAppConfig)
#include "tst_appconfig.moc"
