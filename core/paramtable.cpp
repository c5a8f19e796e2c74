/*
 * Reads the field dictionary of model parameter files and turns it into a parameter table that is
 * looked up by id. getFormalismText loads the dictionary text from a Qt resource. parseFormalism
 * splits that text into rows and hands each one to parseLine, which uses countFromArraySize to
 * size the row's value storage. getParamDef and getParamValues then read the filled table, and no
 * state is shared apart from the table the caller passes in.
 */
#include "core/paramtable.h"

#include <QFile>
#include <QtGlobal>

#include <limits>

namespace {

const char *const FORMALISM_FOLDER = "://resources/vqm/";
const char *const FORMALISM_FILE = "VQM_Formalism.txt";
// Columns 0 to 5 are read, and column 2 is never used.
constexpr int COLUMN_COUNT_READ = 6;
// Keeps count × 256 (the widest element) inside an int.
constexpr quint64 MAX_COUNT = std::numeric_limits<int>::max() / 256;

// "3x6" gives 3 × 18 / 3 = 18, the number before the first x times the number after the last x,
// and a side that does not parse counts 0, so "x6" gives 0. A plain number below 1, or text that
// does not parse, gives 1. Both 32-bit factors are multiplied in 64 bits, so the product cannot
// overflow before it is capped.
int countFromArraySize(const QString &text)
{
    const int firstX = text.indexOf(QLatin1Char('x'));
    if (firstX >= 0) {
        const int lastX = text.lastIndexOf(QLatin1Char('x'));
        bool ok = false;
        quint64 rows = text.left(firstX).toUInt(&ok, 10);
        if (!ok)
            rows = 0;
        quint64 cols = text.mid(lastX + 1).toUInt(&ok, 10);
        if (!ok)
            cols = 0;
        return int(qMin(rows * cols, MAX_COUNT));
    }
    bool ok = false;
    const quint64 n = text.toUInt(&ok, 10);
    if (!ok || n < 1)
        return 1;
    return int(qMin(n, MAX_COUNT));
}

ST_PARAM_DEF parseLine(const QString &line)
{
    // Drops the row's first and last character before the row is split on tabs.
    const QString inner = line.mid(1, line.size() - 2);
    QStringList cols = inner.split(QLatin1Char('\t'), Qt::KeepEmptyParts);
    while (cols.size() < COLUMN_COUNT_READ)
        cols.append(QString());

    ST_PARAM_DEF def;
    def.name = cols.at(0);
    bool ok = false;
    def.id = cols.at(1).toInt(&ok, 10);
    if (!ok)
        def.id = 0;
    def.typeText = cols.at(3);
    def.arraySizeText = cols.at(4);
    def.defaultText = cols.at(5);
    // The count is taken from the array size before the type is known; aMvt later multiplies it.
    def.count = countFromArraySize(def.arraySizeText);

    const QString &t = def.typeText;
    if (t == QLatin1String("str16")) {
        def.type = E_PARAM_TYPE_TEXT;
        def.byteSize = 16 * def.count;
    } else if (t == QLatin1String("str256")) {
        def.type = E_PARAM_TYPE_TEXT;
        def.byteSize = 256 * def.count;
    } else if (t == QLatin1String("bool") || t == QLatin1String("int32")) {
        def.type = E_PARAM_TYPE_INT;
        def.byteSize = 4 * def.count;
        // Stores the default in canonical form; a text that does not parse, such as "abc", becomes
        // "0".
        const int v = def.defaultText.toInt(&ok, 10);
        def.defaultText = ok ? QString::number(v) : QStringLiteral("0");
    } else if (t == QLatin1String("dbl") || t == QLatin1String("aMvt")) {
        def.type = E_PARAM_TYPE_DOUBLE;
        const double v = def.defaultText.toDouble(&ok);
        // Keeps six significant digits, so "0.1234567" is stored as "0.123457".
        def.defaultText = ok ? QString::number(v, 'g', 6) : QStringLiteral("0");
        // Each aMvt element holds six doubles: an array size of "2" gives byteSize 96 and count
        // 12.
        if (t == QLatin1String("aMvt")) {
            def.byteSize = 48 * def.count;
            def.count *= 6;
        } else {
            def.byteSize = 8 * def.count;
        }
    } else {
        def.type = E_PARAM_TYPE_NONE;
        def.byteSize = 0;
    }

    // Text and untyped rows get no numeric storage.
    if (def.type == E_PARAM_TYPE_INT && def.count > 0)
        def.intData = QVector<qint32>(def.count, 0);
    else if (def.type == E_PARAM_TYPE_DOUBLE)
        def.dblData = QVector<double>(def.count, 0.0);
    return def;
}

} // namespace

QString getFormalismText(int version)
{
    if (version != 1) {
        qWarning("Error : Failed to get VQM formalism : wrong format type !");
        return QString();
    }
    QFile file(QLatin1String(FORMALISM_FOLDER) + QLatin1String(FORMALISM_FILE));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Error: Failed to read format file !");
        return QString();
    }
    QByteArray bytes = file.readAll();
    // Cuts the text at the first zero byte so that nothing after it is decoded.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

void parseFormalism(ST_PARAM_TABLE &set, const QString &text)
{
    if (text.isEmpty()) {
        qWarning("Error: Failed to parse VQM formalism !");
        return;
    }
    set.ids.clear();
    set.defs.clear();

    // Only CRLF separates rows, so a text with bare LF line ends stays a single line.
    QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeFirst(); // column titles
    for (const QString &line : qAsConst(lines)) {
        // Lines too short to hold the read columns are not field rows.
        if (line.count(QLatin1Char('\t')) < COLUMN_COUNT_READ - 1)
            continue;
        ST_PARAM_DEF def = parseLine(line);
        // A repeated id is listed twice in ids, but defs keeps only the last row.
        set.ids.append(def.id);
        set.defs.insert(def.id, def);
    }
}

// An unknown id gives a default-built definition.
ST_PARAM_DEF getParamDef(const ST_PARAM_TABLE &set, int id)
{
    const auto it = set.defs.constFind(id);
    if (it == set.defs.constEnd())
        return ST_PARAM_DEF();
    return it.value();
}

QStringList getParamValues(const ST_PARAM_TABLE &set, int id)
{
    const auto it = set.defs.constFind(id);
    if (it == set.defs.constEnd())
        return QStringList();
    const int count = it->count;
    // An invalid value yields an empty list, which is returned only when count is 0.
    QStringList values = it->value.toStringList();
    if (values.size() == count)
        return values;
    // A length mismatch gives count "0" texts; for example, 5 stored texts for a count of 6 give
    // six zeros.
    QStringList zeros;
    zeros.reserve(count);
    for (int i = 0; i < count; ++i)
        zeros.append(QStringLiteral("0"));
    return zeros;
}
