// Whether a line of a sequence text holds the six elements of a row, counted
// as the reader splits a line: at TABs, else at ';', else at spaces, a run of
// them counting as one. Lets the readers stop once the table is full without
// splitting what follows. Works on bytes (a file) and on UTF-16 (a text).
#pragma once

#include <QString>

#include <algorithm>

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
