// Delete of the selected rows: the removal by blocks leaves the table, its
// colours, the current row, the selection and the title exactly as removing
// the row of the first selected cell, one at a time, does.
#include "gui/cl_generic.h"
#include "gui/cl_guimanager.h"
#include "hextest.h"
#include "sequencetest.h"

#include <QItemSelection>
#include <QLineEdit>
#include <QSignalSpy>

#include <algorithm>

using A = TestSequenceAccess;

// The row-by-row Delete: remove the row of the first selected cell until
// nothing is selected, then the change handler, the title and the new
// selection. Written out here as the yardstick of the dock's own Delete.
class TestSequenceDeleteReference
{
public:
    static void rowByRow(CL_SubWin_Sequence &d)
    {
        QItemSelectionModel *selection = d.tableView->selectionModel();
        if (!selection->hasSelection())
            return;
        d.trackDataChanges = false;
        int first = -1;
        while (selection->hasSelection()) {
            int top = INT_MAX;
            for (const QItemSelectionRange &range : selection->selection())
                if (range.isValid() && !range.isEmpty())
                    top = std::min(top, range.top());
            if (top == INT_MAX)
                break;
            if (first < 0)
                first = top;
            d.displayModel->removeRow(top);
        }
        d.trackDataChanges = true;
        d.pv_sl_OnDataChanged();
        const int rows = d.displayModel->rowCount();
        if (rows == 0) {
            d.hasFile = false;
            d.pv_fn_UpdateWindowTitle(true);
            return;
        }
        d.pv_fn_UpdateWindowTitle(false);
        d.tableView->setFocus();
        d.tableView->clearSelection();
        d.tableView->selectRow(std::min(first, rows - 1));
    }
};

namespace {

// What the user sees of the table and the dock after a Delete.
struct Outcome
{
    QList<double> displayTx;
    QList<double> internalTx;
    QList<QRgb> colours; // every cell, row by row
    int current = -1;
    QList<int> selected;
    QString title;
    QString rowCountLabel;
    bool saved = false;

    bool operator==(const Outcome &o) const
    {
        return displayTx == o.displayTx && internalTx == o.internalTx && colours == o.colours &&
               current == o.current && selected == o.selected && title == o.title &&
               rowCountLabel == o.rowCountLabel && saved == o.saved;
    }
};

Outcome outcomeOf(CL_SubWin_Sequence &dock)
{
    Outcome o;
    QStandardItemModel *display = A::display(dock);
    QStandardItemModel *internal = A::internal(dock);
    for (int r = 0; r < display->rowCount(); ++r) {
        o.displayTx << A::row(display, r)[0];
        for (int c = 0; c < 6; ++c)
            o.colours << A::background(display, r, c).rgb();
    }
    for (int r = 0; r < internal->rowCount(); ++r)
        o.internalTx << A::row(internal, r)[0];
    o.current = A::view(dock)->currentIndex().row();
    for (const QModelIndex &i : A::view(dock)->selectionModel()->selectedRows())
        o.selected << i.row();
    std::sort(o.selected.begin(), o.selected.end());
    o.title = dock.windowTitle();
    o.rowCountLabel = dock.ui.label_Index_Max->text();
    o.saved = dock.saved;
    return o;
}

QString describe(const Outcome &o)
{
    QStringList tx;
    for (double v : o.displayTx)
        tx << QString::number(v);
    QStringList sel;
    for (int r : o.selected)
        sel << QString::number(r);
    return QStringLiteral("rows [%1] current %2 selected [%3] title \"%4\" label %5")
        .arg(tx.join(' '))
        .arg(o.current)
        .arg(sel.join(' '))
        .arg(o.title)
        .arg(o.rowCountLabel);
}

// A dock with n indexed rows, coloured by a validation (every third row
// invalid), tied to a file, then the given rows selected and a current row.
struct Table
{
    Table(int n, const QList<int> &rows, int current)
    {
        host.isValid = [](const QVector<float> &p) { return int(p[0]) % 3 != 1; };
        dock.pb_fn_SetHost(&host);
        dock.pb_sl_InsertSequence(indexedRows(n), true);
        A::validate(dock);
        QTRY_COMPARE(int(dock.state), int(SEQ_IDLE));
        A::hasFile(dock) = true;
        A::filePath(dock) = QStringLiteral("/nowhere/moves.txt");
        QStandardItemModel *m = A::display(dock);
        QItemSelection selection;
        for (int i = 0; i < rows.size();) {
            int j = i;
            while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
                ++j;
            selection.select(m->index(rows[i], 0), m->index(rows[j], 5));
            i = j + 1;
        }
        QItemSelectionModel *model = A::view(dock)->selectionModel();
        model->setCurrentIndex(m->index(current, 2), QItemSelectionModel::NoUpdate);
        model->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    FakeHost host;
    CL_SubWin_Sequence dock{nullptr};
};

// Rows whose Tz (the edited column) holds the value typed into the editor.
QList<int> editedCells(CL_SubWin_Sequence &dock)
{
    QList<int> rows;
    for (int r = 0; r < A::display(dock)->rowCount(); ++r)
        if (A::row(A::display(dock), r)[2] == 77.0)
            rows << r;
    return rows;
}

QList<int> everyOther(int n, int from)
{
    QList<int> rows;
    for (int r = from; r < n; r += 2)
        rows << r;
    return rows;
}

QList<int> span(int from, int to)
{
    QList<int> rows;
    for (int r = from; r <= to; ++r)
        rows << r;
    return rows;
}

} // namespace

class TestSequenceDelete : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { CL_Generic::pb_fn_InitGenericTexts(); }
    void init() { resetSequenceEnvironment(); }

    void sameEndAsRowByRow_data()
    {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("runs"); // runs of adjacent selected rows
        QTest::newRow("single row") << 12 << QList<int>{5} << 5 << 1;
        QTest::newRow("contiguous block") << 12 << span(3, 6) << 6 << 1;
        QTest::newRow("block at the end") << 12 << span(9, 11) << 1 << 1;
        QTest::newRow("block at the top") << 12 << span(0, 3) << 2 << 1;
        QTest::newRow("every other row") << 12 << everyOther(12, 0) << 4 << 6;
        QTest::newRow("every other row from 1") << 12 << everyOther(12, 1) << 11 << 6;
        QTest::newRow("first and last rows") << 12 << QList<int>{0, 11} << 0 << 2;
        QTest::newRow("all rows") << 12 << span(0, 11) << 3 << 1;
        QTest::newRow("current inside the selection") << 12 << (span(2, 4) << 8) << 3 << 2;
        QTest::newRow("current outside the selection") << 12 << (span(2, 4) << 8) << 10 << 2;
        QTest::newRow("current below the selection, at the top")
            << 12 << (span(0, 2) << 5 << 6) << 4 << 2;
        QTest::newRow("every other row of 1001") << 1001 << everyOther(1001, 0) << 500 << 501;
    }

    void sameEndAsRowByRow()
    {
        QFETCH(int, rowCount);
        QFETCH(QList<int>, selected);
        QFETCH(int, current);
        QFETCH(int, runs);
        Table reference(rowCount, selected, current);
        Table blocks(rowCount, selected, current);
        // Both start alike, colours of the validation included.
        QVERIFY(outcomeOf(reference.dock) == outcomeOf(blocks.dock));
        QCOMPARE(outcomeOf(blocks.dock).selected, selected);

        TestSequenceDeleteReference::rowByRow(reference.dock);
        // At most one removal per run of adjacent rows: the model and the
        // view pass over the table once per run at the most, not once per row.
        QSignalSpy removals(A::display(blocks.dock), &QAbstractItemModel::rowsRemoved);
        A::deleteRows(blocks.dock);
        QVERIFY2(
            removals.count() >= 1 && removals.count() <= runs,
            qPrintable(QStringLiteral("%1 removals for %2 runs").arg(removals.count()).arg(runs)));

        const Outcome expected = outcomeOf(reference.dock);
        const Outcome got = outcomeOf(blocks.dock);
        QVERIFY2(got == expected, qPrintable(QStringLiteral("\nexpected %1\n     got %2")
                                                 .arg(describe(expected), describe(got))));
        QCOMPARE(expected.displayTx.size(), rowCount - selected.size());
        QCOMPARE(A::hasFile(blocks.dock), A::hasFile(reference.dock));
    }

    void editorOpenSameEndAsRowByRow_data()
    {
        QTest::addColumn<int>("editedRow"); // the current row, edited in column 2
        QTest::newRow("edited row below both runs") << 10;
        QTest::newRow("edited row between the runs") << 4;
        QTest::newRow("edited row above both runs") << 0;
    }

    // A cell editor open, holding a value not yet written, and two runs of
    // rows selected: the typed value lands where the row-by-row Delete puts
    // it (or goes with its row).
    void editorOpenSameEndAsRowByRow()
    {
        QFETCH(int, editedRow);
        const QList<int> selected = span(2, 3) + span(6, 8);
        Table reference(12, selected, editedRow);
        Table blocks(12, selected, editedRow);
        for (Table *table : {&reference, &blocks}) {
            table->dock.show();
            QTableView *view = A::view(table->dock);
            view->edit(A::display(table->dock)->index(editedRow, 2));
            auto *editor = view->viewport()->findChild<QLineEdit *>();
            QVERIFY(editor != nullptr && editor->isVisible());
            editor->setText("77");
        }
        QVERIFY(outcomeOf(reference.dock) == outcomeOf(blocks.dock));

        TestSequenceDeleteReference::rowByRow(reference.dock);
        A::deleteRows(blocks.dock);
        const Outcome expected = outcomeOf(reference.dock);
        const Outcome got = outcomeOf(blocks.dock);
        QVERIFY2(got == expected, qPrintable(QStringLiteral("\nexpected %1\n     got %2")
                                                 .arg(describe(expected), describe(got))));
        QCOMPARE(editedCells(blocks.dock), editedCells(reference.dock));
        QCOMPARE(expected.displayTx.size(), 12 - selected.size());
    }
};

HEX_TEST_MAIN(TestSequenceDelete)
#include "tst_sequencedelete.moc"
