// Editing commands: add, delete, up, down, duplicate, clipboard copies,
// paste and insert, and the position editor's rows.
#include "gui/cl_generic.h"
#include "gui/cl_guimanager.h"
#include "hextest.h"
#include "sequencetest.h"

#include <QItemSelection>
#include <QSignalSpy>

#include <cmath>

using A = TestSequenceAccess;

namespace {

// Collects column 0 of each row as an int, so a table can be compared by its Tx values alone; zero
// rows give an empty list.
QList<int> txColumn(CL_SubWin_Sequence &dock)
{
    QList<int> tx;
    for (int r = 0; r < A::internal(dock)->rowCount(); ++r)
        tx << int(A::row(A::internal(dock), r)[0]);
    return tx;
}

// selectedRows() reports only rows whose every column is selected, in selection order, so the
// result is sorted to compare it with a literal list.
QList<int> selectedRows(CL_SubWin_Sequence &dock)
{
    QList<int> rows;
    for (const QModelIndex &i : A::view(dock)->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Makes row current the current index, then replaces the whole selection with rows first to last
// over the six columns 0 to 5, so that each of them counts as a fully selected row.
void selectRows(CL_SubWin_Sequence &dock, int first, int last, int current)
{
    QTableView *view = A::view(dock);
    // The current index is set first because a view selects its new current item when the
    // selection mode allows it; the ClearAndSelect that follows then decides the final selection
    // alone.
    view->setCurrentIndex(A::display(dock)->index(current, 0));
    view->selectionModel()->select(
        QItemSelection(A::display(dock)->index(first, 0), A::display(dock)->index(last, 5)),
        QItemSelectionModel::ClearAndSelect);
}

// Inclusive on both ends, so range(0, 9) holds ten values; when from exceeds to the list stays
// empty, which covers the case of no rows after a block.
QList<int> range(int from, int to)
{
    QList<int> v;
    for (int i = from; i <= to; ++i)
        v << i;
    return v;
}

} // namespace

// Each test starts from a reset sequence environment, so units, clipboard and table contents do
// not carry over from one row of data to the next.
class TestSequenceEdit : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before any test, so the generic texts exist when docks build their titles and
    // messages.
    void initTestCase() { CL_Generic::pb_fn_InitGenericTexts(); }
    void init() { resetSequenceEnvironment(); }

    void rowCommands_data();
    void rowCommands();
    void addRows();
    void addFromPositionEditorInDisplayUnits();
    void fullTableRefusesAdditions();
    void copyAndPasteInOtherUnits();
    void pasteLeavesExpertAndKeepsFile();
    void emptyClipboardDoesNothing();
    void pasteAndInsertRefusedWhileRunning();
    void insertHereFollowsCurrentRow();
    void generatorAddFollowsLastRow();
    void largeDuplicate_data();
    void largeDuplicate();
    void insertUpToTheRowLimit();
    void additionToFullTableChangesNothing();
    void refusedClipboardSaysWhy_data();
    void refusedClipboardSaysWhy();
    void pasteThatWorkedClearsTheRefusal_data();
    void pasteThatWorkedClearsTheRefusal();
    void pasteSaysWhatItLeftOut_data();
    void pasteSaysWhatItLeftOut();
    void generatorAddIntoFullTableSelectsLastRow();
};

// The tables hold ten rows with Tx 0 to 9; "rows" is the Tx column after the command and
// "selected" the fully selected rows after it.
void TestSequenceEdit::rowCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QList<int>>("selected");
    // Deleting rows 5 to 7 leaves Tx 0-4, 8, 9 and selects row 5, the row that moved into the
    // first deleted place; deleting the last two selects the new last row, 7.
    QTest::newRow("delete 5-7") << "delete" << 5 << 7 << (QList<int>{0, 1, 2, 3, 4, 8, 9})
                                << QList<int>{5};
    QTest::newRow("delete last two") << "delete" << 8 << 9 << range(0, 7) << QList<int>{7};
    // Moving rows 3-4 up swaps the block with row 2, giving 0,1,3,4,2,... and the selection
    // follows the block to rows 2-3; the first row cannot move up, so nothing changes.
    QTest::newRow("up 3-4") << "up" << 3 << 4 << (QList<int>{0, 1, 3, 4, 2, 5, 6, 7, 8, 9})
                            << QList<int>{2, 3};
    QTest::newRow("up first row") << "up" << 0 << 0 << range(0, 9) << QList<int>{0};
    QTest::newRow("down 3-4") << "down" << 3 << 4 << (QList<int>{0, 1, 2, 5, 3, 4, 6, 7, 8, 9})
                              << QList<int>{4, 5};
    QTest::newRow("down last row") << "down" << 9 << 9 << range(0, 9) << QList<int>{9};
    // The copy of rows 2-3 goes in right after row 3, so the table grows to twelve rows and the
    // last copy, row 5, is selected.
    QTest::newRow("duplicate 2-3")
        << "duplicate" << 2 << 3 << (QList<int>{0, 1, 2, 3, 2, 3, 4, 5, 6, 7, 8, 9})
        << QList<int>{5};
}

// One test body for every command: it paints all cells in the valid colour, runs the command on
// the selected block and checks order, count, selection, the index label and the modified mark.
void TestSequenceEdit::rowCommands()
{
    QFETCH(QString, command);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, selected);
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence(indexedRows(10), true);
    // Row colours of a validation, to see which rows get neutral again.
    const QColor green = CL_GuiManager::pb_fn_GetStateColor(E_STATE_COLOR_VALID);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 6; ++c)
            A::display(dock)->setData(A::display(dock)->index(r, c), QBrush(green),
                                      Qt::BackgroundRole);
    // The last row of the block is also the current row, so duplicate and delete act relative to
    // the block's end.
    selectRows(dock, first, last, last);
    // The no-op cases ("up first row", "down last row") leave 0 to 9 in order, and then the title
    // must stay without the "(*)" mark.
    const bool changes = rows != range(0, 9);
    if (command == "delete")
        A::deleteRows(dock);
    else if (command == "up")
        A::up(dock);
    else if (command == "down")
        A::down(dock);
    else
        A::duplicate(dock);
    QCOMPARE(txColumn(dock), rows);
    QCOMPARE(A::display(dock)->rowCount(), rows.size());
    QCOMPARE(selectedRows(dock), selected);
    QCOMPARE(dock.ui.label_Index_Max->text(), QString::number(rows.size()));
    QCOMPARE(dock.windowTitle(), changes ? QString("Sequence (*)") : QString("Sequence"));
    // After "up 3-4" rows 2 and 3 hold moved data and fall back to the even and odd row colours,
    // while an untouched row such as 7 keeps the green painted above.
    if (command == "up" && changes) {
        // The exchanged rows lose their validity colour, the others keep it.
        QCOMPARE(A::background(A::display(dock), 2),
                 CL_GuiManager::pb_fn_GetStateColor(E_STATE_COLOR_EVEN_ROW));
        QCOMPARE(A::background(A::display(dock), 3),
                 CL_GuiManager::pb_fn_GetStateColor(E_STATE_COLOR_ODD_ROW));
        QCOMPARE(A::background(A::display(dock), 7), green);
    }
    // Duplicate also puts the duplicated block on the clipboard, tab-separated with CR LF between
    // rows and no line break after the last row.
    if (command == "duplicate")
        QCOMPARE(CL_GuiManager::pb_fn_GetClipboardText(),
                 QString("2\t0\t0\t0\t0\t0\r\n3\t0\t0\t0\t0\t0"));
}

// The two rows of ones and twos get Tx 1 and 2; an empty row is all zeros, hence the 0 at the top
// when no row is current.
void TestSequenceEdit::addRows()
{
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence("1 1 1 1 1 1\r\n2 2 2 2 2 2", true);
    A::view(dock)->setCurrentIndex(QModelIndex());
    A::addEmptyRow(dock); // no current row: at the top
    QCOMPARE(txColumn(dock), (QList<int>{0, 1, 2}));
    // With row 1 current, each added row goes after the current row and becomes current itself, so
    // 7, 8, 9 keep their order: 0,1,7,8,9,2 with row 4 selected.
    A::view(dock)->setCurrentIndex(A::display(dock)->index(1, 0));
    for (const char *v : {"7", "8", "9"})
        A::addRow(dock, {v, v, v, v, v, v});
    QCOMPARE(txColumn(dock), (QList<int>{0, 1, 7, 8, 9, 2}));
    QCOMPARE(selectedRows(dock), QList<int>{4});
    // Deleting everything gives a new table: saved and without file.
    A::hasFile(dock) = true;
    selectRows(dock, 0, 5, 5);
    A::deleteRows(dock);
    QCOMPARE(A::internal(dock)->rowCount(), 0);
    QCOMPARE(dock.windowTitle(), QString("Sequence"));
}

// Rows from the position editor come in the display units and are stored in mm and degrees: 0.25 m
// gives 250, -0.001 m gives -1, 1000 mrad gives 57.29577951308232 and -17.453292519943295 mrad
// gives -1 degree.
void TestSequenceEdit::addFromPositionEditorInDisplayUnits()
{
    G_AppConfig.Unit_trans = "m";
    G_AppConfig.Unit_rot = "mrad";
    CL_SubWin_Sequence dock(nullptr);
    emit CL_GuiManager::pb_fn_GetInstance()->pb_sg_AddToSequence(
        {"0.25", "-0.001", "0", "1000", "0", "-17.453292519943295"});
    QCOMPARE(A::internal(dock)->rowCount(), 1);
    const QVector<double> row = A::row(A::internal(dock), 0);
    const QVector<double> expected{250, -1, 0, 57.29577951308232, 0, -1};
    for (int c = 0; c < 6; ++c)
        QVERIFY2(std::fabs(row[c] - expected[c]) < 1e-9, qPrintable(QString::number(row[c])));
}

// 9999 rows is the row limit: adding an empty row or appending text to a full table changes
// nothing, and no pop-up appears.
void TestSequenceEdit::fullTableRefusesAdditions()
{
    PopUps popUps;
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence(indexedRows(9999), true);
    A::addEmptyRow(dock);
    dock.pb_sl_InsertSequence("1 1 1 1 1 1", false, true, false);
    QCOMPARE(A::internal(dock)->rowCount(), 9999);
    QVERIFY(popUps.texts.isEmpty());
    // An append that crosses the limit stops at 9999 rows.
    CL_SubWin_Sequence other(nullptr);
    // 9998 rows plus three appended lines: only the first line fits, so row 9998 gets Tx 1 and the
    // other two are dropped.
    other.pb_sl_InsertSequence(indexedRows(9998), true);
    other.pb_sl_InsertSequence("1 1 1 1 1 1\r\n2 2 2 2 2 2\r\n3 3 3 3 3 3", false, true, false);
    QCOMPARE(A::internal(other)->rowCount(), 9999);
    QCOMPARE(A::row(A::internal(other), 9998)[0], 1.0);
}

// The table stores mm and degrees while the clipboard uses the configured m and mrad, so copy
// converts out and paste converts back.
void TestSequenceEdit::copyAndPasteInOtherUnits()
{
    G_AppConfig.Unit_trans = "m";
    G_AppConfig.Unit_rot = "mrad";
    const QString rows = "250\t-1.5\t0\t30\t0\t0.001\r\n1\t2\t3\t4\t5\t6\r\n7\t8\t9\t10\t11\t12";
    CL_SubWin_Sequence source(nullptr);
    source.pb_sl_InsertSequence(rows, true);
    selectRows(source, 0, 1, 1);
    A::copySelection(source);
    // m and mrad on the clipboard: 250 mm = 0.25 m, 30 deg = 523.598775598 mrad
    QCOMPARE(CL_GuiManager::pb_fn_GetClipboardText(),
             QString("0.25\t-0.0015\t0\t523.598775598\t0\t0.017453293\r\n"
                     "0.001\t0.002\t0.003\t69.81317008\t87.2664626\t104.71975512"));
    // Paste replaces the whole target table, so its single row of fives gives way to the two
    // copied rows.
    CL_SubWin_Sequence target(nullptr);
    target.pb_sl_InsertSequence("5 5 5 5 5 5", true);
    A::paste(target);
    QCOMPARE(A::internal(target)->rowCount(), 2);
    const QVector<double> row = A::row(A::internal(target), 0);
    // 9 decimals of mrad: within 1e-9 mrad, 6e-11 degrees.
    QVERIFY(std::fabs(row[0] - 250) < 1e-9 && std::fabs(row[3] - 30) < 1e-9);
    QVERIFY(std::fabs(row[5] - 0.001) < 1e-9);
    QCOMPARE(target.windowTitle(), QString("Sequence (*)"));

    // Copying the whole sequence puts all three rows on the clipboard, two CR LF separators, and
    // the next paste yields those three rows.
    A::copySequence(source);
    QCOMPARE(CL_GuiManager::pb_fn_GetClipboardText().count("\r\n"), 2);
    A::paste(target);
    QCOMPARE(A::internal(target)->rowCount(), 3);
    QVERIFY(std::fabs(A::row(A::internal(target), 2)[5] - 12) < 1e-9);
}

// The clipboard holds the expert header and one row of 31 zeros; pasting it gives a single row and
// leaves expert mode.
void TestSequenceEdit::pasteLeavesExpertAndKeepsFile()
{
    CL_SubWin_Sequence dock(nullptr);
    A::hasFile(dock) = true;
    A::filePath(dock) = G_DataFolder + "/kept.txt";
    QStringList row;
    for (int i = 0; i < 31; ++i)
        row << "0";
    // The title keeps the file name "kept.txt" after the paste, marked modified, so the file path
    // survives the replace.
    CL_GuiManager::pb_fn_CopyToClipboard(CL_SubWin_Sequence::pb_fn_ExpertHeader() + "\r\n" +
                                         row.join('\t'));
    A::paste(dock);
    QCOMPARE(A::internal(dock)->rowCount(), 1);
    QVERIFY(!A::expert(dock));
    QCOMPARE(dock.windowTitle(), QString("Sequence (*) (kept.txt)"));
    // A refused text keeps the rows but drops the validation.
    A::validated(dock) = true;
    // Text that is not a sequence leaves the row in place but clears the validated state.
    CL_GuiManager::pb_fn_CopyToClipboard("not a sequence");
    A::paste(dock);
    QCOMPARE(A::internal(dock)->rowCount(), 1);
    QVERIFY(!A::validated(dock));
}

// An empty clipboard, and duplicate or copy with no selection, must leave both the table and the
// clipboard untouched.
void TestSequenceEdit::emptyClipboardDoesNothing()
{
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence(indexedRows(3), true);
    A::view(dock)->clearSelection();
    CL_GuiManager::pb_fn_CopyToClipboard(QString());
    A::paste(dock);
    A::insertSelection(dock);
    A::duplicate(dock); // no selection
    A::copySelection(dock);
    QCOMPARE(txColumn(dock), (QList<int>{0, 1, 2}));
    // Copy with nothing selected writes nothing, so the clipboard stays as it was set: empty.
    QCOMPARE(CL_GuiManager::pb_fn_GetClipboardText(), QString());
    QCOMPARE(dock.windowTitle(), QString("Sequence"));
}

// While a validation runs, paste, insert here and rows from the position editor are all refused.
void TestSequenceEdit::pasteAndInsertRefusedWhileRunning()
{
    FakeHost host;
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_fn_SetHost(&host);
    dock.pb_sl_InsertSequence(indexedRows(5), true);
    CL_GuiManager::pb_fn_CopyToClipboard("9 9 9 9 9 9");
    // Validation starts through the fake host; the state must be SEQ_VALIDATING before the refused
    // edits are tried.
    A::validate(dock);
    QCOMPARE(int(dock.state), int(SEQ_VALIDATING));
    A::paste(dock);
    A::insertSelection(dock);
    emit CL_GuiManager::pb_fn_GetInstance()->pb_sg_AddToSequence({"1", "1", "1", "1", "1", "1"});
    // QTRY_COMPARE keeps processing events until the validation has ended, so its result can be
    // checked.
    QTRY_COMPARE(int(dock.state), int(SEQ_IDLE));
    QCOMPARE(txColumn(dock), (QList<int>{0, 1, 2, 3, 4}));
    QVERIFY(A::validated(dock));
    // The host checked each of the five original rows, so none of the refused rows reached the
    // validation.
    QCOMPARE(host.checked.size(), 5);
}

// Rows whose Tx is first, first + 1, ...
QString rowsFrom(int first, int n)
{
    // Builds n tab-separated lines joined by CR LF, with no trailing line break; for example
    // rowsFrom(100, 2) gives Tx 100 and 101.
    QStringList lines;
    for (int r = 0; r < n; ++r)
        lines << QStringLiteral("%1\t0\t0\t0\t0\t0").arg(first + r);
    return lines.join("\r\n");
}

// Insert here puts the clipboard block right after the current row, not at the end of the table.
void TestSequenceEdit::insertHereFollowsCurrentRow()
{
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence(indexedRows(10), true);
    selectRows(dock, 3, 3, 3);
    CL_GuiManager::pb_fn_CopyToClipboard(rowsFrom(100, 3));
    // The spy records each rowsInserted signal of the display model; its arguments are parent,
    // first and last.
    QSignalSpy inserted(A::display(dock), &QAbstractItemModel::rowsInserted);
    A::insertSelection(dock);
    QCOMPARE(txColumn(dock), (QList<int>{0, 1, 2, 3, 100, 101, 102, 4, 5, 6, 7, 8, 9}));
    // The whole block goes in as one insertion.
    QCOMPARE(inserted.count(), 1);
    // The three rows went in as one block, from row 4 to row 6, just after current row 3.
    QCOMPARE(inserted.first().at(1).toInt(), 4);
    QCOMPARE(inserted.first().at(2).toInt(), 6);
    // The last new row is selected and current, so a next insertion follows it.
    QCOMPARE(selectedRows(dock), QList<int>{6});
    QCOMPARE(A::view(dock)->currentIndex().row(), 6);
    QCOMPARE(A::display(dock)->rowCount(), 13);
    QCOMPARE(dock.ui.label_Index_Max->text(), QString("13"));
    QCOMPARE(dock.windowTitle(), QString("Sequence (*)"));
    // Since row 6 is now current, the next single row lands at row 7, between 102 and the old Tx
    // 4.
    CL_GuiManager::pb_fn_CopyToClipboard(rowsFrom(200, 1));
    A::insertSelection(dock);
    QCOMPARE(txColumn(dock).mid(4, 5), (QList<int>{100, 101, 102, 200, 4}));
    QCOMPARE(selectedRows(dock), QList<int>{7});
    // Every new cell is right-aligned like the others.
    QCOMPARE(A::display(dock)->index(5, 4).data(Qt::TextAlignmentRole).toInt(), 0x86);
}

// Rows from the generator go at the end of the table whatever is selected, and the last of them
// becomes the selected row.
void TestSequenceEdit::generatorAddFollowsLastRow()
{
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence(indexedRows(3), true);
    selectRows(dock, 0, 0, 0);
    A::generated(dock, "50\t0\t0\t0\t0\t0\n51\t0\t0\t0\t0\t0\n", true);
    QCOMPARE(txColumn(dock), (QList<int>{0, 1, 2, 50, 51}));
    QCOMPARE(selectedRows(dock), QList<int>{4});
    QCOMPARE(dock.windowTitle(), QString("Sequence (*)"));
}

// "copies" is how many duplicated rows fit under the 9999-row limit: 5000 + 4999 fills it exactly,
// while 5001 leaves room for only 4998.
void TestSequenceEdit::largeDuplicate_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("copies"); // rows the limit lets in
    QTest::newRow("4999 of 5000") << 5000 << 0 << 4998 << 4999;
    // Rows 1 to 4999 are duplicated, but only Tx 1 to 4998 fit after row 4999; the last copy lands
    // on row 9997.
    QTest::newRow("4999 of 5001, limit reached") << 5001 << 1 << 4999 << 4998;
}

// Both cases end at exactly 9999 rows, and the duplicate is cut short without a pop-up.
void TestSequenceEdit::largeDuplicate()
{
    QFETCH(int, rows);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, copies);
    PopUps popUps;
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence(indexedRows(rows), true);
    selectRows(dock, first, last, last);
    A::duplicate(dock);
    QCOMPARE(A::internal(dock)->rowCount(), 9999);
    QCOMPARE(A::display(dock)->rowCount(), 9999);
    const QList<int> tx = txColumn(dock);
    // The block, then its copy (cut at the limit), then the rows after it.
    QCOMPARE(tx.mid(0, last + 1), range(0, last));
    // The copies start right after the block's last row and count up from Tx first.
    QCOMPARE(tx.mid(last + 1, copies), range(first, first + copies - 1));
    QCOMPARE(tx.mid(last + 1 + copies), range(last + 1, rows - 1));
    QCOMPARE(selectedRows(dock), QList<int>{last + copies});
    // The clipboard holds the whole selected block, not just the rows that fit: 4999 lines give
    // 4998 CR LF in both cases.
    QCOMPARE(CL_GuiManager::pb_fn_GetClipboardText().count("\r\n"), last - first);
    QVERIFY(popUps.texts.isEmpty());
}

// 9997 rows leave room for two of the five clipboard rows: 20000 and 20001 go after row 0, and the
// last of them, row 2, is selected.
void TestSequenceEdit::insertUpToTheRowLimit()
{
    PopUps popUps;
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence(indexedRows(9997), true);
    selectRows(dock, 0, 0, 0);
    CL_GuiManager::pb_fn_CopyToClipboard(rowsFrom(20000, 5));
    A::insertSelection(dock);
    QCOMPARE(A::internal(dock)->rowCount(), 9999);
    QCOMPARE(txColumn(dock).mid(0, 4), (QList<int>{0, 20000, 20001, 1}));
    QCOMPARE(selectedRows(dock), QList<int>{2});
    // Rows beyond the limit are dropped without a message.
    QVERIFY(popUps.texts.isEmpty());
}

// Insert here, a generator add and an empty row are each tried on a full table.
void TestSequenceEdit::additionToFullTableChangesNothing()
{
    PopUps popUps;
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence(indexedRows(9999), true);
    A::validated(dock) = true;
    selectRows(dock, 5, 5, 5);
    CL_GuiManager::pb_fn_CopyToClipboard(rowsFrom(100, 2));
    A::insertSelection(dock);
    A::generated(dock, "50\t0\t0\t0\t0\t0\n", true);
    A::addEmptyRow(dock);
    QCOMPARE(A::internal(dock)->rowCount(), 9999);
    // Row 6 still holds Tx 6, so nothing was inserted after selected row 5.
    QCOMPARE(A::row(A::internal(dock), 6)[0], 6.0);
    // Nothing was added: the table is still saved and validated.
    QCOMPARE(dock.windowTitle(), QString("Sequence"));
    QVERIFY(A::validated(dock));
    QVERIFY(popUps.texts.isEmpty());
}

// The window side's status bar, as the dock reaches it.
class StatusHost : public FakeHost
{
public:
    // Each status text shown, in order, with its timeout in the matching entry of timeouts.
    QStringList messages;
    QList<int> timeouts;
    void pb_fn_ShowStatusMessage(const QString &text, int timeoutMs) override
    {
        messages << text;
        timeouts << timeoutMs;
    }
};

// A dock of two rows (Tx 0 and 1, the first current) whose window side
// records the status bar, and the pop-ups answered.
struct StatusDock
{
    // The host is set before the rows go in, so the table and every later command already report
    // to the recording host.
    StatusDock()
    {
        dock.pb_fn_SetHost(&host);
        dock.pb_sl_InsertSequence(indexedRows(2), true);
    }
    // The clipboard holds text, then Insert here or Paste all sequence (new).
    void pasteOf(const QString &text, bool insertHere)
    {
        CL_GuiManager::pb_fn_CopyToClipboard(text);
        insertHere ? A::insertSelection(dock) : A::paste(dock);
    }
    // Members are destroyed in reverse order of declaration, so the dock goes before the host it
    // points to.
    PopUps popUps;
    StatusHost host;
    CL_SubWin_Sequence dock{nullptr};
};

// Each refusal runs for both Paste all sequence (new) and Insert here; the message names the first
// offending line and character.
void TestSequenceEdit::refusedClipboardSaysWhy_data()
{
    QTest::addColumn<bool>("insertHere"); // else Paste all sequence (new)
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("message"); // empty: none
    // A block copied from a spreadsheet with its header row.
    const QString sheet = "Tx\tTy\tTz\tRx\tRy\tRz\n1\t2\t3\t0\t0\t0";
    const QString sheetMessage = "Sequence not pasted: line 1 holds the character 'T'.";
    const QString thirdLine = "1 2 3 4 5 6\r\n\r\n7 8 9 + 0 0";
    const QString thirdMessage = "Sequence not pasted: line 3 holds the character '+'.";
    const QString notNumber = "1 2 3 4 5 6\n1.2.3 0 0 0 0 0";
    const QString notNumberMessage =
        "Sequence not pasted: line 2 holds a value that is not a number.";
    for (bool insert : {false, true}) {
        const QByteArray way = insert ? "insert here, " : "paste, ";
        QTest::newRow(way + "spreadsheet header") << insert << sheet << sheetMessage;
        QTest::newRow(way + "bad third line") << insert << thirdLine << thirdMessage;
        QTest::newRow(way + "value that is no number") << insert << notNumber << notNumberMessage;
        // A control character is named by its code point, U+0001, rather than printed.
        QTest::newRow(way + "control character")
            << insert << QString("1 2 3 4 5 6\x01")
            << "Sequence not pasted: line 1 holds the character 'U+0001'.";
        QTest::newRow(way + "good text") << insert << "7 8 9 10 11 12" << QString();
    }
    // Only for paste: Insert here fills short lines with zeros, so text without a six-value line
    // is not refused there.
    QTest::newRow("paste, no line of six values")
        << false << "1 2 3\n4 5"
        << "Sequence not pasted: no line holds the six values of a row.";
}

// Before: each refusal was logged and nothing told the user.
void TestSequenceEdit::refusedClipboardSaysWhy()
{
    // Runs one refused or accepted clipboard text through the chosen command, then checks status
    // text, timeout, table and title.
    QFETCH(bool, insertHere);
    QFETCH(QString, clipboard);
    QFETCH(QString, message);
    StatusDock status;
    CL_SubWin_Sequence &dock = status.dock;
    const StatusHost &host = status.host;
    status.pasteOf(clipboard, insertHere);
    QVERIFY(status.popUps.texts.isEmpty());
    if (message.isEmpty()) {
        QVERIFY(host.messages.isEmpty());
        return;
    }
    QCOMPARE(host.messages, QStringList{message});
    // Long enough to be read, and gone again.
    QVERIFY(host.timeouts.first() >= 3000 && host.timeouts.first() <= 10000);
    QCOMPARE(txColumn(dock), (QList<int>{0, 1}));
    QCOMPARE(dock.windowTitle(), QString("Sequence"));

    // A dock without a window refuses the same way.
    CL_SubWin_Sequence alone(nullptr);
    // This dock has no host, so a refusal has no status bar to report to; the rows must still stay
    // as they were.
    alone.pb_sl_InsertSequence(indexedRows(2), true);
    insertHere ? A::insertSelection(alone) : A::paste(alone);
    QCOMPARE(txColumn(alone), (QList<int>{0, 1}));
}

void TestSequenceEdit::pasteThatWorkedClearsTheRefusal_data()
{
    QTest::addColumn<bool>("insertHere"); // else Paste all sequence (new)
    QTest::newRow("paste") << false;
    QTest::newRow("insert here") << true;
}

// Before: the refusal stayed in the status bar until its time ran out.
void TestSequenceEdit::pasteThatWorkedClearsTheRefusal()
{
    // Walks a series of pastes to check when a status message is cleared and when it is not.
    QFETCH(bool, insertHere);
    StatusDock status;
    const StatusHost &host = status.host;
    // The lambda keeps the chosen command, so each call below uses the same way of pasting.
    const auto pasteOf = [&](const QString &text) { status.pasteOf(text, insertHere); };
    const QString refusal = "Sequence not pasted: line 1 holds the character 'x'.";
    pasteOf("x 2 3 4 5 6");
    QCOMPARE(host.messages, QStringList{refusal});
    // An empty text with timeout 0 clears the shown refusal.
    pasteOf("7 8 9 10 11 12");
    // The empty text takes the refusal away at once.
    QCOMPARE(host.messages, (QStringList{refusal, QString()}));
    QCOMPARE(host.timeouts.last(), 0);
    // Nothing is left to take away.
    pasteOf("7 8 9 10 11 12");
    // The second good paste adds no message, since no refusal was shown.
    QCOMPARE(host.messages.size(), 2);
    // A refused paste after it says so again, a note of what was left out too.
    pasteOf("x 2 3 4 5 6");
    // Seven values are accepted with a note; that note replaces the refusal directly, so no empty
    // text comes between them.
    pasteOf("1 2 3 4 5 6 7");
    pasteOf("7 8 9 10 11 12");
    // From index 2: the new refusal, the note, then the empty text from the good paste that
    // follows the note.
    QCOMPARE(
        host.messages.mid(2),
        (QStringList{refusal, "Sequence pasted. Line 1: 7 values, those after the sixth ignored.",
                     QString()}));
    QVERIFY(status.popUps.texts.isEmpty());
}

// "tx" is the Tx column after the command; the dock starts with Tx 0 and 1, with row 0 current.
void TestSequenceEdit::pasteSaysWhatItLeftOut_data()
{
    QTest::addColumn<bool>("insertHere"); // else Paste all sequence (new)
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QList<int>>("tx");   // the table's Tx column after it
    QTest::addColumn<QString>("message"); // empty: none
    const QString header = CL_SubWin_Sequence::pb_fn_ExpertHeader();
    QStringList expertRow;
    // The expert row holds 31 values: 40 to 45 first, the rest zeros.
    for (int i = 0; i < 31; ++i)
        expertRow << QString::number(i < 6 ? 40 + i : 0);
    // A spreadsheet block with its row numbers in the first column: kept
    // as it reads, shifted by one column.
    const QString numbered = "1\t10\t0\t0\t0\t0\t5\r\n2\t20\t0\t0\t0\t0\t6\r\n"
                             "3\t30\t0\t0\t0\t0\t7";
    const QString sevenFirst = "1 2 3 4 5 6 7\n8 9 10 11 12 13";
    const QString fiveSecond = "1 2 3 4 5 6\n7 8 9 10 11\n12 13 14 15 16 17";
    const QString mixed = "1 2 3\n4 5 6 7 8 9 10 11\n12 13 14 15";
    QTest::newRow("paste, row-number column")
        << false << numbered << QList<int>{1, 2, 3}
        << "Sequence pasted. 3 lines with more than six values (the first: line 1), those after "
           "the sixth ignored.";
    QTest::newRow("paste, one line of 7 values")
        << false << sevenFirst << QList<int>{1, 8}
        << "Sequence pasted. Line 1: 7 values, those after the sixth ignored.";
    QTest::newRow("paste, one line of 5 values")
        << false << fiveSecond << QList<int>{1, 12}
        << "Sequence pasted. 1 line with fewer than six values left out (line 2).";
    QTest::newRow("paste, both")
        << false << mixed << QList<int>{4}
        << "Sequence pasted. Line 2: 8 values, those after the sixth ignored. 2 lines with fewer "
           "than six values left out (the first: line 1).";
    // Lines of white space hold nothing to leave out; an expert row's values
    // after the pose are its configuration.
    QTest::newRow("paste, a line of spaces")
        << false << "1 2 3 4 5 6\n \t \n7 8 9 10 11 12" << QList<int>{1, 7} << QString();
    // The header marks expert text, so the 25 values after the pose count as configuration and
    // give no message.
    QTest::newRow("paste, expert text")
        << false << header + "\r\n" + expertRow.join('\t') << QList<int>{40} << QString();
    // Insert here fills a short line with zeros: only values are left out.
    QTest::newRow("insert here, row-number column")
        << true << numbered << QList<int>{0, 1, 2, 3, 1}
        << "Sequence pasted. 3 lines with more than six values (the first: line 1), those after "
           "the sixth ignored.";
    QTest::newRow("insert here, one line of 7 values")
        << true << sevenFirst << QList<int>{0, 1, 8, 1}
        << "Sequence pasted. Line 1: 7 values, those after the sixth ignored.";
    // The three rows go in after row 0, before the old Tx 1.
    QTest::newRow("insert here, one line of 5 values")
        << true << fiveSecond << QList<int>{0, 1, 7, 12, 1} << QString();
}

// Before: lines and values were left out without a word.
void TestSequenceEdit::pasteSaysWhatItLeftOut()
{
    // Checks the table, the single status note or its absence, and a timeout from 3 to 10 seconds.
    QFETCH(bool, insertHere);
    QFETCH(QString, clipboard);
    QFETCH(QList<int>, tx);
    QFETCH(QString, message);
    StatusDock status;
    // No pop-up may appear for any case; reports go only to the status bar.
    status.pasteOf(clipboard, insertHere);
    QCOMPARE(txColumn(status.dock), tx);
    const StatusHost &host = status.host;
    QCOMPARE(host.messages, message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QVERIFY(host.timeouts.first() >= 3000 && host.timeouts.first() <= 10000);
    QVERIFY(status.popUps.texts.isEmpty());
}

// Before: the selection stayed on row 5.
void TestSequenceEdit::generatorAddIntoFullTableSelectsLastRow()
{
    // A generator add to a full table adds nothing but still moves the selection and current row
    // to the last row, 9998.
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence(indexedRows(9999), true);
    selectRows(dock, 5, 5, 5);
    A::generated(dock, "50\t0\t0\t0\t0\t0\n51\t0\t0\t0\t0\t0\n", true);
    QCOMPARE(selectedRows(dock), QList<int>{9998});
    QCOMPARE(A::view(dock)->currentIndex().row(), 9998);
    QCOMPARE(A::internal(dock)->rowCount(), 9999);
    QCOMPARE(A::row(A::internal(dock), 9998)[0], 9998.0);
    // No row changed, so the title keeps its unmodified form.
    QCOMPARE(dock.windowTitle(), QString("Sequence"));
    // Insert here works after the selection: it stays where it is.
    selectRows(dock, 5, 5, 5);
    // Insert here on a full table adds nothing, and the selection stays on row 5.
    CL_GuiManager::pb_fn_CopyToClipboard(rowsFrom(100, 2));
    A::insertSelection(dock);
    QCOMPARE(selectedRows(dock), QList<int>{5});
}

HEX_TEST_MAIN(TestSequenceEdit)
#include "tst_sequenceedit.moc"
