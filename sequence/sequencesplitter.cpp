/*
 * split takes the lines of a whole text into rows through addLine while rowList is short of room;
 * past it, scanRest only tests characters and counts lines, and a load looks at the remaining
 * lines for one more row. Callers that feed the rest in pieces call continueRest first, which sets
 * where the line count and line ends stand, then scanRest for each piece. The first refusal
 * records its kind and line and ends the split.
 */
#include "sequence/sequencesplitter.h"

#include "core/sequenceconfig.h"
#include "gui/cl_guimanager.h"
#include "sequence/cl_subwin_sequence.h"
#include "sequence/sequencelines.h"

namespace {

// The elements of a line that must be numbers: the pose, and for an expert
// row the configuration that validation and moves apply.
bool elementsAreNumbers(const QStringList &elements, int count)
{
    // Only the first count elements are tested; any element after them is not.
    const int n = qMin(count, elements.size());
    for (int i = 0; i < n; ++i) {
        if (!CL_GuiManager::pb_fn_IsValidNumber(elements.at(i)))
            return false;
    }
    return true;
}

// A line that shows nothing (only white space) is no line the user wrote.
bool isBlank(QStringView line)
{
    for (const QChar ch : line)
        if (!ch.isSpace())
            return false;
    return true;
}

} // namespace

QString sequenceShownCharacter(QStringView text, int index)
{
    const QChar ch = text.at(index);
    // A surrogate pair is shown as its one character, any other unprintable character as its code:
    // a TAB gives U+0009.
    if (ch.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
        return text.mid(index, 2).toString();
    if (ch.isPrint())
        return QString(ch);
    return QStringLiteral("U+%1").arg(ch.unicode(), 4, 16, QLatin1Char('0')).toUpper();
}

SequenceSplitter::SequenceSplitter(E_SEQUENCE_SPLIT mode, int room)
    : mode(mode),
      room(qMax(0, room)),
      header(mode == E_SPLIT_LOAD ? CL_SubWin_Sequence::pb_fn_ExpertHeader() : QString())
{}

bool SequenceSplitter::refuseCharacter(QStringView text, int index, qint64 line)
{
    faultKind = E_FAULT_CHARACTER;
    faultAt = line;
    faultChar = text.at(index);
    faultText = sequenceShownCharacter(text, index);
    return false;
}

bool SequenceSplitter::addLine(QStringView line, qint64 number)
{
    // Only the first line can hold the header, and only in a load; that line alone decides whether
    // the whole text is expert.
    const bool headerLine = mode == E_SPLIT_LOAD && firstLine && line.contains(header);
    if (firstLine)
        isExpert = headerLine;
    firstLine = false;
    // The header is no data; anything else on its line is tested as data.
    const int bad = sequenceBadCharacter(line, anyDigit, isExpert ? header : QString());
    if (bad >= 0)
        return refuseCharacter(line, bad, number);
    if (headerLine)
        return true;
    const QStringList elements = CL_GuiManager::pb_fn_SplitLine(line.toString(), true);
    // In a load a short line is left out, and counted only when it shows something; fewerFirstLine
    // keeps the number of the first one counted.
    if (mode == E_SPLIT_LOAD && elements.size() < 6) {
        if (!isBlank(line) && fewerCount++ == 0)
            fewerFirstLine = number;
        return true;
    }
    if (!elementsAreNumbers(elements, isExpert ? K_SEQUENCE_CONFIG_SIZE : 6)) {
        faultKind = E_FAULT_NOT_A_NUMBER;
        faultAt = number;
        faultLineCopy = line.toString();
        return false;
    }
    // An expert row's values after the pose are its configuration.
    if (!isExpert && elements.size() > 6 && moreCount++ == 0) {
        moreFirstLine = number;
        moreFirstValues = elements.size();
    }
    rowList << elements;
    return true;
}

bool SequenceSplitter::split(QStringView text)
{
    const bool crlf = text.contains(QStringLiteral("\r\n"));
    const QString lineEnd = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    qint64 lineNumber = 0;
    int from = 0;
    // Lines are taken until the rows fill room; an empty line is neither a row nor a fault, but
    // still counts for the line numbers.
    while (from < text.size() && rowList.size() < room) {
        int to = text.indexOf(lineEnd, from);
        if (to < 0)
            to = text.size();
        ++lineNumber;
        const QStringView line = text.mid(from, to - from);
        from = to + lineEnd.size();
        if (!line.isEmpty() && !addLine(line, lineNumber))
            return false;
    }
    if (from >= text.size())
        return true;
    continueRest(lineNumber + 1, crlf, isExpert);
    if (scanRest(text.mid(from), true) < 0)
        return false;
    if (mode == E_SPLIT_LOAD) {
        const ushort *begin = reinterpret_cast<const ushort *>(text.utf16());
        // The remaining lines are tested one by one until the first that holds six elements.
        for (int at = from; at < text.size() && !extraRows;) {
            int to = text.indexOf(lineEnd, at);
            if (to < 0)
                to = text.size();
            extraRows = sequenceLineHoldsRow(begin + at, begin + to);
            at = to + lineEnd.size();
        }
    }
    return true;
}

void SequenceSplitter::continueRest(qint64 line, bool crlf, bool expert)
{
    restLine = line;
    restCrlf = crlf;
    isExpert = expert;
    firstLine = false;
    afterCr = false;
}

int SequenceSplitter::scanRest(QStringView piece, bool atEnd)
{
    const QString skip = isExpert ? header : QString();
    const int bad = sequenceBadCharacter(piece, anyDigit, skip);
    // A header cut by the end of the piece is judged with the next one.
    const int scanned = bad < 0 ? int(piece.size()) : bad;
    // headerCut: the refused character starts a prefix of the header that runs to the piece's end,
    // so the scan stops there and the next piece begins with it.
    const bool headerCut = bad >= 0 && !atEnd && !skip.isEmpty() && skip.startsWith(piece.mid(bad));
    for (int i = 0; i < scanned; ++i) {
        const QChar ch = piece.at(i);
        // With CR LF ends a LF counts only right after a CR, and afterCr carries that across
        // pieces.
        if (ch == QLatin1Char('\n') && (!restCrlf || afterCr))
            ++restLine;
        afterCr = ch == QLatin1Char('\r');
    }
    if (bad >= 0 && !headerCut) {
        refuseCharacter(piece, bad, restLine);
        return -1;
    }
    return scanned;
}
