// The demo model built from its parameter text at build time.
#include "core/cl_kinematicfile.h"
#include "hextest.h"
#include "vqmfixture.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QVector3D>

#include <cmath>

namespace {

// Checks the demo model file built from a tab-separated parameter text, comparing it with that
// text and with geometric expectations. initTestCase loads the built file into m_set through the
// formalism dictionary, readVqmFile and readAllValues. It also parses the source text into
// TextLine entries. Every later slot reads from those two members, so initTestCase must run first.
// fieldsAreWhatTheTextSays matches text lines to dictionary entries by name, geometry and
// zeroPoseInsideTheLimits index fields per leg as x, y and z thirds, and buildTool runs the build
// tool on two small inputs.
struct TextLine
{
    QString name;
    QStringList values;
};

// The model text read on its own terms: one field per line, name TAB values.
QList<TextLine> readModelText(const QString &path)
{
    QList<TextLine> out;
    const QString text = QString::fromUtf8(vqmfix::readBytes(path));
    // SkipEmptyParts drops blank lines, including the empty piece after a final newline. Each
    // remaining line yields at least one item, so takeFirst below always has a name to take.
    for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Strips the carriage return of a CRLF line end, so the last value of the line does not
        // carry it into comparisons.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        QStringList items = line.split(QLatin1Char('\t'));
        // The first tab-separated item is the field name and the rest, possibly none, are its
        // values; e.g. "dPayload_Max\t2.5" gives name dPayload_Max and values {"2.5"}.
        const QString name = items.takeFirst();
        out.append({name, items});
    }
    return out;
}

// Distance of the point (x, y) from the z axis; e.g. (0.09, 0.12) gives 0.15.
double radiusXY(double x, double y)
{
    return std::sqrt(x * x + y * y);
}

} // namespace

class TestVekoModel : public QObject
{
    Q_OBJECT

private:
    ST_PARAM_TABLE m_set;
    QList<TextLine> m_text;

    // Element i of field id, read back from its value text as a double; i must be below the
    // field's count for at() to be valid.
    double value(int id, int i = 0) const { return getParamValues(m_set, id).at(i).toDouble(); }

private slots:
    void initTestCase()
    {
        // HEX_BINARY_DIR comes from the environment; if it is unset the path starts with /data,
        // and the exists check reports the path it tried.
        const QString file = QString::fromLocal8Bit(qgetenv("HEX_BINARY_DIR")) +
                             QStringLiteral("/data/models/VEKO.vqm");
        QVERIFY2(QFile::exists(file), qPrintable(file));
        // readAllValues fills m_set from the file readVqmFile has just loaded, so parse, load and
        // read must stay in this order; readVqmFile returns the file's format version, 1 here.
        parseFormalism(m_set, getFormalismText(1));
        QCOMPARE(readVqmFile(file), 1);
        QVERIFY(readAllValues(m_set));
        // The source text is the reference for fieldsAreWhatTheTextSays; requiring more than 20
        // lines keeps an empty or cut text from passing every loop without checking anything.
        m_text = readModelText(hexSourcePath(QStringLiteral("data/models/VEKO.txt")));
        QVERIFY(m_text.size() > 20);
    }

    void header()
    {
        // No text line sets these fields: fieldsAreWhatTheTextSays requires text names to map to
        // ids above 6 and skips ids up to 6.
        QCOMPARE(getParamValues(m_set, E_PARAM_ID_sFileFormat), QStringList{"VQM"});
        QCOMPARE(getParamValues(m_set, E_PARAM_ID_iFileFormatVersion), QStringList{"1"});
        QCOMPARE(getParamValues(m_set, E_PARAM_ID_sDatabaseType), QStringList{"CRV_Hexa"});
        // The model list accepts data versions from the dictionary's default on.
        QVERIFY(getParamValues(m_set, E_PARAM_ID_iDatabaseVersion).at(0).toLongLong() >=
                getParamDef(m_set, E_PARAM_ID_iDatabaseVersion).defaultText.toLongLong());
    }

    void fieldsAreWhatTheTextSays()
    {
        QSet<int> named;
        for (const TextLine &line : qAsConst(m_text)) {
            // Linear search of the dictionary by name; id stays -1 when nothing matches, and the
            // next check then fails with the line's name.
            int id = -1;
            for (const int i : qAsConst(m_set.ids))
                if (getParamDef(m_set, i).name == line.name) {
                    id = i;
                    break;
                }
            QVERIFY2(id > 6, qPrintable(line.name));
            named.insert(id);
            const ST_PARAM_DEF def = getParamDef(m_set, id);
            const QStringList got = getParamValues(m_set, id);
            // Each field yields exactly count value texts, however many the text supplies.
            QCOMPARE(got.size(), def.count);
            // Text fields must match the line item for item, with no padding.
            if (def.type == E_PARAM_TYPE_TEXT) {
                QCOMPARE(got, line.values);
                continue;
            }
            // Numeric fields may list fewer values than count, and the missing ones are expected
            // as 0; e.g. a 6-element int field given 1 and 2 expects 1, 2, 0, 0, 0, 0.
            QVERIFY2(line.values.size() <= def.count, qPrintable(line.name));
            for (int k = 0; k < def.count; ++k) {
                const QString want =
                    k < line.values.size() ? line.values.at(k) : QStringLiteral("0");
                if (def.type == E_PARAM_TYPE_INT) {
                    // True in any case counts as 1; any other word goes through toInt, which gives
                    // 0 for text that is not a number, such as False.
                    const int expected =
                        want.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
                            ? 1
                            : want.toInt();
                    QCOMPARE(def.intData.at(k), expected);
                    QCOMPARE(got.at(k), QString::number(expected));
                } else {
                    // The stored double must equal the text exactly, while its value text is
                    // rounded to nine decimals, hence the 0.5e-9 tolerance.
                    QCOMPARE(def.dblData.at(k), want.toDouble());
                    QVERIFY(std::fabs(got.at(k).toDouble() - want.toDouble()) <= 0.5e-9);
                }
            }
        }
        // Every other field is empty.
        for (const int id : qAsConst(m_set.ids)) {
            const ST_PARAM_DEF def = getParamDef(m_set, id);
            // Skips ids up to 6, fields the text set, and rows of type NONE.
            if (id <= 6 || named.contains(id) || def.type == E_PARAM_TYPE_NONE)
                continue;
            // An unset field may read as empty texts or as zeros such as "0" or "0.000000000".
            for (const QString &v : getParamValues(m_set, id))
                QVERIFY2(v.isEmpty() || v.toDouble() == 0.0, qPrintable(def.name));
        }
    }

    // The figures the scene and the meshes rely on.
    void geometry()
    {
        QCOMPARE(getParamValues(m_set, E_PARAM_ID_sCAD_ModelName), QStringList{"VEKO"});
        QCOMPARE(getParamValues(m_set, E_PARAM_ID_sProductName), QStringList{"VEKO"});
        QCOMPARE(getParamValues(m_set, E_PARAM_ID_iKinematics), QStringList{"0"});
        QVERIFY(value(302) > 0 && value(303) > 0);
        // Fields 24 and 25 each hold 18 values: six x, then six y, then six z, one of each per
        // leg.
        for (int leg = 0; leg < 6; ++leg) {
            // Field 24's points lie on a circle of radius 0.150 and field 25's on one of radius
            // 0.100, within 0.005. The next check requires field 25's z to exceed field 24's by
            // 0.200.
            QVERIFY(std::fabs(radiusXY(value(24, leg), value(24, leg + 6)) - 0.150) < 0.005);
            QVERIFY(std::fabs(radiusXY(value(25, leg), value(25, leg + 6)) - 0.100) < 0.005);
            QVERIFY(std::fabs(value(25, leg + 12) - value(24, leg + 12) - 0.200) < 0.005);
            // The machine stands on its base plate, which reaches 22 mm below the base joints.
            QVERIFY(std::fabs(value(302) - (value(25, leg + 12) - value(24, leg + 12) + 0.022)) <
                    1e-9);
            // Field 303 must exceed the diameter of field 24's circle, about 0.300.
            QVERIFY(2 * radiusXY(value(24, leg), value(24, leg + 6)) < value(303));
        }
    }

    // At the zero pose every leg lies inside its stroke and joint ranges, with
    // room both ways; worked out here with plain vector arithmetic.
    void zeroPoseInsideTheLimits()
    {
        for (int leg = 0; leg < 6; ++leg) {
            const QVector3D base(value(24, leg), value(24, leg + 6), value(24, leg + 12));
            const QVector3D top(value(25, leg), value(25, leg + 6), value(25, leg + 12));
            const QVector3D u = (top - base).normalized();
            // The leg length must lie strictly between fields 192 and 193 with a margin of 0.01 on
            // each side; e.g. a length of 0.25 needs field 192 below 0.24 and field 193 above
            // 0.26.
            const double length = (top - base).length();
            QVERIFY2(value(192, leg) + 0.01 < length && length + 0.01 < value(193, leg),
                     qPrintable(QString::number(length)));
            const QVector3D f =
                QVector3D(value(29, leg), value(29, leg + 6), value(29, leg + 12)).normalized();
            const QVector3D b =
                QVector3D(value(30, leg), value(30, leg + 6), value(30, leg + 12)).normalized();
            // acos of the dot product of two unit vectors is the angle in radians between them.
            // The fixed end compares u with field 29; the mobile end compares the reversed
            // direction -u with field 30.
            const double fixedAngle = std::acos(QVector3D::dotProduct(u, f));
            const double mobileAngle = std::acos(QVector3D::dotProduct(-u, b));
            QVERIFY(value(211, leg) < fixedAngle && fixedAngle < value(212, leg));
            QVERIFY(value(215, leg) < mobileAngle && mobileAngle < value(216, leg));
            // Field 197 must be negative and field 198 positive for each leg, so zero lies between
            // them.
            QVERIFY(value(197, leg) < 0 && value(198, leg) > 0);
        }
        // For each of six axes, fields 126 and 127 must bracket zero and field 135 must not be
        // negative.
        for (int axis = 0; axis < 6; ++axis) {
            QVERIFY(value(126, axis) < 0);
            QVERIFY(value(127, axis) > 0);
            QVERIFY(value(135, axis) >= 0);
        }
        QVERIFY(value(124) > 0);
        QVERIFY(value(34) > 0);
    }

    // The build tool takes either line end and stops on a misspelt field
    // instead of leaving it out of the model.
    void buildTool()
    {
        // QTemporaryDir removes its files when the slot returns.
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.txt"));
        const QString bad = dir.filePath(QStringLiteral("bad.txt"));
        // The good text uses LF line ends and the field name dPayload_Max; the bad one uses CRLF,
        // has no final newline and spells the name dPayloadMax.
        QVERIFY(vqmfix::writeBytes(good, "sProductName\tT\ndPayload_Max\t2.5\n"));
        QVERIFY(vqmfix::writeBytes(bad, "sProductName\tT\r\ndPayloadMax\t2.5"));
        const auto run = [](const QString &in, const QString &out) {
            // HEX_VQMBUILD is the tool's path, fixed at build time; QProcess::execute returns the
            // tool's exit code, or a negative value if it cannot start or crashes.
            return QProcess::execute(QStringLiteral(HEX_VQMBUILD), {in, out});
        };
        const QString goodOut = dir.filePath(QStringLiteral("good.vqm"));
        const QString badOut = dir.filePath(QStringLiteral("bad.vqm"));
        QCOMPARE(run(good, goodOut), 0);
        // Exit code 1 and no output file: the unknown field name stops the build instead of
        // producing a model without that field.
        QCOMPARE(run(bad, badOut), 1);
        QVERIFY(!QFile::exists(badOut));

        // A fresh set, so nothing from m_set carries over into this check.
        ST_PARAM_TABLE set;
        parseFormalism(set, getFormalismText(1));
        QCOMPARE(readVqmFile(goodOut), 1);
        QVERIFY(readAllValues(set));
        QCOMPARE(getParamValues(set, E_PARAM_ID_sProductName), QStringList{"T"});
        // Doubles come back as texts with nine decimals, so 2.5 reads as 2.500000000.
        QCOMPARE(getParamValues(set, E_PARAM_ID_dPayload_Max), QStringList{"2.500000000"});
    }
};

HEX_TEST_MAIN_CORE(TestVekoModel)
#include "tst_vekomodel.moc"
