// Reads the INI text of our settings files into the map Qt's
// QSettings(IniFormat) reads from it. The rules:
//
// Lines. Spaces, tabs, CR and LF between lines are skipped; a line that starts
// with ';' is a comment up to the next CR or LF. In a line, '\' hides the
// character after it (a hidden line end, with a CR LF or LF CR pair,
// continues the line) and '"' starts or ends a quote, which may hold line
// ends and ';'. An unquoted CR or LF ends the line, and so does an unquoted
// ';', which starts a comment.
// Sections. A line starting with '[' names a section: up to the first ']'
// (or the line end), trimmed; text after the ']' is ignored. "General" in any
// case is the top level, "%General" in any case the section of that name
// without the '%'; other names are unescaped as keys are.
// Keys. A line is "key=value" at its first unquoted '='; a line without one
// is skipped. The key loses its trailing spaces and tabs; its bytes are
// Latin-1, '\' stands for '/' (a group within the section), and "%XX" or
// "%UXXXX" for the character of that hexadecimal code (read as
// QByteArray::toInt reads it); any other '%' is itself. A key read again
// replaces the earlier value: the later line counts, in the same or a
// repeated section, and for a key reached through two sections ("[a\b]"
// "c=2", then "[a]" "b\c=1" gives 1; Qt takes the section whose name sorts
// last, so 2).
// Values. Spaces and tabs before an item and after its closing quote are
// dropped, and so are those at its end that follow its last escape (a '\'
// ending the value counts as one), unless the item holds a quote. '"'
// quotes; ',' outside quotes separates the items of a list. An empty value
// is an empty text (not a null one).
// Escapes: \a \b \f \n \r \t \v \" \' \? \\; '\x' and hex digits, or '\' and
// octal digits, are one 16-bit character (\x with no digit is nothing); '\'
// and a line end (with a CR LF or LF CR pair) is a continuation; any other
// escaped character is dropped. Other bytes are Latin-1, or UTF-8 in the
// UTF-8 flavour, each run between '\', '"' and ',' decoded on its own; a
// U+FEFF is kept wherever it is (Qt drops one at the start of a run, so a
// note holding one would change at every save).
// Forms. "@ByteArray(...)" (its text as Latin-1), "@String(...)",
// "@Invalid()", "@Size(w h)", "@Point(x y)" and "@Rect(x y w h)" are those
// values; "@@" stands for a text starting with '@'. The numbers of a size,
// point or rectangle are decimal, each ended by a space or a ')', and after
// a ')' the next one starts with the same characters ("@Point(1)2)" is
// (1, 12)); with more or fewer numbers than its own, the form stays text.
// A list holding an item that starts with one '@' only is a list of
// variants, each item read as one value; else a list of texts. Any other
// "@" text stays text: "@Variant(...)" among them, which Qt decodes from a
// binary stream, where one hand-edited line can ask for an allocation of any
// size.
// Byte-order mark. A text starting with the UTF-8 mark is UTF-8 in either
// flavour. The mark is dropped; Qt keeps it in the first key when no section
// comes first, so that key would be lost. Only the text's first character is
// a mark.
//
// Cost. The text is read in one pass: every byte is looked at a bounded
// number of times. Each key holds its section's name, so a long name over
// many short keys would hold far more than the text; the characters of all
// the keys read are bounded in proportion to the text's size (inireader.h),
// and past that bound the text is damaged and holds no key. So a hostile file
// of the largest size read costs a small multiple of what a regular one of
// that size does.
#include "core/inireader.h"

#include "core/filebounds.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>

namespace {

// Between lines; a form feed or vertical tab is part of a key.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

bool isSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The character a one-letter escape stands for, or 0.
char namedCharacter(char code)
{
    static const char pairs[] = "a\ab\bf\fn\nr\rt\tv\v\"\"''??\\\\";
    for (const char *pair = pairs; *pair != 0; pair += 2)
        if (*pair == code)
            return pair[1];
    return 0;
}

// A line of the text: its bytes from begin to end, and its first unquoted
// '=' (null when it has none).
struct IniLine
{
    const char *begin = nullptr;
    const char *end = nullptr;
    const char *equals = nullptr;
};

// Cuts the text into lines, comments and blank characters left out.
class LineCutter
{
public:
    LineCutter(const char *from, const char *to) : at(from), end(to) {}

    bool next(IniLine &line)
    {
        skipBlanksAndComments();
        if (at == end)
            return false;
        line.begin = at;
        line.equals = nullptr;
        bool inQuote = false;
        while (at < end) {
            const char c = *at;
            if (!inQuote && (isLineEnd(c) || c == ';'))
                break;
            ++at;
            if (c == '\\')
                skipHidden();
            else if (c == '"')
                inQuote = !inQuote;
            else if (c == '=' && !inQuote && line.equals == nullptr)
                line.equals = at - 1;
        }
        line.end = at;
        return true;
    }

private:
    const char *at;
    const char *const end;

    void skipBlanksAndComments()
    {
        for (;;) {
            while (at < end && isBlank(*at))
                ++at;
            if (at == end || *at != ';')
                return;
            while (at < end && !isLineEnd(*at))
                ++at;
        }
    }

    // The character after a '\', and the second half of a line-end pair.
    void skipHidden()
    {
        if (at == end)
            return;
        const char hidden = *at++;
        if (at < end && isLineEnd(hidden) && isLineEnd(*at) && *at != hidden)
            ++at;
    }
};

// Appends the key text from..to to key.
void appendKey(const char *from, const char *to, QString &key)
{
    const char *at = from;
    while (at < to) {
        const char c = *at;
        if (c == '\\') {
            key += QLatin1Char('/');
            ++at;
            continue;
        }
        if (c == '%' && to - at > 1) {
            const bool wide = at[1] == 'U';
            const int digits = wide ? 4 : 2;
            const char *number = at + (wide ? 2 : 1);
            bool ok = false;
            const int code = to - number >= digits ? QByteArray(number, digits).toInt(&ok, 16) : 0;
            if (ok) {
                key += QChar(code);
                at = number + digits;
                continue;
            }
        }
        key += QLatin1Char(c);
        ++at;
    }
}

// The prefix of the keys a "[...]" line gives: empty for the top level,
// else the section's name and '/'.
QString sectionPrefix(const IniLine &line)
{
    const char *nameBegin = line.begin + 1;
    const char *nameEnd = std::find(nameBegin, line.end, ']');
    const QByteArray name = QByteArray(nameBegin, int(nameEnd - nameBegin)).trimmed();
    if (name.compare("general", Qt::CaseInsensitive) == 0)
        return QString();
    QString prefix;
    if (name.compare("%general", Qt::CaseInsensitive) == 0)
        prefix = QString::fromLatin1(name.mid(1));
    else
        appendKey(name.constData(), name.constData() + name.size(), prefix);
    return prefix + QLatin1Char('/');
}

// The texts of a value: one, or the items of a list.
struct ValueTexts
{
    QStringList items;
    bool isList = false;
};

// Reads the quoting, escapes and items of a value.
class ValueScanner
{
public:
    ValueScanner(const char *from, const char *to, bool utf8) : at(from), end(to), utf8(utf8) {}

    ValueTexts scan()
    {
        skipSpacesAndTabs();
        while (at < end) {
            const char c = *at;
            if (c == '\\') {
                readEscape();
            } else if (c == '"') {
                ++at;
                holdsQuote = true;
                inQuote = !inQuote;
                if (!inQuote)
                    skipSpacesAndTabs();
            } else if (c == ',' && !inQuote) {
                ++at;
                endItem();
                result.isList = true;
                skipSpacesAndTabs();
            } else {
                readRun();
            }
        }
        endItem();
        return result;
    }

private:
    const char *at;
    const char *const end;
    const bool utf8;
    ValueTexts result;
    QString item;
    // Trailing spaces and tabs of the item before this length stay: they
    // were escaped, or come before a skip.
    int keptLength = 0;
    bool holdsQuote = false;
    bool inQuote = false;

    void skipSpacesAndTabs()
    {
        while (at < end && isSpaceOrTab(*at))
            ++at;
        keptLength = item.size();
    }

    void endItem()
    {
        if (!holdsQuote) {
            int length = item.size();
            while (length > keptLength && (item.at(length - 1) == QLatin1Char(' ') ||
                                           item.at(length - 1) == QLatin1Char('\t')))
                --length;
            item.truncate(length);
        }
        result.items.append(item);
        item.clear();
        holdsQuote = false;
    }

    // Plain bytes up to the next '\', '"' or ',' (a quoted ',' starts a run).
    void readRun()
    {
        const char *runEnd = at + 1;
        while (runEnd < end && *runEnd != '\\' && *runEnd != '"' && *runEnd != ',')
            ++runEnd;
        if (utf8) {
            // fromUtf8 takes a leading U+FEFF for a byte-order mark and
            // drops it; here only the text's first character is one.
            while (runEnd - at >= 3 && std::equal(at, at + 3, "\xef\xbb\xbf")) {
                item += QChar(0xFEFF);
                at += 3;
            }
        }
        const int length = int(runEnd - at);
        item += utf8 ? QString::fromUtf8(at, length) : QString::fromLatin1(at, length);
        at = runEnd;
    }

    void readEscape()
    {
        ++at;
        keptLength = item.size();
        if (at == end)
            return;
        const char code = *at++;
        if (const char named = namedCharacter(code)) {
            item += QLatin1Char(named);
        } else if (code == 'x') {
            if (at < end && hexDigitValue(*at) >= 0)
                item += QChar(ushort(readNumber(16)));
        } else if (code >= '0' && code <= '7') {
            --at;
            item += QChar(ushort(readNumber(8)));
        } else if (isLineEnd(code)) {
            if (at < end && isLineEnd(*at) && *at != code)
                ++at;
        }
        keptLength = item.size();
    }

    // The digits from here on in base 16 or 8, as many as follow; the
    // character takes the low 16 bits.
    uint readNumber(int base)
    {
        uint number = 0;
        for (; at < end; ++at) {
            const int digit = hexDigitValue(*at);
            if (digit < 0 || digit >= base)
                break;
            number = number * uint(base) + uint(digit);
        }
        return number;
    }
};

// The count numbers of "@Size(w h)" and its kin, read from the character
// at "from" (after the '(') to the end of the text (its ')').
bool readNumbers(const QString &text, int from, int count, QList<int> &numbers)
{
    QStringList pieces;
    QString piece;
    for (int i = from; i < text.size() && pieces.size() <= count; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(' ')) {
            pieces.append(piece);
            piece.clear();
        } else if (c == QLatin1Char(')')) {
            // Ends a number; its characters carry on into the next one.
            pieces.append(piece);
        } else {
            piece += c;
        }
    }
    if (pieces.size() != count)
        return false;
    for (const QString &each : pieces)
        numbers.append(each.toInt());
    return true;
}

// The value one text stands for.
QVariant textValue(const QString &text)
{
    // An empty value is an empty text, not a missing one, as Qt reads it:
    // the checking readers take a null value for a missing key.
    if (text.isEmpty())
        return QString(QLatin1String(""));
    if (!text.startsWith(QLatin1Char('@')))
        return text;
    if (text.endsWith(QLatin1Char(')'))) {
        const QLatin1String bytes("@ByteArray(");
        const QLatin1String string("@String(");
        if (text.startsWith(bytes))
            return text.mid(bytes.size(), text.size() - bytes.size() - 1).toLatin1();
        if (text.startsWith(string))
            return text.mid(string.size(), text.size() - string.size() - 1);
        if (text == QLatin1String("@Invalid()"))
            return QVariant();
        QList<int> n;
        if (text.startsWith(QLatin1String("@Size(")))
            return readNumbers(text, 6, 2, n) ? QVariant(QSize(n[0], n[1])) : QVariant(text);
        if (text.startsWith(QLatin1String("@Point(")))
            return readNumbers(text, 7, 2, n) ? QVariant(QPoint(n[0], n[1])) : QVariant(text);
        if (text.startsWith(QLatin1String("@Rect(")))
            return readNumbers(text, 6, 4, n) ? QVariant(QRect(n[0], n[1], n[2], n[3]))
                                              : QVariant(text);
    }
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    return text;
}

bool startsWithOneAt(const QString &text)
{
    return text.startsWith(QLatin1Char('@')) && !text.startsWith(QLatin1String("@@"));
}

QVariant listValue(const QStringList &items)
{
    if (std::any_of(items.cbegin(), items.cend(), startsWithOneAt)) {
        QVariantList values;
        values.reserve(items.size());
        for (const QString &item : items)
            values.append(textValue(item));
        return values;
    }
    QStringList texts;
    texts.reserve(items.size());
    for (const QString &item : items)
        texts.append(item.startsWith(QLatin1String("@@")) ? item.mid(1) : item);
    return texts;
}

} // namespace

bool readIniText(const QByteArray &text, bool utf8, QVariantMap &map)
{
    map.clear();
    const char *from = text.constData();
    const char *const to = from + text.size();
    if (text.startsWith("\xef\xbb\xbf")) {
        utf8 = true;
        from += 3;
    }
    const qint64 bound = iniKeyCharsBound(text.size());
    qint64 held = 0;
    QString prefix;
    LineCutter lines(from, to);
    IniLine line;
    while (lines.next(line)) {
        if (*line.begin == '[') {
            prefix = sectionPrefix(line);
            continue;
        }
        if (line.equals == nullptr)
            continue;
        const char *keyEnd = line.equals;
        while (keyEnd > line.begin && isSpaceOrTab(keyEnd[-1]))
            --keyEnd;
        // Counted before the key is made: a byte gives at most one character.
        held += prefix.size() + (keyEnd - line.begin);
        if (held > bound) {
            map.clear();
            return false;
        }
        QString key = prefix;
        appendKey(line.begin, keyEnd, key);
        const ValueTexts texts = ValueScanner(line.equals + 1, line.end, utf8).scan();
        map.insert(key, texts.isList ? listValue(texts.items) : textValue(texts.items.first()));
    }
    return true;
}
