// Sequence text: validity test, writer, reader and insertion.
#include "sequence/cl_subwin_sequence.h"

#include "gui/cl_guimanager.h"
#include "gui/cl_popupmanager.h"

#include <QDebug>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// Lines of a sequence text: CR LF when the text holds one (a lone LF then
// stays inside its line), else LF; a text without line end is one line.
QStringList splitTextLines(const QString &text)
{
    if (text.contains(QStringLiteral("\r\n")))
        return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The elements of a line that must be numbers: the pose, and for an expert
// row the configuration that validation and moves apply.
bool elementsAreNumbers(const QStringList &elements, int count)
{
    const int n = qMin(count, elements.size());
    for (int i = 0; i < n; ++i) {
        if (!CL_GuiManager::pb_fn_IsValidNumber(elements.at(i)))
            return false;
    }
    return true;
}

} // namespace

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

bool CL_SubWin_Sequence::pb_fn_IsValidSequenceText(QString text)
{
    if (text.isEmpty())
        return false;
    bool digit = false;
    for (const QChar ch : qAsConst(text)) {
        if (ch.isNumber()) {
            digit = true;
            continue;
        }
        if (ch == QLatin1Char('.') || ch == QLatin1Char(',') || ch == QLatin1Char('-') ||
            ch == QLatin1Char(';') || ch == QLatin1Char('e') || ch == QLatin1Char('E') ||
            ch.isSpace())
            continue;
        qInfo().noquote() << QStringLiteral("Invalid character in sequence text: '%1'").arg(ch);
        return false;
    }
    return digit;
}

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
    QStringList lines = splitTextLines(text);
    const QString header = pb_fn_ExpertHeader();
    const bool isExpert = !lines.isEmpty() && lines.first().contains(header);
    if (isExpert) {
        lines.removeFirst();
        text.remove(header);
    }
    if (!pb_fn_IsValidSequenceText(text))
        return false;

    QList<QStringList> rows;
    for (const QString &line : qAsConst(lines)) {
        const QStringList elements = CL_GuiManager::pb_fn_SplitLine(line, true);
        if (elements.size() < 6)
            continue;
        if (!elementsAreNumbers(elements, isExpert ? K_SEQUENCE_CONFIG_SIZE : 6)) {
            qWarning().noquote() << QStringLiteral(
                                        "Sequence line holds a value that is not a number: '%1'")
                                        .arg(line);
            return false;
        }
        rows << elements;
    }
    if (rows.isEmpty())
        return false;

    // The text is good: only now does the table change.
    const int n = qMin(rows.size(), pb_k_MaxRows);
    pv_fn_SetExpert(isExpert);
    if (isExpert)
        expertRows = rows.mid(0, n);

    QStandardItemModel *model = internalUnits ? internalModel : displayModel;
    trackDataChanges = false;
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

    if (rows.size() > pb_k_MaxRows)
        CL_PopUpManager::pb_fn_PopUp(tr("The maximum limit of %1 rows has been reached. The extra "
                                        "lines have been ignored.")
                                         .arg(pb_k_MaxRows),
                                     E_POPUP_WARNING);
    return true;
}

void CL_SubWin_Sequence::pb_sl_InsertSequence(QString sequence, bool isSaved, bool append,
                                              bool afterSelection)
{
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

    const QStringList lines = splitTextLines(sequence);
    bool numbers = pb_fn_IsValidSequenceText(sequence);
    QList<QStringList> rows;
    rows.reserve(lines.size());
    for (int i = 0; numbers && i < lines.size(); ++i) {
        rows << CL_GuiManager::pb_fn_SplitLine(lines.at(i), true);
        numbers = elementsAreNumbers(rows.last(), 6);
    }
    if (!numbers) {
        qWarning("Sequence to add invalid");
        return;
    }
    if (!afterSelection) {
        tableView->setFocus();
        tableView->clearSelection();
        if (displayModel->rowCount() > 0)
            tableView->selectRow(displayModel->rowCount() - 1);
    }
    pv_fn_InsertRows(rows);
}

void CL_SubWin_Sequence::pv_sl_InsertGeneratedSequence(QString sequence, bool isSaved, bool append,
                                                       bool afterSelection)
{
    if (append) {
        // Appended rows are read in the display units.
        QStringList lines = splitTextLines(sequence);
        for (QString &line : lines) {
            QStringList elements = CL_GuiManager::pb_fn_SplitLine(line, true);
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
        sequence = lines.join(QStringLiteral("\r\n"));
    }
    pb_sl_InsertSequence(sequence, isSaved, append, afterSelection);
}

void CL_SubWin_Sequence::pv_sl_AddRow(QStringList values)
{
    pv_fn_InsertRows({values});
}
