// Writes a settings map as the INI text Qt's QSettings(IniFormat) writes for
// it, byte for byte, so that a file keeps its look whichever of the two last
// wrote it. The rules:
//
// Layout. A key is cut at its first '/' into a section and a key within it;
// keys without a section go in "[General]". Sections follow in the order of
// their names, the top level first, each after an empty line but the first;
// in each, one "key=value" line per key in the map's order. Lines end with
// LF (CR LF on Windows).
// Names. In section names and keys, letters, digits, '_', '-' and '.' are
// written as they are, '/' as '\', any other character (a UTF-16 unit) as
// "%XX" up to U+00FF and "%UXXXX" beyond, in upper-case hex. A section
// named "general" in any case is written "[%General]".
// Values. A text as it is, with one more '@' when it starts with '@', or as
// "@String(...)" when it holds a \0; a number or truth value as its text; a
// byte array as "@ByteArray(...)" holding its bytes as Latin-1; an invalid
// value as "@Invalid()"; a size, point and rectangle as "@Size(w h)",
// "@Point(x y)" and "@Rect(x y w h)". A list of texts, or a list of such
// values with other than one item, is its items joined by ", ", each escaped
// and quoted alone; an empty list is "@Invalid()". Other types, a list of
// one variant among them, are refused: Qt writes them as a binary
// "@Variant(...)", which our reader keeps as text.
// Escapes. \0 \a \b \f \n \r \t \v \" \\; any other character below U+0020
// as '\x' and its code in lower-case hex, and so every character from U+007F
// in the Latin-1 flavour and in a byte array. In the UTF-8 flavour the others
// are UTF-8, one UTF-16 unit at a time: the two halves of a character
// beyond 16 bits are dropped. A hex digit after a '\x' or \0 escape is
// escaped as '\x' too, so that the reader does not take it into the escape.
// Quotes. A text holding ';', ',' or '=', or whose escaped form starts or
// ends with a space, is put between '"'.
//
// The whole text is made in memory; the caller puts it in place.
#include "core/iniwriter.h"

#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

namespace {

#ifdef Q_OS_WIN
const char kLineEnd[] = "\r\n";
#else
const char kLineEnd[] = "\n";
#endif

const char kUpperHex[] = "0123456789ABCDEF";

bool isHexDigit(ushort u)
{
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

bool isPlainInName(ushort u)
{
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
           u == '-' || u == '.';
}

void appendName(const QString &name, QByteArray &out)
{
    for (const QChar ch : name) {
        const ushort u = ch.unicode();
        if (u == '/') {
            out += '\\';
        } else if (isPlainInName(u)) {
            out += char(u);
        } else if (u <= 0xFF) {
            out += '%';
            out += kUpperHex[u >> 4];
            out += kUpperHex[u & 0xF];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kUpperHex[(u >> shift) & 0xF];
        }
    }
}

const char *namedEscape(ushort u)
{
    switch (u) {
    case '\a':
        return "\\a";
    case '\b':
        return "\\b";
    case '\f':
        return "\\f";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    case '\v':
        return "\\v";
    case '"':
        return "\\\"";
    case '\\':
        return "\\\\";
    default:
        return nullptr;
    }
}

void appendHexEscape(ushort u, QByteArray &out)
{
    out += "\\x";
    out += QByteArray::number(u, 16);
}

// One text, escaped and quoted. utf8: characters from U+007F as UTF-8,
// else as escapes.
void appendText(const QString &text, bool utf8, QByteArray &out)
{
    QByteArray escaped;
    bool quote = false;
    // The last escape would take a hex digit that follows into its code.
    bool digitWouldJoin = false;
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        if (u == ';' || u == ',' || u == '=')
            quote = true;
        if (digitWouldJoin && isHexDigit(u)) {
            appendHexEscape(u, escaped);
            continue;
        }
        digitWouldJoin = false;
        if (u == 0) {
            escaped += "\\0";
            digitWouldJoin = true;
        } else if (const char *named = namedEscape(u)) {
            escaped += named;
        } else if (u < 0x20 || (u >= 0x7F && !utf8)) {
            appendHexEscape(u, escaped);
            digitWouldJoin = true;
        } else if (u < 0x7F) {
            escaped += char(u);
        } else if (!ch.isSurrogate()) {
            escaped += QString(ch).toUtf8();
        }
    }
    if (quote || escaped.startsWith(' ') || escaped.endsWith(' ')) {
        out += '"';
        out += escaped;
        out += '"';
    } else {
        out += escaped;
    }
}

// The text of one value; latin1 tells that it is always written with
// escapes (a byte array). False for a type our files never hold.
bool valueText(const QVariant &value, QString &text, bool &latin1)
{
    latin1 = false;
    switch (value.userType()) {
    case QMetaType::UnknownType:
        text = QStringLiteral("@Invalid()");
        return true;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        text = QLatin1String("@ByteArray(") + QLatin1String(bytes.constData(), bytes.size()) +
               QLatin1Char(')');
        latin1 = true;
        return true;
    }
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        text = value.toString();
        if (text.contains(QChar::Null))
            text = QLatin1String("@String(") + text + QLatin1Char(')');
        else if (text.startsWith(QLatin1Char('@')))
            text.prepend(QLatin1Char('@'));
        return true;
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        text = QStringLiteral("@Size(%1 %2)").arg(s.width()).arg(s.height());
        return true;
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        text = QStringLiteral("@Point(%1 %2)").arg(p.x()).arg(p.y());
        return true;
    }
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        text = QStringLiteral("@Rect(%1 %2 %3 %4)")
                   .arg(r.x())
                   .arg(r.y())
                   .arg(r.width())
                   .arg(r.height());
        return true;
    }
    default:
        return false;
    }
}

bool appendOneValue(const QVariant &value, bool utf8, QByteArray &out)
{
    QString text;
    bool latin1 = false;
    if (!valueText(value, text, latin1))
        return false;
    appendText(text, utf8 && !latin1, out);
    return true;
}

bool appendValue(const QVariant &value, bool utf8, QByteArray &out)
{
    const int type = value.userType();
    const bool isList = type == QMetaType::QStringList ||
                        (type == QMetaType::QVariantList && value.toList().size() != 1);
    if (!isList)
        return appendOneValue(value, utf8, out);
    const QVariantList items = value.toList();
    if (items.isEmpty()) {
        // Tells an empty list from a list of one empty text.
        out += "@Invalid()";
        return true;
    }
    for (int i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ", ";
        if (!appendOneValue(items.at(i), utf8, out))
            return false;
    }
    return true;
}

void appendSectionHeader(const QString &section, QByteArray &out)
{
    QByteArray name;
    appendName(section, name);
    if (name.isEmpty())
        out += "[General]";
    else if (name.compare("general", Qt::CaseInsensitive) == 0)
        out += "[%General]";
    else
        out += '[' + name + ']';
    out += kLineEnd;
}

} // namespace

bool writeIniText(const QVariantMap &map, bool utf8, QByteArray &text)
{
    // Each section's lines, in the order of the section names.
    QMap<QString, QByteArray> sections;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const int slash = it.key().indexOf(QLatin1Char('/'));
        QByteArray &lines = sections[slash < 0 ? QString() : it.key().left(slash)];
        appendName(slash < 0 ? it.key() : it.key().mid(slash + 1), lines);
        lines += '=';
        if (!appendValue(it.value(), utf8, lines))
            return false;
        lines += kLineEnd;
    }
    QByteArray out;
    for (auto it = sections.constBegin(); it != sections.constEnd(); ++it) {
        if (!out.isEmpty())
            out += kLineEnd;
        appendSectionHeader(it.key(), out);
        out += it.value();
    }
    text = out;
    return true;
}
