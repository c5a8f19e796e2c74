#include "core/textiniformat.h"

#include "core/boundedread.h"
#include "core/checkedwrite.h"

#include <QBuffer>
#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTextCodec>
#include <QUuid>
#include <QVariant>

namespace {

bool isSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v';
}

bool isSpecial(char ch)
{
    return ch == '=' || ch == '\n' || ch == '\r' || ch == '\\' || ch == '"' || ch == ';';
}

// One logical line of the file, with the INI syntax's quoting, line
// continuation and ';' comments, as Qt splits it.
bool readLine(const QByteArray &data, int &dataPos, int &lineStart, int &lineLen, int &equalsPos)
{
    const int dataLen = data.size();
    bool inQuotes = false;
    equalsPos = -1;

    lineStart = dataPos;
    while (lineStart < dataLen && isSpace(data.at(lineStart)))
        ++lineStart;

    int i = lineStart;
    while (i < dataLen) {
        char ch = data.at(i);
        while (!isSpecial(ch)) {
            if (++i == dataLen)
                goto done;
            ch = data.at(i);
        }
        ++i;
        if (ch == '=') {
            if (!inQuotes && equalsPos == -1)
                equalsPos = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == lineStart + 1) {
                ++lineStart;
            } else if (!inQuotes) {
                --i;
                goto done;
            }
        } else if (ch == '\\') {
            if (i < dataLen) {
                const char next = data.at(i++);
                if (i < dataLen) {
                    const char after = data.at(i);
                    if ((next == '\n' && after == '\r') || (next == '\r' && after == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else { // ';'
            if (i == lineStart + 1) {
                while (i < dataLen && data.at(i) != '\n' && data.at(i) != '\r')
                    ++i;
                while (i < dataLen && isSpace(data.at(i)))
                    ++i;
                lineStart = i;
            } else if (!inQuotes) {
                --i;
                goto done;
            }
        }
    }
done:
    dataPos = i;
    lineLen = i - lineStart;
    return lineLen > 0;
}

// Keys: '\' separates groups, %XX and %UXXXX stand for other characters.
void unescapeKey(const QByteArray &key, int from, int to, QString &result)
{
    int i = from;
    while (i < to) {
        const int ch = uchar(key.at(i));
        if (ch == '\\') {
            result += QLatin1Char('/');
            ++i;
            continue;
        }
        if (ch != '%' || i == to - 1) {
            result += QLatin1Char(char(ch));
            ++i;
            continue;
        }
        int digits = 2;
        int first = i + 1;
        if (key.at(i + 1) == 'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        const int code = first + digits > to ? 0 : key.mid(first, digits).toInt(&ok, 16);
        if (!ok) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
}

void chopTrailingSpaces(QString &text, int limit)
{
    int n = text.size();
    while (n > limit && (text.at(n - 1) == QLatin1Char(' ') || text.at(n - 1) == QLatin1Char('\t')))
        --n;
    text.truncate(n);
}

int hexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// A value: quotes, C escapes (\n, \x.., octal) and ',' between list items.
// Returns true when the value is a list.
bool unescapeValue(const QByteArray &str, int from, int to, QString &text, QStringList &list,
                   QTextCodec *codec)
{
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    int i = from;
    int chopLimit = 0;

    const auto skipSpaces = [&]() {
        while (i < to && (str.at(i) == ' ' || str.at(i) == '\t'))
            ++i;
        chopLimit = text.size();
    };
    skipSpaces();

    while (i < to) {
        const char ch = str.at(i);
        if (ch == '\\') {
            ++i;
            if (i >= to)
                break;
            const char code = str.at(i++);
            static const char simple[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                             {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                             {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
            bool done = false;
            for (const auto &entry : simple) {
                if (code == entry[0]) {
                    text += QLatin1Char(entry[1]);
                    done = true;
                    break;
                }
            }
            if (done) {
                chopLimit = text.size();
                continue;
            }
            if (code == 'x' && i < to && hexValue(str.at(i)) >= 0) {
                uint value = 0;
                while (i < to && hexValue(str.at(i)) >= 0)
                    value = (value << 4) + uint(hexValue(str.at(i++)));
                text += QChar(ushort(value));
            } else if (code >= '0' && code <= '7') {
                uint value = uint(code - '0');
                while (i < to && str.at(i) >= '0' && str.at(i) <= '7')
                    value = (value << 3) + uint(str.at(i++) - '0');
                text += QChar(ushort(value));
            } else if (code == '\n' || code == '\r') {
                if (i < to && (str.at(i) == '\n' || str.at(i) == '\r') && str.at(i) != code)
                    ++i;
            }
            // any other escaped character is dropped
            chopLimit = text.size();
        } else if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipSpaces();
        } else if (ch == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingSpaces(text, chopLimit);
            if (!isList) {
                isList = true;
                list.clear();
            }
            list.append(text);
            text.clear();
            quoted = false;
            ++i;
            skipSpaces();
        } else {
            int j = i + 1;
            while (j < to && str.at(j) != '\\' && str.at(j) != '"' && str.at(j) != ',')
                ++j;
            if (codec != nullptr)
                text += codec->toUnicode(str.constData() + i, j - i);
            else
                text += QString::fromLatin1(str.constData() + i, j - i);
            i = j;
        }
    }
    if (!quoted)
        chopTrailingSpaces(text, chopLimit);
    if (isList)
        list.append(text);
    return isList;
}

QStringList argumentsOf(const QString &text, int openAt)
{
    return text.mid(openAt + 1, text.size() - openAt - 2)
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The typed forms our files hold; every other "@" form, "@Variant(" among
// them, is kept as the text it is.
QVariant valueOf(const QString &text)
{
    if (!text.startsWith(QLatin1Char('@')))
        return text;
    if (text.endsWith(QLatin1Char(')'))) {
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return text.mid(11, text.size() - 12).toLatin1();
        if (text.startsWith(QLatin1String("@String(")))
            return text.mid(8, text.size() - 9);
        if (text == QLatin1String("@Invalid()"))
            return QVariant();
        if (text.startsWith(QLatin1String("@Size("))) {
            const QStringList args = argumentsOf(text, 5);
            if (args.size() == 2)
                return QSize(args.at(0).toInt(), args.at(1).toInt());
        } else if (text.startsWith(QLatin1String("@Point("))) {
            const QStringList args = argumentsOf(text, 6);
            if (args.size() == 2)
                return QPoint(args.at(0).toInt(), args.at(1).toInt());
        } else if (text.startsWith(QLatin1String("@Rect("))) {
            const QStringList args = argumentsOf(text, 5);
            if (args.size() == 4)
                return QRect(args.at(0).toInt(), args.at(1).toInt(), args.at(2).toInt(),
                             args.at(3).toInt());
        }
    }
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    return text;
}

QVariant listValueOf(const QStringList &items)
{
    QStringList texts = items;
    for (QString &item : texts) {
        if (!item.startsWith(QLatin1Char('@')))
            continue;
        if (item.startsWith(QLatin1String("@@"))) {
            item.remove(0, 1);
            continue;
        }
        QVariantList values;
        for (const QString &each : items)
            values.append(valueOf(each));
        return values;
    }
    return texts;
}

bool readText(QIODevice &device, QSettings::SettingsMap &map, QTextCodec *codec)
{
    // No INI file of ours is larger; an endless device put in a file's
    // place must not fill the memory.
    QByteArray data;
    if (readAtMost(device, K_PROJECT_MAX_BYTES, data) != E_READ_OK)
        return false;
    int dataPos = data.startsWith("\xef\xbb\xbf") ? 3 : 0;
    int lineStart = 0;
    int lineLen = 0;
    int equalsPos = -1;
    QString section;

    while (readLine(data, dataPos, lineStart, lineLen, equalsPos)) {
        if (data.at(lineStart) == '[') {
            const int close = data.indexOf(']', lineStart);
            const int end =
                (close == -1 || close >= lineStart + lineLen) ? lineStart + lineLen : close;
            const QByteArray name = data.mid(lineStart + 1, end - lineStart - 1).trimmed();
            section.clear();
            if (qstricmp(name.constData(), "general") != 0) {
                if (qstricmp(name.constData(), "%general") == 0)
                    section = QString::fromLatin1(name.constData() + 1);
                else
                    unescapeKey(name, 0, name.size(), section);
                section += QLatin1Char('/');
            }
            continue;
        }
        if (equalsPos == -1)
            continue;

        int keyEnd = equalsPos;
        while (keyEnd > lineStart && (data.at(keyEnd - 1) == ' ' || data.at(keyEnd - 1) == '\t'))
            --keyEnd;
        QString key = section;
        unescapeKey(data, lineStart, keyEnd, key);

        QString text;
        QStringList list;
        if (unescapeValue(data, equalsPos + 1, lineStart + lineLen, text, list, codec))
            map.insert(key, listValueOf(list));
        else
            map.insert(key, valueOf(text));
    }
    // A damaged line is skipped rather than the whole file refused, so the
    // readers can repair what is left.
    return true;
}

// Qt's INI writer, in memory: the same keys, escapes, quoting and order of
// sections and keys as QSettings::IniFormat writes them, so that files keep
// their look. The text is built whole before any of it reaches a file.
const char kHexDigits[] = "0123456789ABCDEF";

void escapedKey(const QString &key, QByteArray &result)
{
    for (const QChar qch : key) {
        uint ch = qch.unicode();
        if (ch == '/') {
            result += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                   (ch >= '0' && ch <= '9') || ch == '_' || ch == '-' || ch == '.') {
            result += char(ch);
        } else if (ch <= 0xFF) {
            result += '%';
            result += kHexDigits[ch / 16];
            result += kHexDigits[ch % 16];
        } else {
            result += "%U";
            char code[4];
            for (int i = 3; i >= 0; --i) {
                code[i] = kHexDigits[ch % 16];
                ch >>= 4;
            }
            result += QByteArray(code, 4);
        }
    }
}

void escapedString(const QString &str, QByteArray &result, QTextCodec *codec)
{
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    const bool useCodec = codec != nullptr && !str.startsWith(QLatin1String("@ByteArray(")) &&
                          !str.startsWith(QLatin1String("@Variant("));
    const int startPos = result.size();
    const QChar *unicode = str.unicode();
    for (int i = 0; i < str.size(); ++i) {
        const uint ch = unicode[i].unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        // A hex digit after a \x escape would read as part of it.
        if (escapeNextIfDigit &&
            ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))) {
            result += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case '\0':
            result += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a':
            result += "\\a";
            break;
        case '\b':
            result += "\\b";
            break;
        case '\f':
            result += "\\f";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        case '\v':
            result += "\\v";
            break;
        case '"':
        case '\\':
            result += '\\';
            result += char(ch);
            break;
        default:
            if (ch <= 0x1F || (ch >= 0x7F && !useCodec)) {
                result += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else if (useCodec) {
                result += codec->fromUnicode(&unicode[i], 1);
            } else {
                result += char(ch);
            }
        }
    }
    if (needsQuotes || (startPos < result.size() &&
                        (result.at(startPos) == ' ' || result.at(result.size() - 1) == ' '))) {
        result.insert(startPos, '"');
        result += '"';
    }
}

// The text of one plain value; false for a type our files never hold
// (Qt would write it as a binary "@Variant", which our reader keeps as text).
bool valueText(const QVariant &value, QString &text)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
        text = QStringLiteral("@Invalid()");
        return true;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        text = QLatin1String("@ByteArray(") + QLatin1String(bytes.constData(), bytes.size()) +
               QLatin1Char(')');
        return true;
    }
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Double:
        text = value.toString();
        if (text.contains(QChar::Null))
            text = QLatin1String("@String(") + text + QLatin1Char(')');
        else if (text.startsWith(QLatin1Char('@')))
            text.prepend(QLatin1Char('@'));
        return true;
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        text = QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
        return true;
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        text = QString::asprintf("@Size(%d %d)", s.width(), s.height());
        return true;
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        text = QString::asprintf("@Point(%d %d)", p.x(), p.y());
        return true;
    }
    default:
        return false;
    }
}

bool escapedValue(const QVariant &value, QByteArray &result, QTextCodec *codec)
{
    const bool isList = value.userType() == QMetaType::QStringList ||
                        (value.userType() == QMetaType::QVariantList && value.toList().size() != 1);
    if (!isList) {
        QString text;
        if (!valueText(value, text))
            return false;
        escapedString(text, result, codec);
        return true;
    }
    const QVariantList items = value.toList();
    if (items.isEmpty()) {
        // Tells an empty list from a list of one empty text.
        result += "@Invalid()";
        return true;
    }
    for (int i = 0; i < items.size(); ++i) {
        QString text;
        if (!valueText(items.at(i), text))
            return false;
        if (i != 0)
            result += ", ";
        escapedString(text, result, codec);
    }
    return true;
}

bool iniText(const QSettings::SettingsMap &map, bool utf8, QByteArray &text)
{
#ifdef Q_OS_WIN
    const QByteArray eol("\r\n");
#else
    const QByteArray eol("\n");
#endif
    QTextCodec *codec = utf8 ? QTextCodec::codecForName("UTF-8") : nullptr;
    // Sections in the order of their names, the top level first; keys in
    // their order within each.
    QMap<QString, QByteArray> sections;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const int slash = it.key().indexOf(QLatin1Char('/'));
        const QString section = slash == -1 ? QString() : it.key().left(slash);
        const QString key = slash == -1 ? it.key() : it.key().mid(slash + 1);
        QByteArray &block = sections[section];
        escapedKey(key, block);
        block += '=';
        if (!escapedValue(it.value(), block, codec))
            return false;
        block += eol;
    }
    QByteArray out;
    bool first = true;
    for (auto it = sections.constBegin(); it != sections.constEnd(); ++it) {
        QByteArray name;
        escapedKey(it.key(), name);
        if (name.isEmpty())
            name = "[General]";
        else if (name.compare("general", Qt::CaseInsensitive) == 0)
            name = "[%General]";
        else
            name = '[' + name + ']';
        if (!first)
            out += eol;
        first = false;
        out += name + eol + it.value();
    }
    text = out;
    return true;
}

bool writeText(QIODevice &device, const QSettings::SettingsMap &map, bool utf8)
{
    QByteArray text;
    return iniText(map, utf8, text) && device.write(text) == text.size();
}

// Reads as the format does, but never writes: a settings object of it
// keeps its changes in memory.
bool refuseWrite(QIODevice &, const QSettings::SettingsMap &)
{
    return false;
}

bool readLatin1(QIODevice &device, QSettings::SettingsMap &map)
{
    return readText(device, map, nullptr);
}

bool writeLatin1(QIODevice &device, const QSettings::SettingsMap &map)
{
    return writeText(device, map, false);
}

bool readUtf8(QIODevice &device, QSettings::SettingsMap &map)
{
    return readText(device, map, QTextCodec::codecForName("UTF-8"));
}

bool writeUtf8(QIODevice &device, const QSettings::SettingsMap &map)
{
    return writeText(device, map, true);
}

} // namespace

QSettings::Format textIniFormat(bool utf8)
{
    // Registered on first use; the standalone INI is read during static
    // initialisation, so no global may hold these.
    static const QSettings::Format latin1 =
        QSettings::registerFormat(QStringLiteral("ini"), readLatin1, writeLatin1);
    static const QSettings::Format utf8Format =
        QSettings::registerFormat(QStringLiteral("ini"), readUtf8, writeUtf8);
    return utf8 ? utf8Format : latin1;
}

QSettings::Format textIniReadOnlyFormat(bool utf8)
{
    static const QSettings::Format latin1 =
        QSettings::registerFormat(QStringLiteral("ini"), readLatin1, refuseWrite);
    static const QSettings::Format utf8Format =
        QSettings::registerFormat(QStringLiteral("ini"), readUtf8, refuseWrite);
    return utf8 ? utf8Format : latin1;
}

bool writeSettingsFile(const QString &path, const QSettings::SettingsMap &map, bool utf8,
                       qint64 maxBytes)
{
    QByteArray text;
    if (!iniText(map, utf8, text)) {
        qWarning().noquote()
            << QStringLiteral("File '%1' was not written: a value has a form the file cannot hold")
                   .arg(path);
        return false;
    }
    // Re-escaping can make the text longer than the file it came from; a
    // file the reader would then refuse must not take the old one's place.
    if (text.size() > maxBytes) {
        qWarning().noquote()
            << QStringLiteral("File '%1' was not written: its text of %2 bytes is larger than "
                              "the %3 bytes the program reads; the file is left as it was")
                   .arg(path)
                   .arg(text.size())
                   .arg(maxBytes);
        return false;
    }
    return writeFileChecked(path, text);
}

void fillSettings(QSettings &settings, const QSettings::SettingsMap &map)
{
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        settings.setValue(it.key(), it.value());
}

QSettings::SettingsMap settingsMapOf(QSettings &settings)
{
    QSettings::SettingsMap map;
    const QString group = settings.group();
    while (!settings.group().isEmpty())
        settings.endGroup();
    for (const QString &key : settings.allKeys())
        map.insert(key, settings.value(key));
    if (!group.isEmpty())
        settings.beginGroup(group);
    return map;
}

QSettings::SettingsMap textIniMapOf(const QByteArray &text, bool utf8)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    QSettings::SettingsMap map;
    readText(buffer, map, utf8 ? QTextCodec::codecForName("UTF-8") : nullptr);
    return map;
}

QString inMemorySettingsPath()
{
    // In a folder that does not exist, so that nothing is ever created there;
    // a name of its own each time, so that no settings object shares another
    // one's unwritten changes.
    return QDir::tempPath() + QStringLiteral("/.taloryn-in-memory-%1/settings.ini")
                                  .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
}
