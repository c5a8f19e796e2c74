// The settings format of the program's own files against Qt's INI format:
// what Qt writes reads back the same through ours, ours writes the text Qt
// writes, and a variant form stays text.
#include "core/filebounds.h"
#include "core/iniwriter.h"
#include "core/settingsmap.h"
#include "core/textiniformat.h"
#include "hexfiles.h"
#include "hextest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QRandomGenerator>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>

namespace {

// Qt's settings keep a parsed file per path and reuse it while the file is
// unchanged, whichever format asks: each reader gets a copy of its own.
QString copyOf(const QString &path)
{
    static int n = 0;
    const QString copy = path + QStringLiteral(".qt%1").arg(++n);
    QFile::copy(path, copy);
    return copy;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Keys and values with every kind of quoting and escaping Qt's INI text uses.
QList<QPair<QString, QVariant>> sampleValues()
{
    return {
        {"plain", "text"},
        {"empty", ""},
        {"spaces", "  lead and trail  "},
        {"commas", "a, b, c"},
        {"list", QStringList{"1", "-2.5", "3e-05"}},
        {"list with commas", QStringList{"a, b", " c ", ""}},
        {"empty list", QStringList()},
        {"quotes", "say \"hi\" 'there'"},
        {"comment signs", "semi;colon #hash"},
        {"controls", "tab\tnew\nline\r\x01"},
        {"latin1", QString::fromUtf8("µm °")},
        {"beyond latin1", QString::fromUtf8("€ \u4e2d")},
        {"at sign", "@at start"},
        {"double at", "@@twice"},
        {"bytes", QByteArray("\x00\x01\xff geometry", 13)},
        {"size", QSize(-1, -1)},
        {"point", QPoint(3, -4)},
        {"rect", QRect(1, 2, 30, 40)},
        {"bool", true},
        {"double", 1.25},
        {"int", -5},
        {"Group/key=odd", "x"},
        {"General/inside", "g"},
        {"3D/3D_View", QStringList{"11", "11", "11", "0", "0", "1.25"}},
        {"Configuration/Model", "VEKO"},
    };
}

// Same keys, and values of the same type and content (QVariant's own
// comparison converts, so a text would equal a number).
bool sameMap(const QVariantMap &ours, const QVariantMap &qt, QString &why)
{
    if (ours.keys() != qt.keys()) {
        why = QStringLiteral("keys: ours ") + ours.keys().join(QLatin1Char('|')) +
              QStringLiteral(" / Qt ") + qt.keys().join(QLatin1Char('|'));
        return false;
    }
    for (auto it = qt.constBegin(); it != qt.constEnd(); ++it) {
        const QVariant mine = ours.value(it.key());
        if (mine.userType() != it.value().userType() || mine != it.value() ||
            mine.isNull() != it.value().isNull()) {
            QDebug(&why) << it.key() << "ours" << mine << "Qt" << it.value();
            return false;
        }
    }
    return true;
}

// A settings object's keys as Qt gives them: value() takes a key in its
// normal form, so a key read as "/k" or "a//b" has no value there.
QVariantMap mapOf(QSettings &settings)
{
    QVariantMap map;
    for (const QString &key : settings.allKeys())
        map.insert(key, settings.value(key));
    return map;
}

QString fromUcs4(char32_t code)
{
    return QString::fromUcs4(&code, 1);
}

const QChar kFeff(0xFEFF);
// A character no reader takes for a mark, of the same size in UTF-8.
const QChar kStandIn(0xFEFE);

// The value with each `from` in its texts, in lists too, made `to`.
QVariant swapped(const QVariant &value, QChar from, QChar to)
{
    switch (value.userType()) {
    case QMetaType::QString:
        return value.toString().replace(from, to);
    case QMetaType::QStringList: {
        QStringList texts = value.toStringList();
        return texts.replaceInStrings(QString(from), QString(to));
    }
    case QMetaType::QVariantList: {
        QVariantList items;
        for (const QVariant &item : value.toList())
            items << swapped(item, from, to);
        return items;
    }
    default:
        return value;
    }
}

QVariantMap swapped(const QVariantMap &map, QChar from, QChar to)
{
    QVariantMap result;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        result.insert(QString(it.key()).replace(from, to), swapped(it.value(), from, to));
    return result;
}

// Random maps of the keys and values the format must escape, quote or type,
// from a fixed seed so that a failure can be run again.
class MapMaker
{
public:
    explicit MapMaker(quint32 seed) : m_rng(seed) {}

    QVariantMap next()
    {
        QVariantMap map;
        const int keys = 1 + int(m_rng.bounded(6));
        for (int i = 0; i < keys; ++i)
            map.insert(key(), value());
        return map;
    }

private:
    QRandomGenerator m_rng;

    int below(int n) { return int(m_rng.bounded(n)); }
    template <typename T>
    T pick(const QList<T> &from)
    {
        return from.at(below(from.size()));
    }

    QString key()
    {
        static const QStringList sections = {QString(),
                                             QString(),
                                             QString(),
                                             QStringLiteral("Sec"),
                                             QStringLiteral("general"),
                                             QStringLiteral("General"),
                                             QStringLiteral("GENERAL"),
                                             QStringLiteral("%general"),
                                             QStringLiteral("3D"),
                                             QStringLiteral("a b"),
                                             QString::fromUtf8("\xc3\x89"
                                                               "cran")};
        static const QStringList pieces = {QStringLiteral("a"),
                                           QStringLiteral("Key"),
                                           QStringLiteral("z9"),
                                           QStringLiteral("_-."),
                                           QStringLiteral(" "),
                                           QStringLiteral("="),
                                           QStringLiteral(";"),
                                           QStringLiteral("#"),
                                           QStringLiteral("\\"),
                                           QStringLiteral("%"),
                                           QStringLiteral("%41"),
                                           QStringLiteral("\""),
                                           QStringLiteral(","),
                                           QStringLiteral("@"),
                                           QStringLiteral("["),
                                           QStringLiteral("]"),
                                           QString::fromUtf8("\xc3\xa9"),
                                           QString::fromUtf8("\xc3\xbf"),
                                           QString::fromUtf8("\xe2\x82\xac"),
                                           fromUcs4(0x4e2d),
                                           fromUcs4(0x1f600)};
        QString name;
        if (below(25) != 0) {
            const int n = 1 + below(3);
            for (int i = 0; i < n; ++i)
                name += pick(pieces);
        }
        // A key with two '/': a group within the section.
        if (below(10) == 0)
            name += QLatin1Char('/') + pick(pieces) + pick(pieces);
        const QString section = pick(sections);
        return section.isEmpty() ? name : section + QLatin1Char('/') + name;
    }

    QString text()
    {
        // U+FEFF made as a character: fromUtf8 drops a leading one.
        static const QStringList pieces = {QStringLiteral("x"),
                                           QStringLiteral("Y"),
                                           QStringLiteral("0"),
                                           QStringLiteral("7"),
                                           QStringLiteral("a"),
                                           QStringLiteral("F"),
                                           QStringLiteral(" "),
                                           QStringLiteral("  "),
                                           QStringLiteral("\""),
                                           QStringLiteral("'"),
                                           QStringLiteral(","),
                                           QStringLiteral(", "),
                                           QStringLiteral(";"),
                                           QStringLiteral("="),
                                           QStringLiteral("\\"),
                                           QStringLiteral("\n"),
                                           QStringLiteral("\r"),
                                           QStringLiteral("\r\n"),
                                           QStringLiteral("\t"),
                                           QStringLiteral("\x01"),
                                           QStringLiteral("\x1f"),
                                           QStringLiteral("\x7f"),
                                           QString(QChar(0)),
                                           QString(QChar(0)) + "7",
                                           QString(QChar(0)) + "a",
                                           QString::fromUtf8("\xc2\xb5"),
                                           QString::fromUtf8("\xc3\xa9") + "1",
                                           QString::fromUtf8("\xc3\xbf") + "9",
                                           QString::fromUtf8("\xe2\x82\xac"),
                                           fromUcs4(0x4e2d) + "b",
                                           fromUcs4(0x1f600),
                                           QStringLiteral("#"),
                                           QStringLiteral("["),
                                           QStringLiteral("]"),
                                           QStringLiteral("%"),
                                           QStringLiteral("("),
                                           QStringLiteral(")"),
                                           QStringLiteral("@"),
                                           QString(kFeff)};
        static const QStringList starts = {QString(),
                                           QString(),
                                           QString(),
                                           QStringLiteral("@"),
                                           QStringLiteral("@@"),
                                           QStringLiteral(" "),
                                           QStringLiteral("@ByteArray(")};
        QString result = pick(starts);
        const int n = below(7);
        for (int i = 0; i < n; ++i)
            result += pick(pieces);
        if (below(8) == 0)
            result += QLatin1Char(' ');
        return result;
    }

    QByteArray bytes()
    {
        QByteArray result;
        const int n = below(8);
        for (int i = 0; i < n; ++i)
            result += char(below(4) == 0 ? below(256) : pick(QList<int>{0, ')', ' ', 'a', '7'}));
        return result;
    }

    QStringList texts(int n)
    {
        QStringList result;
        for (int i = 0; i < n; ++i)
            result << text();
        return result;
    }

    QVariant plain()
    {
        switch (below(9)) {
        case 0:
            return int(m_rng.bounded(2000)) - 1000;
        case 1:
            return m_rng.generateDouble() * 1000.0 - 500.0;
        case 2:
            return below(2) == 0;
        case 3:
            return bytes();
        case 4:
            return QSize(below(3000) - 1, below(3000) - 1);
        case 5:
            return QPoint(below(200) - 100, below(200) - 100);
        case 6:
            return QRect(below(200) - 100, below(200) - 100, below(3000), below(3000));
        case 7:
            return QVariant();
        default:
            return text();
        }
    }

    QVariant value()
    {
        const int kind = below(20);
        if (kind < 10)
            return text();
        if (kind < 14)
            return texts(pick(QList<int>{0, 1, 1, 2, 3, 5}));
        if (kind < 16) {
            QVariantList items;
            const int n = pick(QList<int>{0, 2, 3});
            for (int i = 0; i < n; ++i)
                items << plain();
            return items;
        }
        return plain();
    }
};

} // namespace

class TestTextIniFormat : public QObject
{
    Q_OBJECT

private:
    // Qt syncs every settings file it writes to the disk, which would take
    // most of this test's time: in memory where the system offers a place.
    QTemporaryDir m_dir{QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                            ? QStringLiteral("/dev/shm/tst_textiniformat-XXXXXX")
                            : QDir::tempPath() + QStringLiteral("/tst_textiniformat-XXXXXX")};
    int m_count = 0;
    QString freshPath() { return m_dir.filePath(QStringLiteral("f%1.ini").arg(++m_count)); }

    // What Qt writes for map, and the map it holds once given it (Qt drops
    // an empty key and tidies the slashes of the others). A path of its own
    // each time: Qt keeps a parsed copy per path.
    QByteArray qtText(const QVariantMap &map, bool utf8, QVariantMap &held)
    {
        const QString path = freshPath();
        {
            QSettings qt(path, QSettings::IniFormat);
            if (utf8)
                qt.setIniCodec("UTF-8");
            for (auto it = map.constBegin(); it != map.constEnd(); ++it)
                if (!it.key().isEmpty())
                    qt.setValue(it.key(), it.value());
            held = mapOf(qt);
        }
        // Qt writes no file for an empty map.
        const QByteArray text = QFile::exists(path) ? readAll(path) : QByteArray();
        QFile::remove(path);
        return text;
    }

    // The map Qt reads from text.
    QVariantMap qtMap(const QByteArray &text, bool utf8)
    {
        const QString path = freshPath();
        if (!putFile(path, text))
            return {{QStringLiteral("<unwritable>"), path}};
        QVariantMap map;
        {
            QSettings qt(path, QSettings::IniFormat);
            if (utf8)
                qt.setIniCodec("UTF-8");
            map = mapOf(qt);
        }
        QFile::remove(path);
        return map;
    }

    // The map Qt reads from its own text of held. In UTF-8, Qt drops a
    // U+FEFF at the start of each piece of a value (the value's start, after
    // an escape, a quote or a comma), where ours keeps it: there, what Qt
    // reads of the map with another character in its place, put back.
    QVariantMap qtReadBack(const QVariantMap &held, const QByteArray &qtBytes, bool utf8)
    {
        const QVariantMap standIn = swapped(held, kFeff, kStandIn);
        if (!utf8 || standIn == held)
            return qtMap(qtBytes, utf8);
        QVariantMap unused;
        return swapped(qtMap(qtText(standIn, utf8, unused), utf8), kStandIn, kFeff);
    }

    // The text our writer makes for map; "<refused>" when it refuses it.
    static QByteArray ourText(const QVariantMap &map, bool utf8)
    {
        QByteArray text;
        return writeIniText(map, utf8, text) ? text : QByteArrayLiteral("<refused>");
    }

private slots:
    void initTestCase() { QVERIFY2(m_dir.isValid(), qPrintable(m_dir.errorString())); }

    void readsWhatQtWrites_data()
    {
        QTest::addColumn<bool>("utf8");
        QTest::newRow("latin1 with escapes") << false;
        QTest::newRow("utf8") << true;
    }

    void readsWhatQtWrites()
    {
        QFETCH(bool, utf8);
        const QString path = freshPath();
        {
            QSettings qt(path, QSettings::IniFormat);
            if (utf8)
                qt.setIniCodec("UTF-8");
            for (const auto &entry : sampleValues())
                qt.setValue(entry.first, entry.second);
        }
        QSettings qt(copyOf(path), QSettings::IniFormat);
        if (utf8)
            qt.setIniCodec("UTF-8");
        const QVariantMap ours = textIniMapOf(fileBytes(path), utf8);
        QCOMPARE(ours.keys(), mapOf(qt).keys());
        for (const QString &key : qt.allKeys())
            QVERIFY2(ours.value(key) == qt.value(key),
                     qPrintable(key + ": " + ours.value(key).toString() + " / " +
                                qt.value(key).toString()));
    }

    void writesWhatQtWrites_data() { readsWhatQtWrites_data(); }

    void writesWhatQtWrites()
    {
        QFETCH(bool, utf8);
        const QString qtPath = freshPath();
        const QString ourPath = freshPath();
        {
            QSettings qt(qtPath, QSettings::IniFormat);
            if (utf8)
                qt.setIniCodec("UTF-8");
            SettingsMap ours;
            for (const auto &entry : sampleValues()) {
                qt.setValue(entry.first, entry.second);
                ours.setValue(entry.first, entry.second);
            }
            QVERIFY(writeSettingsFile(ourPath, ours.toMap(), utf8, K_PROJECT_MAX_BYTES) ==
                    E_WRITE_RESULT::Done);
        }
        QCOMPARE(fileBytes(ourPath), fileBytes(qtPath));
    }

    // Random maps: our text is Qt's byte for byte, and our reader reads from
    // it the map Qt reads. Where Qt does not give back what it was given (a
    // one-item list comes back as the item, a number as text, a character
    // beyond 16 bits is dropped from UTF-8), it is what Qt gives back that
    // counts; but a U+FEFF stays where Qt would drop it (qtReadBack).
    void randomMapsAsQt_data() { readsWhatQtWrites_data(); }

    void randomMapsAsQt()
    {
        QFETCH(bool, utf8);
        MapMaker maker(utf8 ? 38001 : 38002);
        for (int round = 0; round < 2000; ++round) {
            const QVariantMap map = maker.next();
            QVariantMap held;
            const QByteArray qtBytes = qtText(map, utf8, held);
            const QByteArray ours = ourText(held, utf8);
            QVERIFY2(ours == qtBytes,
                     qPrintable(QStringLiteral("map %1 written:\nours %2\nQt   %3")
                                    .arg(round)
                                    .arg(QString::fromLatin1(ours.toHex(' ')))
                                    .arg(QString::fromLatin1(qtBytes.toHex(' ')))));
            // Our own round trip, our reader over our writer's text, gives
            // what Qt's gives.
            const QVariantMap read = textIniMapOf(ours, utf8);
            QString why;
            QVERIFY2(sameMap(read, qtReadBack(held, qtBytes, utf8), why),
                     qPrintable(QStringLiteral("map %1 read: ").arg(round) + why));
            // Written again, a text changes only where the reading tidied it
            // (a section "general" comes back as "General", a list of texts
            // holding "@x" as a list of variants), and then no more.
            const QByteArray again = ourText(read, utf8);
            QCOMPARE(ourText(textIniMapOf(again, utf8), utf8), again);
        }
    }

    // Hand-written texts Qt reads: our reader reads the same map, but for
    // the stated differences, where the row gives what each reader reads.
    void handWrittenAsQt_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QVariantMap>("qtReads");
        QTest::addColumn<QVariantMap>("oursReads");
        const QList<QPair<const char *, QByteArray>> texts = {
            {"continuations",
             QByteArray("k=first\\\nsecond\nl=a, \\\n b\nm=\"one\\\ntwo\"\nn=end\\")},
            {"continuation crlf", QByteArray("[S]\r\nk=a\\\r\nb\r\nl=c\\\n\rd\r\n")},
            {"comments", QByteArray("; top\n[S]\n;inside\n  ; indented\nk=v ; after\n"
                                    "q=\"a;b\" ;c\nr=x;y\n# hash=1\n")},
            {"quotes in keys", QByteArray("\"a=b\"=1\n\"x\"y=2\nz\"=\"=3\n\"open=4\nw=5\n")},
            {"quoted values", QByteArray("a=\"  lead\"  \nb=  \"x\" tail  \nc=\"a\"\"b\"\n"
                                         "d=\" , \", x ,\ne=\"\"\nf=\"unterminated, x\n")},
            {"spaces and tabs", QByteArray("  k \t= \t v \t \nl=\\t\t\nm = a ,\tb\t, c \n"
                                           "n=a \\q  \n")},
            {"backslash ending the text", QByteArray("k=a \\")},
            {"form feed and vertical tab", QByteArray("\fa=1\n\vb=2\nc\f=\f3\f\n[\fS\v]\nd=4\n")},
            {"escapes", QByteArray("a=\\x41\\102\\t\\q\\?\\'\nb=\\x\\x4142z\\0\\0009\n"
                                   "c=\\a\\b\\f\\v\\r\\n\\\\\nd=\\xd83d\\xde00\n")},
            {"at forms", QByteArray("a=@Size(1 2)\nb=@Point(1 -2)\nc=@Rect(1 2 3 4)\n"
                                    "d=@ByteArray(ab\\0)\ne=@String(a\\0b)\nf=@Invalid()\n"
                                    "g=@@x\nh=@Size(a b)\ni=@Size(1  2)\nj=@Size(1 2\n"
                                    "k=@other\nl=@@Size(1 2)\nm=@ByteArray()\nn=@Size( 1 2)\n"
                                    "o=@Size(+1 0x2)\np=@Rect(1 2 3  4)\nq=@Invalid(x)\n"
                                    "r=@String(\ns=@Point(1 2)x\nt=@Size(1\\t2)\nu=@Point(1)2)\n"
                                    "v=@Point( )\nw=@Point(1 )\nx=@Point(a)b c)\ny=@Point()\n"
                                    "z=@Rect(1)2 3)4)\n")},
            {"at forms in lists", QByteArray("a=1, @Size(1 2)\nb=@@x, y\nc=@Invalid(), @@\n"
                                             "d=x, @ByteArray(b)\n")},
            {"percent keys", QByteArray("a%20b=1\nc%U00e9=2\nd%=3\ne%U12=4\nf%zz=5\n"
                                        "g%41%42=6\nh%U20ACx=7\n")},
            {"sections", QByteArray("top=0\n[General]\na=1\n[%General]\nb=2\n[ general ]\nc=3\n"
                                    "[%GENERAL]\nd=4\n[a%20b]\ne=5\n[x\\y]\nf=6\n"
                                    "[S] junk\ng=7\n[Open\nh=8\n")},
            {"nul in a section", QByteArrayLiteral("[General\0x]\na=1\n[%general\0]\nb=2\n")},
            {"section repeated", QByteArray("[A]\nk=1\nj=1\n[B]\nj=2\n[A]\nk=3\nm=4\n")},
            {"key through two sections, in the order of their names",
             QByteArray("[a]\nb\\c=1\n[a\\b]\nc=2\n")},
            {"key repeated", QByteArray("[A]\nk=1\nk=2\n")},
            {"key with groups", QByteArray("[S]\na\\b\\c=1\n")},
            {"crlf", QByteArray("[A]\r\nk=v\r\n\r\nl=1, 2\r\n")},
            {"cr only", QByteArray("[A]\rk=v\rl=w\r")},
            {"no equals", QByteArray("[S]\njunk line\nk=v\nq\\=x\n")},
            {"bom and section", QByteArray("\xef\xbb\xbf[Sec]\r\nNote=\xc2\xb5m\r\nk=\\xb5\r\n")},
            {"bom and general", QByteArray("\xef\xbb\xbf[General]\nNote=\xc2\xb5m\n")},
            {"bom not first", QByteArray("[S]\nk=1\n\xef\xbb\xbf[T]\nNote=\xc2\xb5m\n")},
            {"escaped U+FEFF", QByteArray("a=\\xfeff@\nb=x\\t\\xfeff\nc=1,\\xfeff\n")},
            {"raw non-ascii",
             QByteArray("[\xc3\x89]\n\xc2\xb5=\xc2\xb5m, \xe2\x82\xac\nbad=\xc3\n")},
            {"nothing", QByteArray()},
            {"only comments", QByteArray(";a\n;b")},
        };
        for (const auto &entry : texts) {
            QTest::newRow(qPrintable(QStringLiteral("%1, latin1").arg(entry.first)))
                << entry.second << false << QVariantMap() << QVariantMap();
            QTest::newRow(qPrintable(QStringLiteral("%1, utf8").arg(entry.first)))
                << entry.second << true << QVariantMap() << QVariantMap();
        }

        // Stated differences. A key reached through two sections: Qt takes
        // the section whose name sorts last, ours the later line.
        const QByteArray twoSections("[a\\b]\nc=2\n[a]\nb\\c=1\n");
        for (const bool utf8 : {false, true})
            QTest::newRow(utf8 ? "key through two sections, later line last, utf8"
                               : "key through two sections, later line last, latin1")
                << twoSections << utf8 << QVariantMap{{"a/b/c", "2"}}
                << QVariantMap{{"a/b/c", "1"}};
        // A U+FEFF in a UTF-8 value, as both writers write it: Qt drops one
        // at the start of each piece (the value's start, after an escape, a
        // quote or a comma), so a note holding one changes at every save;
        // ours keeps every one but the text's first character. As Latin-1
        // the bytes are three characters to both.
        const QByteArray feff("\xef\xbb\xbf");
        const QByteArray feffValues = "a=x\\t" + feff + "@\nb=" + feff + "lead\nc=\"" + feff +
                                      "q\"\nd=1," + feff + "2\ne=m" + feff + "id\nf=" + feff +
                                      feff + "\n";
        const QString f(kFeff);
        QTest::newRow("U+FEFF in values, utf8")
            << feffValues << true
            << QVariantMap{{"a", "x\t@"},
                           {"b", "lead"},
                           {"c", "q"},
                           {"d", QStringList{"1", "2"}},
                           {"e", QString("m" + f + "id")},
                           {"f", f}}
            << QVariantMap{{"a", QString("x\t" + f + "@")}, {"b", QString(f + "lead")},
                           {"c", QString(f + "q")},         {"d", QStringList{"1", f + "2"}},
                           {"e", QString("m" + f + "id")},  {"f", QString(f + f)}};
        QTest::newRow("U+FEFF in values, latin1")
            << feffValues << false << QVariantMap() << QVariantMap();
    }

    void handWrittenAsQt()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, utf8);
        QFETCH(QVariantMap, qtReads);
        QFETCH(QVariantMap, oursReads);
        QString why;
        if (oursReads.isEmpty()) {
            QVERIFY2(sameMap(textIniMapOf(text, utf8), qtMap(text, utf8), why), qPrintable(why));
        } else {
            // The difference holds with the Qt in use, and ours reads its map.
            QVERIFY2(sameMap(qtMap(text, utf8), qtReads, why), qPrintable("Qt: " + why));
            QVERIFY2(sameMap(textIniMapOf(text, utf8), oursReads, why), qPrintable("ours: " + why));
        }
    }

    // A file saved as UTF-8 with a byte-order mark is UTF-8 whatever the
    // flavour (as Qt reads it). Qt keeps the mark's bytes in the first key
    // when no section comes first; ours drops them, so the key stays.
    void byteOrderMarkMeansUtf8_data() { readsWhatQtWrites_data(); }

    void byteOrderMarkMeansUtf8()
    {
        QFETCH(bool, utf8);
        const QByteArray text("\xef\xbb\xbfNote=\xc2\xb5m\nModel=\xc2\xb5\n");
        const QString micro = QString::fromUtf8("\xc2\xb5");
        const QVariantMap qt = qtMap(text, utf8);
        QCOMPARE(qt.value(QString::fromLatin1("\xef\xbb\xbfNote")).toString(), micro + "m");
        QCOMPARE(qt.value(QStringLiteral("Model")).toString(), micro);
        const QVariantMap ours = textIniMapOf(text, utf8);
        QCOMPARE(ours, (QVariantMap{{"Note", QString(micro + "m")}, {"Model", micro}}));
    }

    // Hand-written lines: quoting, comments, continuation, sections.
    void handWrittenText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("comments and blanks")
            << QByteArray("; comment\n\n[Sec]\n  a = 1 ; trailing\n# not a key\nb=\"x; y\"\n");
        QTest::newRow("crlf and bom") << QByteArray("\xef\xbb\xbf[A]\r\nk=v\r\nl=1, 2\r\n");
        QTest::newRow("escapes") << QByteArray("k=\\x41\\102\\t\\q\\\nnext\nm=\"\\\"\"\n");
        QTest::newRow("percent keys") << QByteArray("[%General]\na%20b=1\n[General]\nc%U00e9=2\n");
        QTest::newRow("unterminated section") << QByteArray("[Open\nk=v\n[Ok]\nj=w\n");
        QTest::newRow("no equals") << QByteArray("[S]\njunk line\nk=v\n=empty key\n");
    }

    void handWrittenText()
    {
        QFETCH(QByteArray, text);
        const QString path = freshPath();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        QSettings qt(copyOf(path), QSettings::IniFormat);
        const QVariantMap ours = textIniMapOf(text, false);
        QCOMPARE(ours.keys(), mapOf(qt).keys());
        // A key Qt lists but cannot look up (an empty key in a section: "S/")
        // counts by its name alone.
        for (const QString &key : qt.allKeys())
            QVERIFY2(!qt.contains(key) || ours.value(key) == qt.value(key),
                     qPrintable(key + ": " + ours.value(key).toString() + " / " +
                                qt.value(key).toString()));
    }

    // Texts of megabytes made to make a reader go back over what it has
    // read (sections never closed, a quote never closed, forms and escapes
    // without end) are read in one pass, to the map the rules give. A reader
    // that scanned the rest of the text again at each line would not end.
    // Each key holds its section's name, so a long section over many short
    // keys would hold the name once per key, memory and time growing with
    // the square of the text: such a text reads as damaged, no key and the
    // reason said, while long names over a few keys and short ones over
    // many still read.
    void hostileTextsReadInOnePass_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QVariantMap>("expected");
        QTest::addColumn<bool>("damaged");
        const int n = 1024 * 1024;
        // "k0=v" lines after head, sections of sectionName every 50 keys
        // (none when empty), as many as keep the text within bytes.
        const auto shortKeys = [](QByteArray text, const QByteArray &sectionName, int bytes,
                                  QVariantMap *keys) {
            const QString prefix = sectionName.isEmpty() ? QString() : sectionName + "%1/";
            for (int i = 0;; ++i) {
                QByteArray line = "k" + QByteArray::number(i) + "=v\n";
                if (!sectionName.isEmpty() && i % 50 == 0)
                    line.prepend("[" + sectionName + QByteArray::number(i / 50) + "]\n");
                if (text.size() + line.size() > bytes)
                    return text;
                text += line;
                if (keys != nullptr)
                    keys->insert(prefix.arg(i / 50) + "k" + QString::number(i), "v");
            }
        };
        const QByteArray longName(n / 2, 'a');
        QTest::newRow("long section over short keys")
            << shortKeys("[" + longName + "]\n", QByteArray(), int(K_SETTINGS_MAX_BYTES), nullptr)
            << QVariantMap() << true;
        QTest::newRow("section of 4 KiB over short keys")
            << shortKeys("[" + QByteArray(4096, 'a') + "]\n", QByteArray(), n, nullptr)
            << QVariantMap() << true;
        QTest::newRow("long section over a few keys")
            << "[" + longName + "]\nk=1\nl=2\nm=3\n"
            << QVariantMap{{QString(longName + "/k"), "1"},
                           {QString(longName + "/l"), "2"},
                           {QString(longName + "/m"), "3"}}
            << false;
        QVariantMap keys;
        const QByteArray many = shortKeys(QByteArray(), "S", n, &keys);
        QTest::newRow("short sections over short keys") << many << keys << false;
        QTest::newRow("sections never closed") << QByteArray("[\n").repeated(n) + "[S]\nk=v\n"
                                               << QVariantMap{{"S/k", "v"}} << false;
        QTest::newRow("quote never closed")
            << "k=\"" + QByteArray("a\n").repeated(n)
            << QVariantMap{{"k", QString(QStringLiteral("a\n").repeated(n))}} << false;
        QTest::newRow("numbers without end")
            << "a=@Point(" + QByteArray("1)").repeated(n) + "\nb=@Size(" +
                   QByteArray(" ").repeated(n) + ")"
            << QVariantMap{{"a", QString(QStringLiteral("@Point(") + QString("1)").repeated(n))},
                           {"b",
                            QString(QStringLiteral("@Size(") + QString(" ").repeated(n) + ")")}}
            << false;
        QTest::newRow("escapes without end")
            << "k=\\x" + QByteArray("f").repeated(n) + "\\" + QByteArray("7").repeated(n) +
                   QByteArray("\\\n").repeated(n) + "\n" + QByteArray("%U").repeated(n) + "=1\n"
            << QVariantMap{{"k", QString(QChar(0xFFFF)) + QChar(0xFFFF)},
                           {QString("%U").repeated(n), "1"}}
            << false;
        QTest::newRow("comments") << QByteArray(";\n").repeated(n) + QByteArray("; c").repeated(n)
                                  << QVariantMap() << false;

        // At the bound's edge: one section over one key more than the bound
        // grows by per byte of text, so that each character more in the
        // section's name adds exactly one to the keys' characters past the
        // bound. The name is as long as makes them hold the most the bound
        // allows, and one character longer.
        const qint64 perByte = iniKeyCharsBound(1) - iniKeyCharsBound(0);
        const auto edgeText = [perByte](int nameLength, QVariantMap &edgeKeys) {
            const QByteArray name(nameLength, 's');
            QByteArray text = "[" + name + "]\n";
            edgeKeys.clear();
            for (qint64 i = 0; i <= perByte; ++i) {
                text += "k" + QByteArray::number(i) + "=v\n";
                edgeKeys.insert(QString(name + "/k" + QByteArray::number(i)), "v");
            }
            return text;
        };
        const auto pastBound = [](const QByteArray &text, const QVariantMap &edgeKeys) {
            qint64 chars = 0;
            for (const QString &key : edgeKeys.keys())
                chars += key.size();
            return chars - iniKeyCharsBound(text.size());
        };
        QVariantMap edgeKeys;
        QByteArray edge = edgeText(1, edgeKeys);
        const int atBound = int(1 - pastBound(edge, edgeKeys));
        edge = edgeText(atBound, edgeKeys);
        QCOMPARE(pastBound(edge, edgeKeys), qint64(0));
        QTest::newRow("keys at the bound") << edge << edgeKeys << false;
        edge = edgeText(atBound + 1, edgeKeys);
        QCOMPARE(pastBound(edge, edgeKeys), qint64(1));
        QTest::newRow("keys one character past the bound") << edge << QVariantMap() << true;
    }

    void hostileTextsReadInOnePass()
    {
        QFETCH(QByteArray, text);
        QFETCH(QVariantMap, expected);
        QFETCH(bool, damaged);
        QString why;
        for (const bool utf8 : {false, true}) {
            QString problem;
            QVERIFY2(sameMap(textIniMapOf(text, utf8, &problem), expected, why),
                     qPrintable(why.left(200)));
            QVERIFY2(problem.isEmpty() != damaged, qPrintable(problem));
        }
    }

    // Qt decodes these from a stream (a huge count is a huge allocation);
    // here they stay the text they are, in lists too, and write back as text.
    void variantFormsStayText()
    {
        const QString path = freshPath();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a=@Variant(\\0\\0\\0\\t\\x10\\0\\0\\0)\n"
                   "b=@DateTime(\\0\\0\\0\\x10)\n"
                   "c=1, @Variant(\\0\\0\\0\\t\\x10\\0\\0\\0), 3\n"
                   "d=@Size(1 2 3)\n");
        file.close();
        {
            QVariantMap ours = textIniMapOf(fileBytes(path), false);
            QCOMPARE(ours.value("a").type(), QVariant::String);
            QVERIFY(ours.value("a").toString().startsWith("@Variant("));
            QVERIFY(ours.value("b").toString().startsWith("@DateTime("));
            const QStringList list = ours.value("c").toStringList();
            QCOMPARE(list.size(), 3);
            QVERIFY(list.at(1).startsWith("@Variant("));
            QCOMPARE(ours.value("d").toString(), QStringLiteral("@Size(1 2 3)"));
            ours.insert("e", 1);
            QVERIFY(writeSettingsFile(path, ours, false, K_PROJECT_MAX_BYTES) ==
                    E_WRITE_RESULT::Done);
        }
        // Written back as plain text that Qt's own reader keeps as text.
        QSettings qt(copyOf(path), QSettings::IniFormat);
        QCOMPARE(qt.value("a").type(), QVariant::String);
        QVERIFY(qt.value("a").toString().startsWith("@Variant("));
        QCOMPARE(qt.value("e").toString(), QStringLiteral("1"));
    }
};

HEX_TEST_MAIN_CORE(TestTextIniFormat)
#include "tst_textiniformat.moc"
