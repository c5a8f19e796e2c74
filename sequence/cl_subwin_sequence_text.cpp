// Sequence text: validity test, writer, reader and insertion.
#include "sequence/cl_subwin_sequence.h"

#include "gui/cl_guimanager.h"
#include "gui/cl_popupmanager.h"
#include "sequence/sequencelines.h"
#include "sequence/sequencesplitter.h"

#include <QDebug>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// Lines of a sequence text: CR LF when the text holds one (a lone LF then
// stays inside its line), else LF; a text without line end is one line.
QStringList splitTextLines(const QString &text)
{
    // CR LF is tested first. SkipEmptyParts drops blank lines, e.g. "a\r\n\r\nb" gives two lines.
    if (text.contains(QStringLiteral("\r\n")))
        return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Built once: 31 tab-separated column names. These are the six pose values, payload mass and
// centre of gravity, gravity vector, user frame, object frame, force and torque.
QString CL_SubWin_Sequence::pb_fn_ExpertHeader()
{
    static const QString header = QStringList{QStringLiteral("X_(mm)"),
                                              QStringLiteral("Y_(mm)"),
                                              QStringLiteral("Z_(mm)"),
                                              QStringLiteral("Rx_(deg)"),
                                              QStringLiteral("Ry_(deg)"),
                                              QStringLiteral("Rz_(deg)"),
                                              QStringLiteral("Payload_Mass_(kg)"),
                                              QStringLiteral("Payload_CoG_X_(mm)"),
                                              QStringLiteral("Payload_CoG_Y_(mm)"),
                                              QStringLiteral("Payload_CoG_Z_(mm)"),
                                              QStringLiteral("Mounting_GravityVct_X"),
                                              QStringLiteral("Mounting_GravityVct_Y"),
                                              QStringLiteral("Mounting_GravityVct_Z"),
                                              QStringLiteral("CS_User_X_(mm)"),
                                              QStringLiteral("CS_User_Y_(mm)"),
                                              QStringLiteral("CS_User_Z_(mm)"),
                                              QStringLiteral("CS_User_Rx_(deg)"),
                                              QStringLiteral("CS_User_Ry_(deg)"),
                                              QStringLiteral("CS_User_Rz_(deg)"),
                                              QStringLiteral("CS_Object_X_(mm)"),
                                              QStringLiteral("CS_Object_Y_(mm)"),
                                              QStringLiteral("CS_Object_Z_(mm)"),
                                              QStringLiteral("CS_Object_Rx_(deg)"),
                                              QStringLiteral("CS_Object_Ry_(deg)"),
                                              QStringLiteral("CS_Object_Rz_(deg)"),
                                              QStringLiteral("Force_X_(N)"),
                                              QStringLiteral("Force_Y_(N)"),
                                              QStringLiteral("Force_Z_(N)"),
                                              QStringLiteral("Torque_X_(N.m)"),
                                              QStringLiteral("Torque_Y_(N.m)"),
                                              QStringLiteral("Torque_Z_(N.m)")}
                                      .join(QLatin1Char('\t'));
    return header;
}

// A bad character refuses the text and reports the character with its line number; the line count
// follows CR LF when the text holds one. Otherwise the text must be non-empty and hold at least
// one digit.
bool CL_SubWin_Sequence::pb_fn_IsValidSequenceText(QString text)
{
    bool digit = false;
    const int bad = sequenceBadCharacter(text, digit);
    if (bad >= 0)
        return pv_fn_RefuseCharacter(
            sequenceShownCharacter(text, bad),
            sequenceLineAt(text, bad, text.contains(QStringLiteral("\r\n"))));
    return !text.isEmpty() && digit;
}

// The message is logged and kept in textRefusal. Returning false lets callers return this call
// directly.
bool CL_SubWin_Sequence::pv_fn_RefuseCharacter(const QString &shown, qint64 line)
{
    qInfo().noquote() << QStringLiteral("Invalid character in sequence text: '%1' (line %2)")
                             .arg(shown)
                             .arg(line);
    textRefusal = tr("Sequence not pasted: line %1 holds the character '%2'.").arg(line).arg(shown);
    return false;
}

bool CL_SubWin_Sequence::pv_fn_RefuseSplit(const SequenceSplitter &split)
{
    // A fault other than a bad character is reported as a value that is not a number.
    if (split.fault() == E_FAULT_CHARACTER)
        return pv_fn_RefuseCharacter(split.faultShown(), split.faultLine());
    textRefusal = tr("Sequence not pasted: line %1 holds a value that is not a number.")
                      .arg(split.faultLine());
    return false;
}

// Reports ignored extra values and left-out short lines, in singular or plural form. Without
// either, it returns an empty string, so no note is shown.
QString CL_SubWin_Sequence::pv_fn_LeftOutNote(const SequenceSplitter &split)
{
    QStringList parts;
    const int more = split.linesWithMore();
    if (more == 1)
        parts << tr("Line %1: %2 values, those after the sixth ignored.")
                     .arg(split.firstLineWithMore())
                     .arg(split.valuesOfFirstLineWithMore());
    else if (more > 1)
        parts << tr("%1 lines with more than six values (the first: line %2), those after the "
                    "sixth ignored.")
                     .arg(more)
                     .arg(split.firstLineWithMore());
    const int fewer = split.linesWithFewer();
    if (fewer == 1)
        parts << tr("1 line with fewer than six values left out (line %1).")
                     .arg(split.firstLineWithFewer());
    else if (fewer > 1)
        parts << tr("%1 lines with fewer than six values left out (the first: line %2).")
                     .arg(fewer)
                     .arg(split.firstLineWithFewer());
    if (parts.isEmpty())
        return QString();
    return tr("Sequence pasted.") + QLatin1Char(' ') + parts.join(QLatin1Char(' '));
}

// Rows are joined by CR LF with no line end after the last row, and cells by tabs. Trailing zeros
// are removed from each value; the reserve assumes about 8 characters per cell.
QString CL_SubWin_Sequence::pb_fn_GetSequenceText(bool internalUnits)
{
    QStandardItemModel *model = internalUnits ? internalModel : displayModel;
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    QString text;
    text.reserve(rows * columns * 8);
    for (int r = 0; r < rows; ++r) {
        if (r > 0)
            text += QStringLiteral("\r\n");
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                text += QLatin1Char('\t');
            text += CL_GuiManager::pb_fn_RemoveTrailingZeros(pv_fn_GetCellText(model, r, c));
        }
    }
    return text;
}

// Outside expert mode this is the plain text of the internal model.
QString CL_SubWin_Sequence::pv_fn_GetFileText()
{
    if (!expert)
        return pb_fn_GetSequenceText(true);
    // The rows are unchanged since the expert load (any edit leaves expert
    // mode), so the pose columns and the stored rows agree.
    QString text = pb_fn_ExpertHeader();
    const int rows = internalModel->rowCount();
    for (int r = 0; r < rows; ++r) {
        text += QStringLiteral("\r\n");
        for (int c = 0; c < 6; ++c) {
            if (c > 0)
                text += QLatin1Char('\t');
            text +=
                CL_GuiManager::pb_fn_RemoveTrailingZeros(pv_fn_GetCellText(internalModel, r, c));
        }
        // A row without a stored expert row gets only its six pose values.
        if (r < expertRows.size()) {
            const QStringList &elements = expertRows.at(r);
            for (int i = 6; i < elements.size(); ++i)
                text += QLatin1Char('\t') + elements.at(i);
        }
    }
    return text;
}

bool CL_SubWin_Sequence::pv_fn_LoadSequenceText(bool internalUnits, QString text)
{
    // Only the lines the table has room for are split into rows; the rest
    // of a text of any length is tested for its characters and looked at for
    // one more row, which the limit message then reports.
    textRefusal.clear();
    textNote.clear();
    SequenceSplitter split(E_SPLIT_LOAD, pb_k_MaxRows);
    if (!split.split(text)) {
        if (split.fault() == E_FAULT_NOT_A_NUMBER)
            qWarning().noquote() << QStringLiteral(
                                        "Sequence line holds a value that is not a number: '%1'")
                                        .arg(split.faultLineText());
        // Nothing in the table has changed when a split fails.
        return pv_fn_RefuseSplit(split);
    }
    const QList<QStringList> &rows = split.rows();
    const bool isExpert = split.expert();
    const bool extraRows = split.moreRows();
    if (rows.isEmpty()) {
        textRefusal = tr("Sequence not pasted: no line holds the six values of a row.");
        return false;
    }

    // The text is good: only now does the table change.
    const int n = qMin(rows.size(), pb_k_MaxRows);
    // Expert mode follows the text just read. The stored rows keep every column, not just the six
    // pose values.
    pv_fn_SetExpert(isExpert);
    if (isExpert)
        expertRows = rows.mid(0, n);

    QStandardItemModel *model = internalUnits ? internalModel : displayModel;
    trackDataChanges = false;
    // The row count changes before signals are blocked, so the view is told of added or removed
    // rows. Only the cell writes are quiet.
    model->setRowCount(n);
    model->blockSignals(true);
    for (int r = 0; r < n; ++r) {
        const QStringList &elements = rows.at(r);
        for (int c = 0; c < 6; ++c)
            model->setData(model->index(r, c), elements.at(c), Qt::EditRole);
    }
    model->blockSignals(false);
    emit model->dataChanged(model->index(0, 0), model->index(n - 1, 5),
                            {Qt::DisplayRole, Qt::EditRole});
    trackDataChanges = true;
    // The note is built only after the table has taken the rows.
    textNote = pv_fn_LeftOutNote(split);

    if (extraRows) {
        const QString warning = tr("The maximum limit of %1 rows has been reached. The extra "
                                   "lines have been ignored.")
                                    .arg(pb_k_MaxRows);
        // A box opened while the window is being built would run the start-up
        // before the window exists: the restore logs it and shows it later.
        if (restoringAutosave) {
            qWarning().noquote() << warning;
            restoreWarning = warning;
        } else {
            CL_PopUpManager::pb_fn_PopUp(warning, E_POPUP_WARNING);
        }
    }
    return true;
}

void CL_SubWin_Sequence::pb_sl_InsertSequence(QString sequence, bool isSaved, bool append,
                                              bool afterSelection)
{
    // Replacing loads into the internal model, then refreshes the display, marks the sequence
    // unvalidated, resets the colours, updates the title and selects the first row.
    if (!append) {
        if (!pv_fn_LoadSequenceText(true, sequence)) {
            qWarning("Sequence to load invalid");
            return;
        }
        pv_fn_RefreshDisplay();
        pv_sl_OnDataChanged();
        validated = false;
        pv_fn_ResetRowColors();
        pv_fn_UpdateWindowTitle(isSaved);
        pv_fn_SelectFirstRow();
        return;
    }

    // Only the lines the table has room for are split into rows; the rest is
    // tested for its characters alone, so that a bad one anywhere refuses the
    // text, and is then ignored without a message.
    textRefusal.clear();
    textNote.clear();
    // Room left is the limit minus the larger of the two models' row counts, never below 0.
    const int room =
        qMax(0, pb_k_MaxRows - qMax(displayModel->rowCount(), internalModel->rowCount()));
    SequenceSplitter split(E_SPLIT_APPEND, room);
    // A failed split goes through pv_fn_RefuseSplit, which sets the message and returns false.
    bool valid = split.split(sequence) || pv_fn_RefuseSplit(split);
    // A text that splits but holds no digit is refused as well.
    if (valid && !split.digit()) {
        textRefusal = tr("Sequence not pasted: no line holds the six values of a row.");
        valid = false;
    }
    if (!valid) {
        qWarning("Sequence to add invalid");
        return;
    }
    // Also into a full table: the selection moves, then the lines are ignored.
    if (!afterSelection) {
        // Without afterSelection, the last row is selected before the rows are inserted; an empty
        // table leaves no selection.
        tableView->setFocus();
        tableView->clearSelection();
        if (displayModel->rowCount() > 0)
            tableView->selectRow(displayModel->rowCount() - 1);
    }
    pv_fn_InsertRows(split.rows());
    // The note is set after the insertion.
    textNote = pv_fn_LeftOutNote(split);
}

void CL_SubWin_Sequence::pv_sl_InsertGeneratedSequence(QString sequence, bool isSaved, bool append,
                                                       bool afterSelection)
{
    // Replacing passes the text on unchanged, since the loader writes the internal model.
    if (append) {
        // Appended rows are read in the display units.
        QStringList lines = splitTextLines(sequence);
        for (QString &line : lines) {
            QStringList elements = CL_GuiManager::pb_fn_SplitLine(line, true);
            // Only the first six values that parse as numbers are converted. Columns 0 to 2 use
            // the mm conversion and 3 to 5 the degree conversion, written with 17 significant
            // digits; other values stay as they are.
            for (int c = 0; c < qMin(6, elements.size()); ++c) {
                bool ok = false;
                const double v = elements.at(c).toDouble(&ok);
                if (ok)
                    elements[c] = QString::number(
                        CL_GuiManager::pb_fn_ConvertUnit(v, c > 2 ? E_UNIT_DEG_TO_DISPLAY
                                                                  : E_UNIT_MM_TO_DISPLAY),
                        'g', 17);
            }
            line = elements.join(QLatin1Char('\t'));
        }
        // Lines are joined again with CR LF; blank lines dropped by the split do not return.
        sequence = lines.join(QStringLiteral("\r\n"));
    }
    pb_sl_InsertSequence(sequence, isSaved, append, afterSelection);
}

void CL_SubWin_Sequence::pv_sl_AddRow(QStringList values)
{
    // A single row goes through the same insertion as a pasted text, as a list of one row.
    pv_fn_InsertRows({values});
}
