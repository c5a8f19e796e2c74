// Editing commands of the sequence table and its context menu.
#include "sequence/cl_subwin_sequence.h"

#include "gui/cl_guimanager.h"
#include "sequence/cl_sequencehost.h"

#include <QAction>
#include <QBrush>
#include <QHeaderView>
#include <QItemSelection>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>

namespace {
// Long enough to read a line of text.
constexpr int K_PASTE_RESULT_MS = 5000;
} // namespace

QList<int> CL_SubWin_Sequence::pv_fn_SelectedRows() const
{
    // From the ranges, not cell by cell: a block of thousands of rows is one range.
    QList<int> rows;
    const QItemSelection selection = tableView->selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        if (!range.isValid() || range.isEmpty())
            continue;
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows << r;
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int CL_SubWin_Sequence::pv_fn_InsertRows(const QList<QStringList> &rows)
{
    // The table does not change under a running validation or playback.
    if (state != SEQ_IDLE)
        return 0;
    const int room = pb_k_MaxRows - qMax(internalModel->rowCount(), displayModel->rowCount());
    const int count = qMin(rows.size(), room);
    if (count <= 0)
        return 0;
    const QModelIndex current = tableView->currentIndex();
    const int position = current.isValid() ? current.row() + 1 : 0;

    // One insertion and one change notice for the view, whatever the count.
    trackDataChanges = false;
    displayModel->insertRows(position, count);
    displayModel->blockSignals(true);
    for (int i = 0; i < count; ++i) {
        const QStringList &values = rows.at(i);
        for (int c = 0; c < 6; ++c) {
            auto *item = new QStandardItem;
            if (c < values.size())
                item->setData(values.at(c), Qt::EditRole);
            else
                item->setData(0.0, Qt::EditRole);
            displayModel->setItem(position + i, c, item);
        }
    }
    displayModel->blockSignals(false);
    emit displayModel->dataChanged(displayModel->index(position, 0),
                                   displayModel->index(position + count - 1, 5),
                                   {Qt::DisplayRole, Qt::EditRole});
    trackDataChanges = true;

    // The last new row is the current one, so further additions follow it.
    tableView->setFocus();
    tableView->clearSelection();
    tableView->selectRow(position + count - 1);
    pv_sl_OnDataChanged();
    return count;
}

void CL_SubWin_Sequence::pv_fn_SelectRows(int first, int last)
{
    const QItemSelection selection(displayModel->index(first, 0), displayModel->index(last, 5));
    tableView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void CL_SubWin_Sequence::pv_sl_AddEmptyRow()
{
    pv_sl_AddRow(QStringList());
}

void CL_SubWin_Sequence::pv_sl_DeleteTableSelectedRows()
{
    if (!tableView->selectionModel()->hasSelection())
        return;
    const QList<int> selected = pv_fn_SelectedRows();
    if (selected.isEmpty())
        return;
    const int first = selected.first();
    int runs = 1;
    for (int i = 1; i < selected.size(); ++i)
        if (selected.at(i) != selected.at(i - 1) + 1)
            ++runs;
    // The selection is read once. The selection is dropped first, since the
    // selection model would otherwise rework every one of its ranges at each
    // removal; the end is the same, a new row is selected below.
    tableView->selectionModel()->clearSelection();
    trackDataChanges = false;
    // A cell's editor is a widget on the table's viewport.
    bool editorOpen = false;
    for (QObject *child : tableView->viewport()->children()) {
        const auto *widget = qobject_cast<QWidget *>(child);
        editorOpen = editorOpen || (widget != nullptr && widget->isVisible());
    }
    if (runs == 1 || editorOpen) {
        // Each run of adjacent rows in one removal, from the bottom up so that
        // the rows still to go keep their numbers. An open editor keeps its
        // cell only through the model's own removals.
        int last = selected.size() - 1;
        while (last >= 0) {
            int top = last;
            while (top > 0 && selected.at(top - 1) == selected.at(top) - 1)
                --top;
            displayModel->removeRows(selected.at(top), last - top + 1);
            last = top - 1;
        }
    } else {
        // Every removal costs the model and the view a pass over all rows, so
        // thousands of runs would hold the window: copies of the kept rows'
        // items (with their colours) are taken, every row from the first
        // selected one on goes in one removal, and the copies come back in
        // one insertion, as an insertion of pasted rows does.
        const int total = displayModel->rowCount();
        const int columns = displayModel->columnCount();
        QVector<QStandardItem *> kept;
        kept.reserve((total - first - selected.size()) * columns);
        int next = 0;
        for (int from = first; from < total; ++from) {
            if (next < selected.size() && selected.at(next) == from) {
                ++next;
                continue;
            }
            for (int c = 0; c < columns; ++c) {
                const QStandardItem *item = displayModel->item(from, c);
                kept << (item != nullptr ? item->clone() : nullptr);
            }
        }
        const int keptRows = columns > 0 ? kept.size() / columns : 0;
        displayModel->removeRows(first, total - first);
        if (keptRows > 0) {
            displayModel->insertRows(first, keptRows);
            displayModel->blockSignals(true);
            for (int i = 0; i < kept.size(); ++i)
                if (kept.at(i) != nullptr)
                    displayModel->setItem(first + i / columns, i % columns, kept.at(i));
            displayModel->blockSignals(false);
            emit displayModel->dataChanged(displayModel->index(first, 0),
                                           displayModel->index(first + keptRows - 1, columns - 1));
        }
    }
    trackDataChanges = true;
    pv_sl_OnDataChanged();

    const int rows = displayModel->rowCount();
    if (rows == 0) {
        hasFile = false;
        pv_fn_UpdateWindowTitle(true);
        return;
    }
    pv_fn_UpdateWindowTitle(false);
    tableView->setFocus();
    tableView->clearSelection();
    tableView->selectRow(qMin(first, rows - 1));
}

void CL_SubWin_Sequence::pv_fn_SwapRows(int first, int second)
{
    const int rows = displayModel->rowCount();
    if (second < 0 || second >= rows || first < 0 || first >= rows)
        return;
    for (int c = 0; c < 6; ++c) {
        const QModelIndex a = displayModel->index(first, c);
        const QModelIndex b = displayModel->index(second, c);
        const QVariant value = a.data(Qt::EditRole);
        displayModel->setData(a, b.data(Qt::EditRole), Qt::EditRole);
        displayModel->setData(b, value, Qt::EditRole);
    }
    for (int row : {first, second}) {
        const QBrush brush(CL_GuiManager::pb_fn_GetStateColor(
            row % 2 == 0 ? E_STATE_COLOR_EVEN_ROW : E_STATE_COLOR_ODD_ROW));
        for (int c = 0; c < 6; ++c)
            displayModel->setData(displayModel->index(row, c), brush, Qt::BackgroundRole);
    }
}

void CL_SubWin_Sequence::on_toolButton_Up_clicked()
{
    const QList<int> rows = pv_fn_SelectedRows();
    if (rows.isEmpty() || rows.first() == 0)
        return;
    const int first = rows.first();
    const int last = rows.last();
    tableView->clearSelection();
    // Written with the change handling off: one rebuild for the whole move.
    trackDataChanges = false;
    for (int r = first - 1; r < last; ++r)
        pv_fn_SwapRows(r, r + 1);
    trackDataChanges = true;
    pv_fn_SelectRows(first - 1, last - 1);
    pv_sl_OnDataChanged();
}

void CL_SubWin_Sequence::on_toolButton_Down_clicked()
{
    const QList<int> rows = pv_fn_SelectedRows();
    if (rows.isEmpty() || rows.last() + 1 >= displayModel->rowCount())
        return;
    const int first = rows.first();
    const int last = rows.last();
    tableView->clearSelection();
    trackDataChanges = false;
    for (int r = last; r >= first; --r)
        pv_fn_SwapRows(r, r + 1);
    trackDataChanges = true;
    pv_fn_SelectRows(first + 1, last + 1);
    pv_sl_OnDataChanged();
}

void CL_SubWin_Sequence::pv_sl_CopySelection()
{
    const QList<int> rows = pv_fn_SelectedRows();
    if (rows.isEmpty())
        return;
    QStringList lines;
    for (int r = rows.first(); r <= rows.last(); ++r) {
        QStringList values;
        for (int c = 0; c < 6; ++c)
            values << CL_GuiManager::pb_fn_RemoveTrailingZeros(
                pv_fn_GetCellText(displayModel, r, c));
        lines << values.join(QLatin1Char('\t'));
    }
    CL_GuiManager::pb_fn_CopyToClipboard(lines.join(QStringLiteral("\r\n")));
}

void CL_SubWin_Sequence::pv_sl_CopySequence()
{
    CL_GuiManager::pb_fn_CopyToClipboard(pb_fn_GetSequenceText(false));
}

void CL_SubWin_Sequence::pv_sl_PasteSequence()
{
    // A run reads the table row by row; it is not replaced under it.
    if (state != SEQ_IDLE)
        return;
    const QString text = CL_GuiManager::pb_fn_GetClipboardText();
    if (text.isEmpty())
        return;
    if (pv_fn_LoadSequenceText(false, text))
        pv_sl_OnDataChanged();
    pv_fn_ShowPasteResult();
    validated = false;
    pv_fn_ResetRowColors();
}

void CL_SubWin_Sequence::pv_sl_InsertSelection()
{
    if (state != SEQ_IDLE)
        return;
    const QString text = CL_GuiManager::pb_fn_GetClipboardText();
    if (text.isEmpty())
        return;
    pb_sl_InsertSequence(text, false, true, true);
    pv_fn_ShowPasteResult();
}

void CL_SubWin_Sequence::pv_fn_ShowPasteResult()
{
    // Paste and Insert here refuse a text, or leave lines and values out of
    // it, without a box: the log alone would leave the user guessing. A
    // refusal left in the bar would tell of a paste that has since worked.
    const QString text = textRefusal.isEmpty() ? textNote : textRefusal;
    if (host && !text.isEmpty())
        host->pb_fn_ShowStatusMessage(text, K_PASTE_RESULT_MS);
    else if (host && pasteResultShown)
        host->pb_fn_ShowStatusMessage(QString(), 0);
    pasteResultShown = host && !text.isEmpty();
    textRefusal.clear();
    textNote.clear();
}

void CL_SubWin_Sequence::pv_sl_DuplicateSelection()
{
    // Without a selection there is nothing of the table's own to insert.
    if (pv_fn_SelectedRows().isEmpty())
        return;
    pv_sl_CopySelection();
    pv_sl_InsertSelection();
}

void CL_SubWin_Sequence::pv_sl_ShowContextMenu(QPoint pos)
{
    auto *menu = new QMenu(this);
    connect(menu->addAction(tr("Copy selection")), &QAction::triggered, this,
            &CL_SubWin_Sequence::pv_sl_CopySelection);
    connect(menu->addAction(tr("Copy all sequence")), &QAction::triggered, this,
            &CL_SubWin_Sequence::pv_sl_CopySequence);
    connect(menu->addAction(tr("Insert here")), &QAction::triggered, this,
            &CL_SubWin_Sequence::pv_sl_InsertSelection);
    connect(menu->addAction(tr("Paste all sequence (new)")), &QAction::triggered, this,
            &CL_SubWin_Sequence::pv_sl_PasteSequence);
    const QPoint offset(tableView->verticalHeader()->width(),
                        tableView->horizontalHeader()->height());
    menu->exec(tableView->mapToGlobal(QPoint(0, 0)) + pos + offset);
    delete menu;
}
