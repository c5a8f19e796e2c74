// The one split of a sequence text into rows, shared by the loader (files,
// the autosave, the clipboard, a project's rows), Insert here and the file
// reader. Lines are split into rows only while the table has room; the rest
// of a text of any length is only tested for its characters (one of them
// anywhere refuses the whole text) and, for a whole text, looked at for one
// more row.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

enum E_SEQUENCE_SPLIT
{
    // A load: a first line with the expert header makes the text expert; a
    // line of fewer than six values is left out.
    E_SPLIT_LOAD,
    // An insertion: every line not empty is a row, the expert form unknown.
    E_SPLIT_APPEND
};

enum E_SEQUENCE_FAULT
{
    E_FAULT_NONE,
    E_FAULT_CHARACTER,   // a character that may not stand in a sequence text
    E_FAULT_NOT_A_NUMBER // a value of a row that is no number
};

// A character of text for a message: itself when it can be shown, else its code.
QString sequenceShownCharacter(QStringView text, int index);

class SequenceSplitter
{
public:
    SequenceSplitter(E_SEQUENCE_SPLIT mode, int room);

    // A text given whole: its lines, at CR LF when it holds one, else at LF.
    // False when the text is refused.
    bool split(QStringView text);

    // The rest of a text whose rows were taken elsewhere, given in pieces:
    // line is the number of the line the rest starts in, expert whether the
    // text is expert. Each call scans what it can of piece and returns how
    // many characters it took (an expert header cut by the piece's end is
    // left for the next call to judge), or -1 once the text is refused;
    // atEnd tells that no piece follows.
    void continueRest(qint64 line, bool crlf, bool expert);
    int scanRest(QStringView piece, bool atEnd);

    const QList<QStringList> &rows() const { return rowList; }
    bool expert() const { return isExpert; }
    // A digit stands anywhere in what was looked at.
    bool digit() const { return anyDigit; }
    // A line past the room holds a row (a whole text only).
    bool moreRows() const { return extraRows; }

    // The first fault: its kind, its 1-based line, the character (itself and
    // as a message shows it) and the text of the line when a value is no number.
    E_SEQUENCE_FAULT fault() const { return faultKind; }
    qint64 faultLine() const { return faultAt; }
    QChar faultCharacter() const { return faultChar; }
    QString faultShown() const { return faultText; }
    QString faultLineText() const { return faultLineCopy; }

    // What a load or an insertion leaves out of the rows it takes: lines
    // with more than six values (their first, and its count of values), and
    // lines left out with fewer than six values (a load only, the expert
    // rows' configuration not counted).
    int linesWithMore() const { return moreCount; }
    qint64 firstLineWithMore() const { return moreFirstLine; }
    int valuesOfFirstLineWithMore() const { return moreFirstValues; }
    int linesWithFewer() const { return fewerCount; }
    qint64 firstLineWithFewer() const { return fewerFirstLine; }

private:
    bool addLine(QStringView line, qint64 number);
    bool refuseCharacter(QStringView text, int index, qint64 line);

    E_SEQUENCE_SPLIT mode;
    int room;
    QString header;
    QList<QStringList> rowList;
    bool isExpert = false;
    bool firstLine = true;
    bool anyDigit = false;
    bool extraRows = false;
    // The rest's line ends and where the scan stands in them.
    bool restCrlf = false;
    bool afterCr = false;
    qint64 restLine = 1;

    E_SEQUENCE_FAULT faultKind = E_FAULT_NONE;
    qint64 faultAt = 0;
    QChar faultChar;
    QString faultText;
    QString faultLineCopy;

    int moreCount = 0;
    qint64 moreFirstLine = 0;
    int moreFirstValues = 0;
    int fewerCount = 0;
    qint64 fewerFirstLine = 0;
};
