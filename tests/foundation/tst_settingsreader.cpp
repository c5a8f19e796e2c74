// Validating INI readers: repairs, write-back and the exact warnings.
#include "core/settingsreader.h"
#include "hextest.h"
#include "logcapture.h"
#include "storedini.h"

#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace {

// kGroup is the group every fixture writes and readFromFile enters, so kKey is read as
// "Configuration/Speed_Rot".
const QString kGroup = QStringLiteral("Configuration");
const QString kKey = QStringLiteral("Speed_Rot");
// The stored column uses this marker for "no such key in the file", and storedText returns it for
// an invalid value.
const QString kNone = QStringLiteral("<none>");

QString invalidMessage()
{
    // The expected warning text as the capture holds it, quotes included. It differs from the
    // missing-key warning, which names 'invalid'.
    return QStringLiteral("\"Value of 'Speed_Rot' is invalid and has been set to default\"");
}

} // namespace

class TestSettingsReader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Counts the fixtures, so each case writes a new file name.
    int m_fileCount = 0;

    // A fresh INI file per case.
    QString writeIni(const QByteArray &line)
    {
        const QString path = m_dir.filePath(QStringLiteral("case%1.ini").arg(++m_fileCount));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture");
        // Every fixture has Other=1 in the group, so a write-back has another key to keep and
        // value() can check that it survives.
        file.write("[Configuration]\nOther=1\n");
        // An empty line means the key is missing from the file.
        if (!line.isEmpty())
            file.write(line + '\n');
        file.close();
        return path;
    }

    // The fixture's keys as Qt's INI reader gives them, in a map in the
    // key's group, handed to read; the map goes back to the file when read
    // changed it, as the program does it.
    template <typename Read>
    static void readFromFile(const QString &path, Read read)
    {
        // The QSettings lives only in the inner scope, so it is gone before the file may be
        // written again below.
        QVariantMap before;
        {
            const QSettings fixture(path, QSettings::IniFormat); // a fresh path, never cached
            for (const QString &key : fixture.allKeys())
                before.insert(key, fixture.value(key));
        }
        // The reader works on the map inside the Configuration group, just as the program hands it
        // over, so it asks for the bare key.
        SettingsMap settings(before);
        settings.beginGroup(kGroup);
        read(settings);
        // The file is written only when the reader changed the map. A row without write-back
        // therefore leaves the raw text as the fixture wrote it.
        if (settings.toMap() != before && !writeStoredIni(path, settings.toMap(), false))
            qFatal("cannot write the settings back");
    }

    // What the file holds for the key once the reader is done.
    static QVariant storedValue(const QString &path)
    {
        return storedIniValue(path, kGroup + QLatin1Char('/') + kKey, false);
    }
    static QString storedText(const QString &path)
    {
        const QVariant v = storedValue(path);
        if (!v.isValid())
            return kNone;
        // A list is joined with '|', so {"0","0","-1"} compares as "0|0|-1".
        return v.type() == QVariant::StringList ? v.toStringList().join(QLatin1Char('|'))
                                                : v.toString();
    }

private slots:
    void value_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QVariant>("defaultValue");
        QTest::addColumn<bool>("writeBack");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("log");

        // A missing key has its own warning naming 'invalid', not the invalidMessage text.
        const QStringList missingLog{
            QStringLiteral("\"Value of 'Speed_Rot' is 'invalid' and has been set to default\"")};
        QTest::newRow("missing text")
            << QByteArray() << QVariant(QStringLiteral("abc")) << true
            << QVariant(QStringLiteral("abc")) << QStringLiteral("abc") << missingLog;
        QTest::newRow("missing switch") << QByteArray() << QVariant(false) << true
                                        << QVariant(false) << QStringLiteral("false") << missingLog;
        QTest::newRow("missing size")
            << QByteArray() << QVariant(QSize(-1, -1)) << true << QVariant(QSize(-1, -1))
            << QStringLiteral("@Size(-1 -1)") << missingLog;
        QTest::newRow("equal to default")
            << QByteArray("Speed_Rot=abc") << QVariant(QStringLiteral("abc")) << true
            << QVariant(QStringLiteral("abc")) << QStringLiteral("abc") << QStringList();
        // The file gives the text "true" rather than a bool, and the reader hands that text back
        // unchanged.
        QTest::newRow("switch equal to default")
            << QByteArray("Speed_Rot=true") << QVariant(true) << true
            << QVariant(QStringLiteral("true")) << QStringLiteral("true") << QStringList();
        QTest::newRow("odd text kept")
            << QByteArray("Speed_Rot=not a number 12") << QVariant(QStringLiteral("abc")) << true
            << QVariant(QStringLiteral("not a number 12")) << QStringLiteral("not a number 12")
            << QStringList();
        // An empty value is a present key, so it is kept with no warning, unlike a missing one.
        QTest::newRow("empty text kept")
            << QByteArray("Speed_Rot=") << QVariant(QStringLiteral("abc")) << true
            << QVariant(QString(QLatin1String(""))) << QString(QLatin1String("")) << QStringList();
        // Without write-back a missing key gives an invalid result, no warning, and no key in the
        // file.
        QTest::newRow("missing, no write-back") << QByteArray() << QVariant(QStringLiteral("abc"))
                                                << false << QVariant() << kNone << QStringList();
    }

    void value()
    {
        QFETCH(QByteArray, line);
        QFETCH(QVariant, defaultValue);
        QFETCH(bool, writeBack);
        QFETCH(QVariant, expected);
        QFETCH(QString, stored);
        QFETCH(QStringList, log);

        const QString path = writeIni(line);
        QVariant result;
        LogCapture capture;
        readFromFile(path, [&](SettingsMap &settings) {
            result = readSettingValue(settings, kKey, defaultValue, writeBack);
        });
        // Validity is compared first, then the text. A size default gets its own comparison as a
        // QSize.
        QCOMPARE(result.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(result.toString(), expected.toString());
        if (expected.type() == QVariant::Size)
            QCOMPARE(result.toSize(), expected.toSize());
        QCOMPARE(capture.warnings(), log);
        // The total count must match as well as the warning texts.
        QCOMPARE(capture.count(), log.size());
        // The raw file text tells how the value was stored.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // kNone means the key must not appear anywhere in the raw text.
        if (stored == kNone)
            QVERIFY(!text.contains(kKey));
        else
            QVERIFY2(text.contains(kKey + QLatin1Char('=') + stored + QLatin1Char('\n')),
                     qPrintable(text));
        // Whatever the reader did, the other key of the group must still be there.
        QVERIFY(text.contains(QStringLiteral("Other=1")));
    }

    void valueNull()
    {
        // A null value (only possible before it reaches the file) has its own reason.
        const QString path = writeIni(QByteArray());
        LogCapture capture;
        QVariant result;
        readFromFile(path, [&](SettingsMap &settings) {
            // The null is set inside the map after it is built from the file, since a file cannot
            // hold one.
            settings.setValue(kKey, QVariant(QString()));
            result = readSettingValue(settings, kKey, QStringLiteral("dflt"), true);
        });
        QCOMPARE(result.toString(), QStringLiteral("dflt"));
        QCOMPARE(capture.warnings(),
                 QStringList{QStringLiteral(
                     "\"Value of 'Speed_Rot' is 'null' and has been set to default\"")});
        // The default replaces the null and is written back.
        QCOMPARE(storedText(path), QStringLiteral("dflt"));
    }

    // One table serves both readers. The bounds are doubles and are cast to int for the int
    // reader, so int rows use whole numbers that fit an int.
    void number_data()
    {
        QTest::addColumn<bool>("isInt");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<double>("defaultValue");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<bool>("writeBack");
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("logged");

        // double reader
        QTest::newRow("d missing")
            << false << QByteArray() << 5.0 << 0.0 << 100.0 << true << 5.0 << "5" << true;
        QTest::newRow("d empty") << false << QByteArray("Speed_Rot=") << 5.0 << 0.0 << 100.0 << true
                                 << 5.0 << "5" << true;
        // The row expects the word to read as 0, which lies inside 0..100, so 0 is kept and
        // written with a warning.
        QTest::newRow("d word") << false << QByteArray("Speed_Rot=abc") << 5.0 << 0.0 << 100.0
                                << true << 0.0 << "0" << true;
        // Here the word's 0 is below the minimum 10, so the row expects it raised to 10.
        QTest::newRow("d word, range above 0") << false << QByteArray("Speed_Rot=abc") << 50.0
                                               << 10.0 << 100.0 << true << 10.0 << "10" << true;
        // NaN, infinity and an overflowing "1e999" all fall back to the default 5 rather than to a
        // bound.
        QTest::newRow("d nan") << false << QByteArray("Speed_Rot=nan") << 5.0 << 0.0 << 100.0
                               << true << 5.0 << "5" << true;
        QTest::newRow("d -inf") << false << QByteArray("Speed_Rot=-inf") << 5.0 << 0.0 << 100.0
                                << true << 5.0 << "5" << true;
        QTest::newRow("d overflow") << false << QByteArray("Speed_Rot=1e999") << 5.0 << 0.0 << 100.0
                                    << true << 5.0 << "5" << true;
        // 150 is above 100, so the row expects it lowered to the maximum 100, written back with a
        // warning.
        QTest::newRow("d above") << false << QByteArray("Speed_Rot=150") << 5.0 << 0.0 << 100.0
                                 << true << 100.0 << "100" << true;
        // Both bounds count as inside, so no warning and no write.
        QTest::newRow("d at max") << false << QByteArray("Speed_Rot=100") << 5.0 << 0.0 << 100.0
                                  << true << 100.0 << "100" << false;
        QTest::newRow("d at min") << false << QByteArray("Speed_Rot=0") << 5.0 << 0.0 << 100.0
                                  << true << 0.0 << "0" << false;
        QTest::newRow("d below") << false << QByteArray("Speed_Rot=-0.5") << 5.0 << 0.0 << 100.0
                                 << true << 0.0 << "0" << true;
        // "2.5e1" reads as 25, which is inside the range, so the file keeps the text as it was
        // written.
        QTest::newRow("d inside, text kept") << false << QByteArray("Speed_Rot=2.5e1") << 5.0 << 0.0
                                             << 100.0 << true << 25.0 << "2.5e1" << false;
        // Without write-back the result is still clamped to 100, but the file keeps 150 and
        // nothing is logged.
        QTest::newRow("d above, no write-back") << false << QByteArray("Speed_Rot=150") << 5.0
                                                << 0.0 << 100.0 << false << 100.0 << "150" << false;
        QTest::newRow("d word, no write-back") << false << QByteArray("Speed_Rot=abc") << 5.0 << 0.0
                                               << 100.0 << false << 0.0 << "abc" << false;
        QTest::newRow("d missing, no write-back")
            << false << QByteArray() << 5.0 << 0.0 << 100.0 << false << 5.0 << kNone << false;

        // int reader
        QTest::newRow("i above") << true << QByteArray("Speed_Rot=7") << 3.0 << 0.0 << 5.0 << true
                                 << 5.0 << "5" << true;
        QTest::newRow("i below") << true << QByteArray("Speed_Rot=-3") << 1.0 << 1.0 << 1e9 << true
                                 << 1.0 << "1" << true;
        QTest::newRow("i missing")
            << true << QByteArray() << 3.0 << 0.0 << 5.0 << true << 3.0 << "3" << true;
        QTest::newRow("i empty") << true << QByteArray("Speed_Rot=") << 3.0 << 0.0 << 5.0 << true
                                 << 3.0 << "3" << true;
        QTest::newRow("i word") << true << QByteArray("Speed_Rot=abc") << 3.0 << 0.0 << 5.0 << true
                                << 0.0 << "0" << true;
        // The int reader treats "2.5" like a word: the row expects 0, with a warning.
        QTest::newRow("i fraction is no integer") << true << QByteArray("Speed_Rot=2.5") << 3.0
                                                  << 0.0 << 5.0 << true << 0.0 << "0" << true;
        QTest::newRow("i word, range above 0")
            << true << QByteArray("Speed_Rot=x") << 1.0 << 1.0 << 1e9 << true << 1.0 << "1" << true;
        QTest::newRow("i at max") << true << QByteArray("Speed_Rot=5") << 3.0 << 0.0 << 5.0 << true
                                  << 5.0 << "5" << false;
        QTest::newRow("i above, no write-back") << true << QByteArray("Speed_Rot=7") << 3.0 << 0.0
                                                << 5.0 << false << 5.0 << "7" << false;
    }

    void number()
    {
        QFETCH(bool, isInt);
        QFETCH(QByteArray, line);
        QFETCH(double, defaultValue);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(bool, writeBack);
        QFETCH(double, expected);
        QFETCH(QString, stored);
        QFETCH(bool, logged);

        const QString path = writeIni(line);
        // A double holds either reader's result, so one comparison covers both branches.
        double result = 0;
        LogCapture capture;
        readFromFile(path, [&](SettingsMap &settings) {
            if (isInt) {
                result = readSettingInt(settings, kKey, int(defaultValue), int(minimum),
                                        int(maximum), writeBack);
            } else {
                result =
                    readSettingDouble(settings, kKey, defaultValue, minimum, maximum, writeBack);
            }
        });
        QCOMPARE(result, expected);
        QCOMPARE(capture.warnings(), logged ? QStringList{invalidMessage()} : QStringList());
        QCOMPARE(capture.count(), logged ? 1 : 0);
        // After any write-back, the stored text shows what the file holds.
        QCOMPARE(storedText(path), stored);
    }

    void numberList_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("defaultList");
        QTest::addColumn<bool>("checkNumbers");
        QTest::addColumn<bool>("writeBack");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("logged");

        // The default list has three items; the rows expect any list of another length to be
        // replaced by it.
        const QStringList three{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("-1")};
        const QString threeStored = QStringLiteral("0|0|-1");
        QTest::newRow("accepted") << QByteArray("Speed_Rot=4, 5, 6") << three << true << true
                                  << QStringList{"4", "5", "6"} << "4|5|6" << false;
        // Items are returned and kept as read, "1.50" and "-0" included, not as reformatted
        // numbers.
        QTest::newRow("accepted as read")
            << QByteArray("Speed_Rot=1.50, 2e0, -0") << three << true << true
            << QStringList{"1.50", "2e0", "-0"} << "1.50|2e0|-0" << false;
        // Too short, too long, empty, word, NaN and infinity items all give the default with one
        // warning, and "0|0|-1" is written back.
        QTest::newRow("too short") << QByteArray("Speed_Rot=4, 5") << three << true << true << three
                                   << threeStored << true;
        QTest::newRow("too long") << QByteArray("Speed_Rot=4, 5, 6, 7") << three << true << true
                                  << three << threeStored << true;
        QTest::newRow("empty item") << QByteArray("Speed_Rot=4, , 6") << three << true << true
                                    << three << threeStored << true;
        QTest::newRow("word item") << QByteArray("Speed_Rot=4, x, 6") << three << true << true
                                   << three << threeStored << true;
        QTest::newRow("nan item") << QByteArray("Speed_Rot=4, nan, 6") << three << true << true
                                  << three << threeStored << true;
        QTest::newRow("inf item") << QByteArray("Speed_Rot=4, inf, 6") << three << true << true
                                  << three << threeStored << true;
        QTest::newRow("missing") << QByteArray() << three << true << true << three << threeStored
                                 << true;
        // A single value reads as text. With a one-item default, the row expects it to be taken as
        // the list {"7"}.
        QTest::newRow("single text is a one-item list")
            << QByteArray("Speed_Rot=7") << QStringList{"0"} << true << true << QStringList{"7"}
            << "7" << false;
        // With no number check, words and an empty item pass, and the file keeps "a||c".
        QTest::newRow("no number check, words accepted")
            << QByteArray("Speed_Rot=a, , c") << three << false << true << QStringList{"a", "", "c"}
            << "a||c" << false;
        // With no number check the length is still checked: two items against three give the
        // default.
        QTest::newRow("no number check, wrong length")
            << QByteArray("Speed_Rot=a, b") << three << false << true << three << threeStored
            << true;
        // Without write-back the row expects the short list back unchanged, with no warning and
        // the file untouched.
        QTest::newRow("no write-back") << QByteArray("Speed_Rot=4, 5") << three << true << false
                                       << QStringList{"4", "5"} << "4|5" << false;
    }

    void numberList()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, defaultList);
        QFETCH(bool, checkNumbers);
        QFETCH(bool, writeBack);
        QFETCH(QStringList, expected);
        QFETCH(QString, stored);
        QFETCH(bool, logged);

        const QString path = writeIni(line);
        QStringList result;
        LogCapture capture;
        readFromFile(path, [&](SettingsMap &settings) {
            result = readSettingNumberList(settings, kKey, defaultList, checkNumbers, writeBack);
        });
        QCOMPARE(result, expected);
        QCOMPARE(capture.warnings(), logged ? QStringList{invalidMessage()} : QStringList());
        QCOMPARE(storedText(path), stored);
    }

    void missingFileIsCreatedWithTheDefaults()
    {
        // The file does not exist, so the readers start from an empty map. The folder is made so
        // that the write-back can create the file.
        const QString path = m_dir.filePath(QStringLiteral("sub/new.ini"));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("sub"))));
        double ta = -1;
        int stallCurrent = -1;
        LogCapture capture;
        readFromFile(path, [&](SettingsMap &settings) {
            ta = readSettingDouble(settings, QStringLiteral("TA"), 2.0, 0.0, 100.0, true);
            stallCurrent =
                readSettingInt(settings, QStringLiteral("StallCurrent"), 0, 0, 100, true);
        });
        QCOMPARE(ta, 2.0);
        QCOMPARE(stallCurrent, 0);
        // One warning for each missing key.
        QCOMPARE(capture.warnings().size(), 2);
        const QVariantMap check = storedIni(path, false);
        // Compared as a double, since the text form of 2.0 is not checked here; StallCurrent is
        // compared as its text "0".
        QCOMPARE(check.value(QStringLiteral("Configuration/TA")).toDouble(), 2.0);
        QCOMPARE(check.value(QStringLiteral("Configuration/StallCurrent")).toString(),
                 QStringLiteral("0"));
    }

    void ranges_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<bool>("expected");
        QTest::newRow("lower bound") << 0.0 << 0.0 << 1.0 << true;
        QTest::newRow("upper bound") << 1.0 << 0.0 << 1.0 << true;
        QTest::newRow("inside") << 0.5 << 0.0 << 1.0 << true;
        // A value a tiny amount below the minimum is outside; both bounds are inclusive.
        QTest::newRow("just below") << -1e-12 << 0.0 << 1.0 << false;
        QTest::newRow("above") << 1.5 << 0.0 << 1.0 << false;
        // NaN and infinity are out even with bounds as wide as ±1e9.
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << -1e9 << 1e9 << false;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << -1e9 << 1e9
                                  << false;
    }

    void ranges()
    {
        QFETCH(double, value);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(bool, expected);
        QCOMPARE(isInRange(value, minimum, maximum), expected);
        // The int check runs only where int(value) is exact. For example, 0.5 and 1.5 are skipped,
        // and so is -1e-12, whose floor is -1.
        if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e9)
            QCOMPARE(isInRangeInt(int(value), int(minimum), int(maximum)), expected);
    }

    void intRangeBounds()
    {
        QVERIFY(isInRangeInt(-2, -2, 2));
        QVERIFY(isInRangeInt(2, -2, 2));
        QVERIFY(!isInRangeInt(3, -2, 2));
        // The lowest int is far below -2, so no wrap makes it count as inside.
        QVERIFY(!isInRangeInt(std::numeric_limits<int>::min(), -2, 2));
    }
};

HEX_TEST_MAIN_CORE(TestSettingsReader)
#include "tst_settingsreader.moc"
