// What a validation shows in the table: the colours of every cell, the
// notices that make the view repaint them, and the row the view follows.
#include "gui/cl_generic.h"
#include "gui/cl_guimanager.h"
#include "hextest.h"
#include "sequencetest.h"

#include <set>
#include <utility>

using A = TestSequenceAccess;

class TestSequencePaint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { CL_Generic::pb_fn_InitGenericTexts(); }
    void init() { resetSequenceEnvironment(); }

    void coloursAndNoticesOfAValidation_data();
    void coloursAndNoticesOfAValidation();
    void viewFollowsTheRows();
};

void TestSequencePaint::coloursAndNoticesOfAValidation_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("batches");
    QTest::newRow("1 row") << 1 << 1;
    QTest::newRow("50 rows") << 50 << 1;
    QTest::newRow("120 rows") << 120 << 3;
}

void TestSequencePaint::coloursAndNoticesOfAValidation()
{
    QFETCH(int, rows);
    QFETCH(int, batches);
    FakeHost host;
    host.isValid = [](const QVector<float> &p) { return int(p[0]) % 7 != 3; };
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_fn_SetHost(&host);
    dock.pb_sl_InsertSequence(indexedRows(rows), true);
    QStandardItemModel *model = A::display(dock);
    // Background notices, cell by cell: every painted cell must be announced
    // to the view, or it keeps showing the old colour.
    std::set<std::pair<int, int>> announced;
    int notices = 0;
    connect(model, &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex &tl, const QModelIndex &br, const QVector<int> &roles) {
                if (!roles.contains(Qt::BackgroundRole))
                    return;
                ++notices;
                for (int r = tl.row(); r <= br.row(); ++r)
                    for (int c = tl.column(); c <= br.column(); ++c)
                        announced.insert({r, c});
            });
    A::validate(dock);
    QTRY_COMPARE(int(dock.state), int(SEQ_IDLE));
    const QColor green = CL_GuiManager::pb_fn_GetStateColor(E_STATE_COLOR_VALID);
    const QColor red = CL_GuiManager::pb_fn_GetStateColor(E_STATE_COLOR_INVALID);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 6; ++c) {
            QCOMPARE(A::background(model, r, c), r % 7 == 3 ? red : green);
            QVERIFY2(announced.count({r, c}) == 1, qPrintable(QString("%1,%2").arg(r).arg(c)));
        }
    }
    // The neutral colours at the start, then at most one notice per batch
    // of results, never one per cell.
    QVERIFY2(notices >= 2 && notices <= 1 + batches, qPrintable(QString::number(notices)));
    // Painting is no edit.
    QCOMPARE(dock.windowTitle(), QString("Sequence"));
    QVERIFY(A::validated(dock));
}

void TestSequencePaint::viewFollowsTheRows()
{
    FakeHost host;
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_fn_SetHost(&host);
    dock.pb_sl_InsertSequence(indexedRows(120), true);
    QList<int> currentAtCheck;
    host.onCheck = [&] { currentAtCheck << A::view(dock)->currentIndex().row(); };
    A::validate(dock);
    QTRY_COMPARE(int(dock.state), int(SEQ_IDLE));
    // The current row moves to every 50th row as it is checked.
    QCOMPARE(currentAtCheck.size(), 120);
    for (int r = 0; r < 120; ++r)
        QCOMPARE(currentAtCheck[r], (r / 50) * 50);
    // At the end the last row is the current one and nothing is selected.
    QCOMPARE(A::view(dock)->currentIndex().row(), 119);
    QVERIFY(!A::view(dock)->selectionModel()->hasSelection());
}

HEX_TEST_MAIN(TestSequencePaint)
#include "tst_sequencepaint.moc"
