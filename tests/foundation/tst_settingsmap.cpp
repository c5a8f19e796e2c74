// The settings map against QSettings: the same steps on the same keys give
// the same answers and leave the same keys, for the ways the settings
// readers use it (groups one after another or nested, keys of several
// levels, removal of a key, of a group prefix and of the current group).
#include "core/settingsmap.h"
#include "hextest.h"

#include <QSettings>
#include <QTemporaryDir>

namespace {

// "Key=Value": the part before the first '='.
QString keyOf(const QString &step)
{
    // For a step with no '=' this gives the whole text, and for "=v" it gives an empty key, which
    // the "an empty key is no key" row relies on.
    return step.section(QLatin1Char('='), 0, 0);
}
// Everything after the first '=', so "a=b=c" gives "b=c"; a step with no '=' gives an empty value.
QString valueOf(const QString &step)
{
    return step.section(QLatin1Char('='), 1);
}

// The "value " prefix keeps a stored text such as "invalid" or "true" apart from the other kinds
// of answer.
QString answerText(const QVariant &value)
{
    return value.isValid() ? QStringLiteral("value ") + value.toString()
                           : QStringLiteral("invalid");
}

QString answerText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// One step on either object. "begin G", "end", "set K=V", "remove K"
// ("remove" alone: the current group) change it; "value K", "contains K"
// and "group" answer.
template <typename Settings>
QString step(Settings &settings, const QString &what)
{
    // The verb is the text before the first space and rest is all after it. A bare "remove" or
    // "end" leaves rest empty, so "remove" passes an empty key and acts on the current group.
    const QString verb = what.section(QLatin1Char(' '), 0, 0);
    const QString rest = what.section(QLatin1Char(' '), 1);
    if (verb == QLatin1String("begin"))
        settings.beginGroup(rest);
    else if (verb == QLatin1String("end"))
        settings.endGroup();
    else if (verb == QLatin1String("set"))
        settings.setValue(keyOf(rest), valueOf(rest));
    else if (verb == QLatin1String("remove"))
        settings.remove(rest);
    else if (verb == QLatin1String("value"))
        return answerText(settings.value(rest, QStringLiteral("<default>")));
    else if (verb == QLatin1String("contains"))
        return answerText(settings.contains(rest));
    else if (verb == QLatin1String("group"))
        return settings.group();
    else
        qFatal("unknown step");
    // Steps that change the object answer an empty text on both sides, so the comparison still
    // names the step if the other side fails.
    return QString();
}

// "G" beside "G/x" is a key that is also a prefix, and "Z" beside "Zz" checks that removing the
// prefix Z leaves Zz.
const QStringList kFile{
    QStringLiteral("Version=1.1"),
    QStringLiteral("Note=a note"),
    QStringLiteral("Configuration/Model=demo"),
    QStringLiteral("Configuration/Speed_Rot=250"),
    QStringLiteral("Control/Sequence_Data=rows"),
    QStringLiteral("A/B/C=3"),
    QStringLiteral("G=1"),
    QStringLiteral("G/x=2"),
    QStringLiteral("Z/a=1"),
    QStringLiteral("Z/b/c=2"),
    QStringLiteral("Zz=3"),
};

} // namespace

// Each row replays one list of steps on a QSettings over an INI file and on a SettingsMap fed the
// same keys. Every answer and then the keys left must match.
class TestSettingsMap : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Numbers the INI files, so each case gets a path of its own and the reference starts empty.
    int m_cases = 0;

private slots:
    void sameAsQSettings_data()
    {
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QStringList>("steps");
        // Steps written in one line, "; " between them.
        const auto steps = [](const char *text) {
            return QString::fromLatin1(text).split(QStringLiteral("; "));
        };

        QTest::newRow("top-level keys")
            << kFile
            << steps("value Version; value Missing; contains Version; contains Missing; set "
                     "Version=1.2; value Version; group");
        QTest::newRow("one group")
            << kFile
            << steps("begin Configuration; group; value Speed_Rot; value Version; set "
                     "Speed_Rot=100; value Speed_Rot; set New=1; contains New; end; group; value "
                     "Configuration/New; value New");
        QTest::newRow("groups one after another")
            << kFile
            << steps("begin HMI; set Digit_rot=3; end; begin 3D; value Digit_rot; set "
                     "3D_Floor=false; end; begin Misc; value 3D_Floor; end; value HMI/Digit_rot; "
                     "value 3D/3D_Floor");
        QTest::newRow("nested groups")
            << kFile
            << steps("begin A; begin B; group; value C; set D=4; end; group; value B/D; value C; "
                     "end; group; value A/B/D");
        QTest::newRow("a group of two levels")
            << kFile << steps("begin A/B; group; value C; set E=5; end; group; value A/B/E");
        // The group answer after "begin /A//B/" shows how both sides tidy the slashes.
        QTest::newRow("group name with empty levels")
            << kFile << steps("begin /A//B/; group; value C; end; group");
        QTest::newRow("key of two levels in a group")
            << kFile << steps("begin A; value B/C; set B/E=5; contains B/E; end; value A/B/E");
        QTest::newRow("a group that is not there")
            << kFile
            << steps("begin New; value k; contains k; set k=v; end; contains New/k; contains New");
        QTest::newRow("a group name is no key")
            << kFile << steps("contains Configuration; value Configuration; contains A/B");
        QTest::newRow("end without a group") << kFile << steps("end; group; value Version");
        QTest::newRow("remove a key")
            << kFile << steps("remove Version; contains Version; value Version; value Note");
        QTest::newRow("remove a key in a group")
            << kFile
            << steps("begin Configuration; remove Speed_Rot; contains Speed_Rot; contains Model; "
                     "end; contains Configuration/Model");
        QTest::newRow("remove a group prefix")
            << kFile << steps("remove Z; contains Z/a; contains Z/b/c; contains Zz; value Zz");
        QTest::newRow("remove a key with keys under it")
            << kFile << steps("remove G; contains G; contains G/x");
        QTest::newRow("remove the current group")
            << kFile << steps("begin Z; remove; contains a; end; contains Z/a; contains Zz");
        QTest::newRow("remove in a nested group")
            << kFile << steps("begin A; remove B; contains B/C; end; contains A/B/C");
        QTest::newRow("remove at the top: every key")
            << kFile << steps("remove; contains Version; contains A/B/C");
        QTest::newRow("remove what is not there")
            << kFile << steps("remove Nothing; remove Configuration/Nothing");
        QTest::newRow("keys of a file with empty levels")
            << QStringList{"/lead=1", "trail/=2", "dou//ble=3", "S//x/=4", "plain=5"}
            << steps("value lead; value trail; value dou/ble; value S/x; begin S; value x; end");
        // The file's empty key goes into the map and into the reference alike, and "set =v" then
        // sets an empty key on both.
        QTest::newRow("an empty key is no key")
            << QStringList{"=from a file", "k=1"} << steps("set =v; contains k");
        // QVariantMap sorts "/k" before "k", so "k=second" is set last on the reference; the map
        // must give that same value.
        QTest::newRow("two file keys of one name: the later in the map's order")
            << QStringList{"/k=first", "k=second"} << steps("value k");
        QTest::newRow("no keys at all")
            << QStringList()
            << steps("value Version; set Version=1.1; begin HMI; set Language=en; end");
    }

    void sameAsQSettings()
    {
        QFETCH(QStringList, file);
        QFETCH(QStringList, steps);

        // What the file reader hands over, taken in by each side.
        QVariantMap keys;
        for (const QString &entry : file)
            keys.insert(keyOf(entry), valueOf(entry));
        // Each case opens a new file, and the check below makes sure it holds no keys before the
        // fixture goes in.
        QSettings reference(m_dir.filePath(QStringLiteral("case%1.ini").arg(++m_cases)),
                            QSettings::IniFormat);
        QVERIFY(reference.allKeys().isEmpty());
        // Keys go in the map's sorted order, so that when two file keys tidy to one name the later
        // one wins.
        for (auto it = keys.constBegin(); it != keys.constEnd(); ++it)
            reference.setValue(it.key(), it.value());
        SettingsMap map(keys);

        for (const QString &what : steps) {
            // The reference answers first. Prefixing each side with the step text makes a failure
            // name the step that differs.
            const QString expected = step(reference, what);
            QCOMPARE(QString(what + QStringLiteral(": ") + step(map, what)),
                     QString(what + QStringLiteral(": ") + expected));
        }

        // Back at the top level, allKeys lists every key and not only those of the group a row
        // left open.
        while (!reference.group().isEmpty())
            reference.endGroup();
        QVariantMap left;
        for (const QString &key : reference.allKeys())
            left.insert(key, reference.value(key));
        // The map's keys must match the reference's full key set: the same keys left behind, with
        // the same values.
        QCOMPARE(map.toMap(), left);
    }

    // The map hands back what was set, of the type it was set with, as a
    // settings object does before it writes its file.
    void valuesKeepTheirType()
    {
        SettingsMap map;
        map.beginGroup(QStringLiteral("Configuration"));
        map.setValue(QStringLiteral("List"), QStringList{QStringLiteral("1"), QStringLiteral("2")});
        map.setValue(QStringLiteral("Size"), QSize(-1, -1));
        map.setValue(QStringLiteral("Double"), 2.5);
        // A QVariant of a null QString is null yet still valid, and the last two checks need both
        // properties.
        map.setValue(QStringLiteral("Null"), QVariant(QString()));
        map.endGroup();
        const QVariantMap keys = map.toMap();
        // The types are compared because QVariant's own comparison would convert, so a string list
        // could equal a text.
        QCOMPARE(keys.value(QStringLiteral("Configuration/List")).type(), QVariant::StringList);
        QCOMPARE(keys.value(QStringLiteral("Configuration/Size")).toSize(), QSize(-1, -1));
        QCOMPARE(keys.value(QStringLiteral("Configuration/Double")).type(), QVariant::Double);
        QVERIFY(keys.value(QStringLiteral("Configuration/Null")).isNull());
        QVERIFY(keys.value(QStringLiteral("Configuration/Null")).isValid());
    }
};

HEX_TEST_MAIN_CORE(TestSettingsMap)
#include "tst_settingsmap.moc"
