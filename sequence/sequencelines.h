// Looking at sequence text without splitting it into rows, so that the
// readers can go over the lines past the table's room at no real cost.
#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>

// Whether a line of a sequence text holds the six elements of a row, counted
// as the reader splits a line: at TABs, else at ';', else at spaces, a run of
// them counting as one. Works on bytes (a file) and on UTF-16 (a text).
template <typename Unit>
bool sequenceLineHoldsRow(const Unit *begin, const Unit *end)
{
    const auto holds = [begin, end](Unit ch) { return std::find(begin, end, ch) != end; };
    Unit separator = 0;
    if (holds(Unit('\t')))
        separator = Unit('\t');
    else if (holds(Unit(';')))
        separator = Unit(';');
    else if (holds(Unit(' ')))
        separator = Unit(' ');
    else
        return false;
    int elements = 0;
    bool inElement = false;
    for (const Unit *p = begin; p < end; ++p) {
        if (*p == separator) {
            inElement = false;
        } else if (!inElement) {
            inElement = true;
            if (++elements >= 6)
                return true;
        }
    }
    return false;
}

inline bool sequenceLineHoldsRow(const QString &line)
{
    const ushort *begin = line.utf16();
    return sequenceLineHoldsRow(begin, begin + line.size());
}

// Whether a character may stand in a sequence text: the digits of every
// script (which set digit), the separators, the decimal point and comma,
// the minus, the exponent's e and white space.
inline bool sequenceCharacterAllowed(QChar ch, bool &digit)
{
    if (ch.isNumber()) {
        digit = true;
        return true;
    }
    return ch == QLatin1Char('.') || ch == QLatin1Char(',') || ch == QLatin1Char('-') ||
           ch == QLatin1Char(';') || ch == QLatin1Char('e') || ch == QLatin1Char('E') ||
           ch.isSpace();
}

// Index of the first character of text that may not stand in a sequence
// text, or -1. Each run of skip met in the text (the expert header) is
// passed over. One pass over the characters, nothing allocated.
inline int sequenceBadCharacter(QStringView text, bool &digit, const QString &skip = QString())
{
    const int size = int(text.size());
    for (int i = 0; i < size; ++i) {
        if (sequenceCharacterAllowed(text.at(i), digit))
            continue;
        if (!skip.isEmpty() && text.mid(i).startsWith(skip)) {
            i += int(skip.size()) - 1;
            continue;
        }
        return i;
    }
    return -1;
}

// The 1-based line of a sequence text at which index stands, with the line
// ends the reader splits at (CR LF when crlf, else LF).
inline int sequenceLineAt(QStringView text, int index, bool crlf)
{
    int line = 1;
    for (int i = 0; i < index && i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n') &&
            (!crlf || (i > 0 && text.at(i - 1) == QLatin1Char('\r'))))
            ++line;
    }
    return line;
}
