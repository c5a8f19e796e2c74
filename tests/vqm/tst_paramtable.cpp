// Field dictionary resource and the parameter set built from it.
#include "core/paramtable.h"
#include "hextest.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace {

// Group rows of the dictionary, as documented for the file format.
const QList<int> kGroupIds = {
    1,   7,   8,   18,  21,  22,  23,  33,  37,  43,  47,  51,  55,  57,  61,  65,  69,  73,  77,
    81,  85,  89,  93,  97,  104, 114, 119, 123, 125, 136, 150, 157, 158, 159, 163, 182, 188, 208,
    220, 221, 222, 225, 240, 243, 249, 250, 254, 259, 265, 275, 281, 282, 289, 291, 298, 300, 308};

// One dictionary line with the given read columns and empty unread ones.
QString row(const QString &name, const QString &id, const QString &type, const QString &size,
            const QString &def, const QString &description = QString())
{
    // Six read columns are placed at their header positions (name, ID, an empty Parent, type,
    // array size, default); padding to 13 and appending the description gives 14 columns joined by
    // 13 tabs, the count resourceFormat checks on the real resource.
    QStringList cols{name, id, QString(), type, size, def};
    while (cols.size() < 13)
        cols.append(QString());
    cols.append(description);
    return QLatin1Char('"') + cols.join(QLatin1Char('\t')) + QLatin1Char('"');
}

// Puts a header line before the rows, all joined by CRLF and with no line ending after the last
// row, the same layout resourceFormat requires of the shipped file.
QString dictionary(const QStringList &rows)
{
    // The one-element list joined with an empty separator is just the header row as a string; only
    // its first six columns carry header words, the rest stay empty.
    return QStringList(row(QStringLiteral("Variable name"), QStringLiteral("ID"),
                           QStringLiteral("Type"), QStringLiteral("Array size"),
                           QStringLiteral("Value default")))
               .join(QString()) +
           QStringLiteral("\r\n") + rows.join(QStringLiteral("\r\n"));
}

} // namespace

// Checks the bundled field dictionary byte for byte, then how parseFormalism and getParamDef turn
// its rows into ids, types, counts, byte sizes and default texts, and how getParamValues reads
// them back.
class TestParamTable : public QObject
{
    Q_OBJECT

private:
    // Parsed once in initTestCase and shared by every test; tests that change a table first copy
    // this one into a local set.
    ST_PARAM_TABLE m_dict;

private slots:
    void initTestCase()
    {
        // Version 1 is the only formalism that yields text (see formalismVersions), so an empty
        // ids list here means the resource or the parser failed.
        parseFormalism(m_dict, getFormalismText(1));
        QVERIFY(!m_dict.ids.isEmpty());
    }

    void resourceFormat()
    {
        QFile file(QStringLiteral(":/resources/vqm/VQM_Formalism.txt"));
        // The file is read as raw bytes, not through the parser, so line endings and quoting are
        // checked as stored.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // No trailing newline: splitting on '\n' then gives exactly header plus 308 rows, 309
        // pieces, with no empty last piece.
        QVERIFY(!bytes.endsWith("\n"));
        const QList<QByteArray> lines = bytes.split('\n');
        QCOMPARE(lines.size(), 309);
        for (int i = 0; i < lines.size(); ++i) {
            QByteArray line = lines.at(i);
            // Every line except the last must end in CR; it is chopped so the quote check below
            // sees the closing quote as the final byte.
            if (i + 1 < lines.size()) {
                QVERIFY2(line.endsWith('\r'), qPrintable(QString::number(i)));
                line.chop(1);
            }
            QVERIFY(line.startsWith('"') && line.endsWith('"'));
            QCOMPARE(line.count('\t'), 13);
        }
        QCOMPARE(lines.first(),
                 QByteArray(
                     "\"Variable name\tID\tParent\tType\tArray size\tValue default\tDisplay unit\t"
                     "Display precision\tRange\tRead only\tUser Editable\tProduct filter\t"
                     "Designer filter\tDescription\"\r"));
    }

    void totalsAndGroups()
    {
        // Rows are numbered 1 to 308 in file order with no gap, which the loop below checks id by
        // id.
        QCOMPARE(m_dict.ids.size(), 308);
        QCOMPARE(m_dict.defs.size(), 308);
        QMap<QString, int> perType;
        QList<int> groups;
        for (int i = 0; i < m_dict.ids.size(); ++i) {
            QCOMPARE(m_dict.ids.at(i), i + 1);
            const ST_PARAM_DEF def = getParamDef(m_dict, i + 1);
            // A group row is one whose type parses to none and whose type column is empty; every
            // other row counts toward its type.
            if (def.type == E_PARAM_TYPE_NONE) {
                groups.append(def.id);
                QVERIFY(def.typeText.isEmpty());
            } else {
                ++perType[def.typeText];
            }
        }
        // The 57 group ids plus the 251 typed rows (123+58+30+23+15+2) make up all 308 rows.
        QCOMPARE(groups, kGroupIds);
        const QMap<QString, int> expected{{"dbl", 123},   {"int32", 58}, {"aMvt", 30},
                                          {"str256", 23}, {"bool", 15},  {"str16", 2}};
        QCOMPARE(perType, expected);
    }

    void givenRows_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typeText");
        QTest::addColumn<QString>("arraySize");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("defaultText");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("byteSize");
        struct R
        {
            int id;
            const char *name, *type, *size;
            int count;
            const char *def;
            int t;
            int bytes;
        };
        // In each row t is the parsed type number (0 integer, 1 double, 2 text) and bytes is count
        // times the unit size: for example "3x6" doubles give 18 values and 18*8 = 144 bytes, bool
        // is stored as a 4-byte integer, and an aMvt field always holds 6 doubles, so 48 bytes.
        const R rows[] = {
            {2, "sFileFormat", "str16", "", 1, "VQM", 2, 16},
            {3, "iFileFormatVersion", "int32", "", 1, "1", 0, 4},
            {4, "sDatabaseType", "str16", "", 1, "CRV_Hexa", 2, 16},
            {5, "iDatabaseVersion", "int32", "", 1, "2107211200", 0, 4},
            {6, "iDate", "int32", "", 1, "0", 0, 4}, // "YYMMDDHHMM" is no integer
            {9, "sProductName", "str256", "", 1, "", 2, 256},
            {17, "iKinematics", "int32", "", 1, "0", 0, 4},
            {24, "aCxA_FixedJointCoord", "dbl", "3x6", 18, "0", 1, 144},
            {25, "aCxA_MobileJointCoord", "dbl", "3x6", 18, "0", 1, 144},
            {26, "iActuatorScrewing", "bool", "", 1, "0", 0, 4}, // "False"
            {27, "aCxA_FixedJointVct1", "dbl", "3x6", 18, "0", 1, 144},
            {28, "aCxA_MobileJointVct1", "dbl", "3x6", 18, "0", 1, 144},
            {29, "aCxA_FixedOrgAngleVct", "dbl", "3x6", 18, "0", 1, 144},
            {30, "aCxA_MobileOrgAngleVct", "dbl", "3x6", 18, "0", 1, 144},
            {31, "aCxA_Hexaglide_Vct", "dbl", "3x6", 18, "0", 1, 144},
            {32, "ad_Hexaglide_ArmLength", "dbl", "6", 6, "0", 1, 48},
            {34, "dMobilePlatformMass", "dbl", "", 1, "0", 1, 8},
            {35, "adMobilePlatformCoG", "dbl", "3x1", 3, "0", 1, 24},
            {124, "dPayload_Max", "dbl", "", 1, "0", 1, 8},
            {126, "aMvt_Limit_mTp_Inf", "aMvt", "", 6, "0", 1, 48},
            {127, "aMvt_Limit_mTp_Sup", "aMvt", "", 6, "0", 1, 48},
            {135, "aMvt_OffsetToSoftLimit", "aMvt", "", 6, "0", 1, 48},
            {190, "adActuator_Ratio", "dbl", "16", 16, "0", 1, 128},
            {192, "adActuator_Min", "dbl", "16", 16, "0", 1, 128},
            {193, "adActuator_Max", "dbl", "16", 16, "0", 1, 128},
            {194, "adActuator_DeltaLimit", "dbl", "16", 16, "0.05", 1, 128},
            {197, "adActuator_TorqueForce_Static_Min", "dbl", "16", 16, "0", 1, 128},
            {198, "adActuator_TorqueForce_Static_Max", "dbl", "16", 16, "0", 1, 128},
            {205, "adActuator_InertiaOutput", "dbl", "16", 16, "0", 1, 128},
            {211, "adJoint_FixedAngle1_Min", "dbl", "16", 16, "0", 1, 128},
            {212, "adJoint_FixedAngle1_Max", "dbl", "16", 16, "0", 1, 128},
            {215, "adJoint_MobileAngle1_Min", "dbl", "16", 16, "0", 1, 128},
            {216, "adJoint_MobileAngle1_Max", "dbl", "16", 16, "0", 1, 128},
            {219, "adJoint_DeltaUJ", "dbl", "16", 16, "0.05", 1, 128},
            {301, "sCAD_ModelName", "str256", "", 1, "", 2, 256},
            {302, "dHeightInZeroPos", "dbl", "", 1, "0", 1, 8},
            {303, "dOverallDiameter", "dbl", "", 1, "0", 1, 8},
            {304, "adActuatorBody_AngleInit", "dbl", "6", 6, "0", 1, 48},
            {305, "adActuatorRod_AngleInit", "dbl", "6", 6, "0", 1, 48},
            {306, "aiActuatorBody_OBJselection", "int32", "6", 6, "1", 0, 24},
            {307, "aiActuatorRod_OBJselection", "int32", "6", 6, "1", 0, 24},
        };
        // Rows are named by field name so a failure points to the dictionary entry.
        for (const R &r : rows)
            QTest::newRow(r.name) << r.id << QString::fromLatin1(r.name)
                                  << QString::fromLatin1(r.type) << QString::fromLatin1(r.size)
                                  << r.count << QString::fromLatin1(r.def) << r.t << r.bytes;
    }

    void givenRows()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(QString, typeText);
        QFETCH(QString, arraySize);
        QFETCH(int, count);
        QFETCH(QString, defaultText);
        QFETCH(int, type);
        QFETCH(int, byteSize);
        // A freshly parsed field has no value and no text values, and its integer or double buffer
        // is sized to count and filled with zeros.
        const ST_PARAM_DEF def = getParamDef(m_dict, id);
        QCOMPARE(def.id, id);
        QCOMPARE(def.name, name);
        QCOMPARE(def.typeText, typeText);
        QCOMPARE(def.arraySizeText, arraySize);
        QCOMPARE(def.count, count);
        QCOMPARE(def.defaultText, defaultText);
        QCOMPARE(int(def.type), type);
        QCOMPARE(def.byteSize, byteSize);
        QVERIFY(!def.value.isValid());
        QVERIFY(def.textValues.isEmpty());
        if (type == E_PARAM_TYPE_INT)
            QCOMPARE(def.intData, QVector<qint32>(count, 0));
        if (type == E_PARAM_TYPE_DOUBLE)
            QCOMPARE(def.dblData, QVector<double>(count, 0.0));
    }

    void namesWithTrailingBlanks()
    {
        // Names keep the blanks the dictionary has after them; only lookups that trim, like
        // namedIdsMatchTheDictionary, see "iHoming_MoveToZero".
        QCOMPARE(getParamDef(m_dict, 106).name, QStringLiteral("iHoming_MoveToZero  "));
        QCOMPARE(getParamDef(m_dict, 109).name, QStringLiteral("dHoming_Offset  "));
        QCOMPARE(getParamDef(m_dict, 110).name, QStringLiteral("dHoming_SpeedFast  "));
        QCOMPARE(getParamDef(m_dict, 111).name, QStringLiteral("dHoming_SpeedLow"));
    }

    // Records of a file written from the dictionary must fit the reader's
    // 4096-byte record area; the widest takes 100 doubles.
    void everyFieldFitsTheRecordArea()
    {
        int widest = 0;
        int fields = 0;
        for (const int id : qAsConst(m_dict.ids)) {
            const ST_PARAM_DEF def = getParamDef(m_dict, id);
            // Group rows hold no data and are skipped, leaving 251 fields; the widest, 800 bytes,
            // stays under the 4096-byte area.
            if (def.type == E_PARAM_TYPE_NONE)
                continue;
            ++fields;
            widest = qMax(widest, def.byteSize);
        }
        QCOMPARE(fields, 251);
        QCOMPARE(widest, 800);
    }

    void formalismVersions()
    {
        // Each unsupported version logs the warning once, so an ignoreMessage is needed before
        // every such call or the test fails on an unexpected message.
        QTest::ignoreMessage(QtWarningMsg,
                             "Error : Failed to get VQM formalism : wrong format type !");
        QVERIFY(getFormalismText(2).isEmpty());
        QTest::ignoreMessage(QtWarningMsg,
                             "Error : Failed to get VQM formalism : wrong format type !");
        QVERIFY(getFormalismText(-1).isEmpty());
        const QString text = getFormalismText(1);
        QVERIFY(text.startsWith(QStringLiteral("\"Variable name\t")));
        // A NUL in the text would mean it was built from a fixed-size buffer with padding left in.
        QVERIFY(!text.contains(QChar(0)));
    }

    void parseColumns_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("def");
        QTest::addColumn<int>("expType");
        QTest::addColumn<int>("expCount");
        QTest::addColumn<int>("expBytes");
        QTest::addColumn<QString>("expDefault");
        // Worked cases of the size rule: "16" gives 16 doubles and 128 bytes, while "0" and "abc"
        // fall back to a count of 1.
        QTest::newRow("size 16") << "dbl"
                                 << "16"
                                 << "0" << 1 << 16 << 128 << "0";
        QTest::newRow("size 0") << "dbl"
                                << "0"
                                << "0" << 1 << 1 << 8 << "0";
        QTest::newRow("size abc") << "int32"
                                  << "abc"
                                  << "0" << 0 << 1 << 4 << "0";
        // A factor of zero, or one that is not a number as in "ax3", gives a count of 0 and no
        // bytes.
        QTest::newRow("size 3x0") << "dbl"
                                  << "3x0"
                                  << "0" << 1 << 0 << 0 << "0";
        // Only the first and last factors are multiplied: 2x3x4 gives 2*4 = 8 doubles, 64 bytes,
        // not 24.
        QTest::newRow("size 2x3x4: first and last") << "dbl"
                                                    << "2x3x4"
                                                    << "0" << 1 << 8 << 64 << "0";
        QTest::newRow("size ax3") << "dbl"
                                  << "ax3"
                                  << "0" << 1 << 0 << 0 << "0";
        // aMvt multiplies the size by 6 values each: 2*6 = 12 doubles, 96 bytes; a brace list
        // default is not a number and reads "0".
        QTest::newRow("aMvt 2") << "aMvt"
                                << "2"
                                << "{0,0,-10,0,0,0}" << 1 << 12 << 96 << "0";
        // Defaults that do not parse as the field's number, such as "False", "YYMMDDHHMM" or "pi",
        // read "0"; "007" reads "7".
        QTest::newRow("bool False") << "bool"
                                    << ""
                                    << "False" << 0 << 1 << 4 << "0";
        QTest::newRow("int big") << "int32"
                                 << ""
                                 << "2107211200" << 0 << 1 << 4 << "2107211200";
        QTest::newRow("int date mask") << "int32"
                                       << ""
                                       << "YYMMDDHHMM" << 0 << 1 << 4 << "0";
        QTest::newRow("int 007") << "int32"
                                 << ""
                                 << "007" << 0 << 1 << 4 << "7";
        QTest::newRow("dbl 0.05") << "dbl"
                                  << ""
                                  << "0.05" << 1 << 1 << 8 << "0.05";
        // Double defaults are rewritten with six significant digits: 0.00000001 becomes "1e-08"
        // and 3.14159265 becomes "3.14159".
        QTest::newRow("dbl tiny") << "dbl"
                                  << ""
                                  << "0.00000001" << 1 << 1 << 8 << "1e-08";
        QTest::newRow("dbl 6 digits") << "dbl"
                                      << ""
                                      << "3.14159265" << 1 << 1 << 8 << "3.14159";
        QTest::newRow("dbl text") << "dbl"
                                  << ""
                                  << "pi" << 1 << 1 << 8 << "0";
        // A text field's byte size is its width times the count, 256*2 = 512, and its default is
        // kept as written.
        QTest::newRow("str256 x2") << "str256"
                                   << "2"
                                   << "abc" << 2 << 2 << 512 << "abc";
        // An unknown type name, matched case-sensitively so "DBL" is unknown too, gets type 3, no
        // bytes, and its default kept verbatim, though the count still follows the size column.
        QTest::newRow("unknown type") << "float"
                                      << "4"
                                      << "1.5" << 3 << 4 << 0 << "1.5";
        QTest::newRow("type is case-sensitive") << "DBL"
                                                << ""
                                                << "1" << 3 << 1 << 0 << "1";
    }

    void parseColumns()
    {
        QFETCH(QString, type);
        QFETCH(QString, size);
        QFETCH(QString, def);
        QFETCH(int, expType);
        QFETCH(int, expCount);
        QFETCH(int, expBytes);
        QFETCH(QString, expDefault);
        ST_PARAM_TABLE set;
        // One row with id 42 is parsed into an empty set, so the set must end up holding that id
        // alone.
        parseFormalism(
            set, dictionary({row(QStringLiteral("f"), QStringLiteral("42"), type, size, def)}));
        QCOMPARE(set.ids, QList<int>{42});
        const ST_PARAM_DEF d = getParamDef(set, 42);
        QCOMPARE(int(d.type), expType);
        QCOMPARE(d.count, expCount);
        QCOMPARE(d.byteSize, expBytes);
        QCOMPARE(d.defaultText, expDefault);
        QCOMPARE(d.typeText, type);
        QCOMPARE(d.arraySizeText, size);
        // Only integer and double types get a data buffer; text and unknown types leave both
        // empty.
        QCOMPARE(d.intData.size(), expType == 0 ? expCount : 0);
        QCOMPARE(d.dblData.size(), expType == 1 ? expCount : 0);
    }

    void parseKeepsEveryCharacterAndReplacesDuplicates()
    {
        ST_PARAM_TABLE set;
        // The first description holds CSV-style doubled quotes, the default of "b" ends in a
        // quote, and the empty line between rows is dropped by the parser.
        const QString text =
            dictionary({row(QStringLiteral("a "), QStringLiteral("7"), QStringLiteral("dbl"),
                            QString(), QStringLiteral("1"), QStringLiteral("said \"\"x\"\"")),
                        QString(), // empty lines are dropped
                        row(QStringLiteral("noid"), QStringLiteral("x9"), QStringLiteral("int32"),
                            QString(), QStringLiteral("5")),
                        row(QStringLiteral("b"), QStringLiteral("7"), QStringLiteral("str16"),
                            QString(), QStringLiteral("last\""))});
        parseFormalism(set, text);
        // The ids list keeps every row in order, duplicates included, and "x9" reads as id 0; the
        // definitions map holds one entry per id, and the later row for 7 replaces the earlier
        // one.
        QCOMPARE(set.ids, (QList<int>{7, 0, 7}));
        QCOMPARE(set.defs.size(), 2);
        QCOMPARE(getParamDef(set, 7).name, QStringLiteral("b"));
        QCOMPARE(getParamDef(set, 7).defaultText, QStringLiteral("last\""));
        QCOMPARE(getParamDef(set, 0).name, QStringLiteral("noid"));
        QCOMPARE(getParamDef(set, 0).defaultText, QStringLiteral("5"));
    }

    void emptyTextLeavesSetAsItWas()
    {
        // A copy of the shared dictionary, so a failure cannot spoil m_dict for the tests that
        // follow.
        ST_PARAM_TABLE set = m_dict;
        QTest::ignoreMessage(QtWarningMsg, "Error: Failed to parse VQM formalism !");
        // Empty text logs the warning and returns before touching the set, so its 308 rows remain.
        parseFormalism(set, QString());
        QCOMPARE(set.ids, m_dict.ids);
        QCOMPARE(set.defs.size(), 308);
    }

    void parseTwiceEqualsOnce()
    {
        ST_PARAM_TABLE set;
        // Parsing a second time into the same set must not append: its ids and definitions match a
        // single parse.
        parseFormalism(set, getFormalismText(1));
        parseFormalism(set, getFormalismText(1));
        QCOMPARE(set.ids, m_dict.ids);
        QCOMPARE(set.defs.keys(), m_dict.defs.keys());
        for (const int id : qAsConst(m_dict.ids)) {
            const ST_PARAM_DEF a = getParamDef(set, id), b = getParamDef(m_dict, id);
            QCOMPARE(a.name, b.name);
            QCOMPARE(a.count, b.count);
            QCOMPARE(a.byteSize, b.byteSize);
            QCOMPARE(a.defaultText, b.defaultText);
            QCOMPARE(a.dblData, b.dblData);
            QCOMPARE(a.intData, b.intData);
        }
    }

    void unknownIdAndLookups()
    {
        // An unknown id yields a definition with id -1, type 3, no name and no data instead of a
        // failure.
        const ST_PARAM_DEF none = getParamDef(m_dict, 999);
        QCOMPARE(none.id, -1);
        QCOMPARE(int(none.type), 3);
        QCOMPARE(none.count, 0);
        QCOMPARE(none.byteSize, 0);
        QVERIFY(none.name.isEmpty() && none.typeText.isEmpty() && none.defaultText.isEmpty());
        QVERIFY(none.intData.isEmpty() && none.dblData.isEmpty());
        QVERIFY(!none.value.isValid());
        QVERIFY(getParamValues(m_dict, 999).isEmpty());
        // A table with no rows also reads as no values, even for an id the dictionary has.
        QVERIFY(getParamValues(ST_PARAM_TABLE(), 24).isEmpty());

        // Fields without values read as count "0" texts; group rows have count 1.
        QCOMPARE(getParamValues(m_dict, 24),
                 QStringList(QVector<QString>(18, QStringLiteral("0")).toList()));
        // Field 9 is a text field with count 1 and group row 23 also reads as count 1, so each
        // gives a single "0".
        QCOMPARE(getParamValues(m_dict, 9), QStringList{QStringLiteral("0")});
        QCOMPARE(getParamValues(m_dict, 23), QStringList{QStringLiteral("0")});
    }

    void valuesOfTheWrongLengthReadAsZeros()
    {
        ST_PARAM_TABLE set = m_dict;
        // Field 126 is an aMvt with 6 values; a list of exactly 6 is returned as stored.
        set.defs[126].value = QStringList{"1", "2", "3", "4", "5", "6"};
        QCOMPARE(getParamValues(set, 126), (QStringList{"1", "2", "3", "4", "5", "6"}));
        // Five or seven entries do not match the count, so getParamValues returns 6 zeros instead
        // of padding or cutting.
        set.defs[126].value = QStringList{"1", "2", "3", "4", "5"};
        QCOMPARE(getParamValues(set, 126), (QStringList{"0", "0", "0", "0", "0", "0"}));
        set.defs[126].value = QStringList{"1", "2", "3", "4", "5", "6", "7"};
        QCOMPARE(getParamValues(set, 126), (QStringList{"0", "0", "0", "0", "0", "0"}));
    }

    // Every named id, read from the header text so a new entry is checked too,
    // carries the variable name of its dictionary row, and that row holds values.
    void namedIdsMatchTheDictionary()
    {
        QFile header(hexSourcePath(QStringLiteral("core/paramtable.h")));
        QVERIFY2(header.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(header.fileName()));
        const QString text = QString::fromUtf8(header.readAll());
        // The enum body is taken up to its first closing brace, so the entries must not contain
        // one.
        const QRegularExpression block(QStringLiteral("enum E_PARAM_ID\\s*\\{([^}]*)\\};"));
        const QRegularExpressionMatch body = block.match(text);
        QVERIFY(body.hasMatch());

        const QRegularExpression entry(QStringLiteral("^E_PARAM_ID_(\\w+) = (\\d+),?$"));
        QMap<QString, int> named;
        QSet<int> seen;
        for (QString line : body.captured(1).split(QLatin1Char('\n'))) {
            // Text after // is dropped first, so only comment-free lines must match the strict
            // entry pattern below.
            line = line.section(QStringLiteral("//"), 0, 0).trimmed();
            if (line.isEmpty())
                continue;
            const QRegularExpressionMatch m = entry.match(line);
            QVERIFY2(m.hasMatch(),
                     qPrintable(QStringLiteral("not 'E_PARAM_ID_<name> = <id>': ") + line));
            const int id = m.captured(2).toInt();
            // Two names with one id would mean one of them does not match its row.
            QVERIFY2(!seen.contains(id), qPrintable(line));
            seen.insert(id);
            const ST_PARAM_DEF def = getParamDef(m_dict, id);
            // The dictionary name is trimmed before the comparison because some rows carry
            // trailing blanks (see namesWithTrailingBlanks).
            QVERIFY2(def.name.trimmed() == m.captured(1),
                     qPrintable(QStringLiteral("%1: dictionary row %2 is '%3'")
                                    .arg(line)
                                    .arg(id)
                                    .arg(def.name)));
            // A named id must point at a field holding data, not at a group row.
            QVERIFY2(def.type != E_PARAM_TYPE_NONE,
                     qPrintable(line + QStringLiteral(": a group row")));
            named.insert(m.captured(1), id);
        }
        // The text read is the enum the program compiles.
        QCOMPARE(named.value(QStringLiteral("sFileFormat")), int(E_PARAM_ID_sFileFormat));
        QCOMPARE(named.value(QStringLiteral("aMvt_Limit_mTp_Sup")),
                 int(E_PARAM_ID_aMvt_Limit_mTp_Sup));
        QCOMPARE(named.value(QStringLiteral("aiActuatorRod_OBJselection")),
                 int(E_PARAM_ID_aiActuatorRod_OBJselection));
    }

    // Copies share their content until written, and stay independent.
    void copiesAreIndependent()
    {
        // The assignment copies no definitions: both tables share the same map data until one of
        // them is written.
        ST_PARAM_TABLE copy = m_dict;
        QVERIFY(copy.defs.isSharedWith(m_dict.defs));
        // Writing through copy.defs separates the copy from m_dict, which keeps its zero and its
        // invalid value.
        copy.defs[24].dblData[0] = 1.5;
        copy.defs[24].value = QStringList{"x"};
        QCOMPARE(getParamDef(m_dict, 24).dblData.at(0), 0.0);
        QVERIFY(!getParamDef(m_dict, 24).value.isValid());
        // getParamDef returns its own copy, so changing def leaves the table's value at 1.5.
        ST_PARAM_DEF def = getParamDef(copy, 24);
        def.dblData[0] = 2.5;
        QCOMPARE(getParamDef(copy, 24).dblData.at(0), 1.5);
    }
};

HEX_TEST_MAIN_CORE(TestParamTable)
#include "tst_paramtable.moc"
