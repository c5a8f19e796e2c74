// Sequence dock on a full table (9999 rows): opening a file until it is
// shown, one cell edit until the internal table is rebuilt, one autosave,
// and a whole validation with the kinematics engine on the demo model.
//
//   TALORYN_DATA_DIR=$(mktemp -d) QT_QPA_PLATFORM=offscreen build/bench/hex_bench_sequence
#include "core/cl_kinematiccalcul.h"
#include "core/paramtable.h"
#include "gui/cl_filemanager.h"
#include "kin_reference.h"
#include "sequence/cl_sequencehost.h"
#include "sequence/cl_subwin_sequence.h"
#include "sequence/lineeditdelegate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelection>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

// The dock's friend: reaches what the benchmarks drive.
class TestSequenceAccess
{
public:
    // BM_OpenFullFileUntilShown sets the file dialog hook to answer with the generated file before
    // it calls this.
    static void open(CL_SubWin_Sequence &d) { d.pv_sl_OpenSequenceFile(); }
    static QStandardItemModel *display(CL_SubWin_Sequence &d) { return d.displayModel; }
    // The benches edit or move rows through the display model and then read this model to see
    // whether the dock rebuilt its internal table.
    static QStandardItemModel *internal(CL_SubWin_Sequence &d) { return d.internalModel; }
    static QTableView *view(CL_SubWin_Sequence &d) { return d.tableView; }
    // Run before each pb_fn_Autosave so every iteration starts from a table marked as changed.
    static void markChanged(CL_SubWin_Sequence &d) { d.autosaved = false; }
    static void up(CL_SubWin_Sequence &d) { d.on_toolButton_Up_clicked(); }
};
using A = TestSequenceAccess;

namespace {

constexpr int kRows = 9999;

// Builds kRows tab-separated lines of six columns, joined by CRLF with no trailing break. Row 400,
// for example, gives "200\t-0.4\t-3.25\t0.125\t4\t45": 400*0.5, -400*0.001, and (400 % 360)*0.1.
QString fullTableText()
{
    QStringList lines;
    for (int r = 0; r < kRows; ++r)
        lines << QStringLiteral("%1\t%2\t-3.25\t0.125\t%3\t45")
                     .arg(r * 0.5)
                     .arg(-r * 0.001)
                     .arg((r % 360) * 0.1);
    return lines.join(QStringLiteral("\r\n"));
}

QString sequenceFile()
{
    // The path is cached for the whole process, so the file is written only on the first call. A
    // failed open writes nothing, and BM_OpenFullFileUntilShown then reports "file not loaded".
    static QString path;
    if (path.isEmpty()) {
        // main has already refused to start when TALORYN_DATA_DIR is empty.
        path = QString::fromLocal8Bit(qgetenv("TALORYN_DATA_DIR")) + QStringLiteral("/full.txt");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(fullTableText().toLatin1());
    }
    return path;
}

void BM_OpenFullFileUntilShown(benchmark::State &state)
{
    const QString path = sequenceFile();
    // Every dialog request gets the same path, whatever it asks for.
    CL_FileManager::pb_fn_SetFileDialogHook([&](const ST_FILE_DIALOG_REQUEST &) { return path; });
    CL_SubWin_Sequence dock(nullptr);
    dock.resize(900, 700);
    dock.show();
    // The first show and layout are drained before timing, so the first iteration measures only
    // the open.
    QApplication::processEvents();
    for (auto _ : state) {
        A::open(dock);
        // repaint() paints at once rather than queuing an update, so the measured time includes
        // drawing the loaded table.
        dock.repaint();
        QApplication::processEvents();
        if (A::internal(dock)->rowCount() != kRows)
            state.SkipWithError("file not loaded");
    }
    // The empty function removes the hook so later benches see the normal dialog again.
    CL_FileManager::pb_fn_SetFileDialogHook({});
}
BENCHMARK(BM_OpenFullFileUntilShown)->Unit(benchmark::kMillisecond);

void BM_EditOneCellOfFullTable(benchmark::State &state)
{
    CL_SubWin_Sequence dock(nullptr);
    // No show here: the bench measures the edit and the rebuild, not painting.
    dock.pb_sl_InsertSequence(fullTableText(), true);
    auto *delegate = static_cast<LineEditDelegate *>(A::view(dock)->itemDelegateForColumn(0));
    QWidget parent;
    // Row kRows / 2 is 4999, in the middle of the table.
    const QModelIndex index = A::display(dock)->index(kRows / 2, 0);
    int n = 0;
    for (auto _ : state) {
        // The editor is made and committed the way the view would do it. It is parented to a local
        // widget and deleted in the same iteration.
        QWidget *editor = delegate->createEditor(&parent, QStyleOptionViewItem(), index);
        // The ever-growing n makes every commit a real change that the internal model can be
        // checked against.
        static_cast<QLineEdit *>(editor)->setText(QString::number(++n));
        delegate->setModelData(editor, A::display(dock), index);
        delete editor;
        if (A::internal(dock)->index(kRows / 2, 0).data().toDouble() != n)
            state.SkipWithError("internal table not rebuilt");
    }
}
BENCHMARK(BM_EditOneCellOfFullTable)->Unit(benchmark::kMillisecond);

// Moving a block of two rows up: one internal rebuild for the command.
void BM_MoveTwoRowsUpInFullTable(benchmark::State &state)
{
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence(fullTableText(), true);
    // Starts with rows 9997 and 9998 and moves the selection up one row per iteration. Row 0
    // cannot move up, so once first drops below 1 it restarts at the bottom.
    int first = kRows - 2;
    for (auto _ : state) {
        if (first < 1)
            first = kRows - 2;
        // Selects all six columns (0 to 5) of both rows.
        A::view(dock)->selectionModel()->select(
            QItemSelection(A::display(dock)->index(first, 0),
                           A::display(dock)->index(first + 1, 5)),
            QItemSelectionModel::ClearAndSelect);
        A::up(dock);
        --first;
    }
}
BENCHMARK(BM_MoveTwoRowsUpInFullTable)->Unit(benchmark::kMillisecond);

void BM_AutosaveFullTable(benchmark::State &state)
{
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence(fullTableText(), true);
    for (auto _ : state) {
        A::markChanged(dock);
        dock.pb_fn_Autosave();
    }
}
BENCHMARK(BM_AutosaveFullTable)->Unit(benchmark::kMillisecond);

// Checks poses as the window does (engine, nothing shown) and keeps the
// longest time between two checks: the longest the event loop was held.
class EngineHost : public CL_SequenceHost
{
public:
    // Measures the gap from the end of the previous check to the start of this one: the time the
    // dock spends between checks. On the first call of a run the clock is invalid, so nothing is
    // measured. The trailing bool is ignored.
    ST_KINEMATIC_RESULT pb_fn_CheckPosition(float Tx, float Ty, float Tz, float Rx, float Ry,
                                            float Rz, bool) override
    {
        if (clock.isValid())
            longestGap = qMax(longestGap, clock.nsecsElapsed());
        ST_KINEMATIC_RESULT result;
        CL_KinematicCalcul::pb_fn_GetInstance()->pb_fn_ComputeAndCheckPose(result, Tx, Ty, Tz, Rx,
                                                                           Ry, Rz);
        // Counts only poses whose status is 0.
        valid += result.status == 0 ? 1 : 0;
        clock.restart();
        return result;
    }
    void pb_fn_SetPositionValues(const QStringList &) override {}
    void pb_fn_ApplyProjectPositions() override {}
    void pb_fn_UpdateModelControls() override {}
    void pb_fn_SetProgress(int) override {}
    QElapsedTimer clock;
    qint64 longestGap = 0;
    int valid = 0;
};

bool loadDemoModel()
{
    // Returns false when the model file is absent, and the bench is then skipped.
    const QString path = QStringLiteral(HEX_BENCH_MODEL);
    if (!QFile::exists(path))
        return false;
    ST_PARAM_TABLE table;
    const int version = readVqmFile(path);
    parseFormalism(table, getFormalismText(version));
    readAllValues(table);
    auto *engine = CL_KinematicCalcul::pb_fn_GetInstance();
    kinref::loadModel(engine, table);
    // User and object frames, payload and its centre are all zeroed and gravity points along -z.
    // pb_fn_UpdateLimitsInUserCS is called last, after these are set.
    setUserCoordinateSystem(0, 0, 0, 0, 0, 0);
    setObjectCoordinateSystem(0, 0, 0, 0, 0, 0);
    setPayloadMass(0);
    setPayloadCentreOfGravity(0, 0, 0);
    setMountingGravityVector(0, 0, -1);
    engine->pb_fn_UpdateLimitsInUserCS();
    return true;
}

void BM_ValidateFullTableOnDemoModel(benchmark::State &state)
{
    if (!loadDemoModel()) {
        state.SkipWithError("demo model not found");
        return;
    }
    EngineHost host;
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_fn_SetHost(&host);
    // Columns cycle with different periods: the first runs -10..10, the second -6..6, the third
    // -3..3, the fourth 0..0.8 in steps of 0.2, the fifth stays 0 and the sixth runs 0..5. Row 27,
    // for example, gives -4, -5, 3, 0.4, 0, 2.5.
    QStringList lines;
    for (int r = 0; r < kRows; ++r)
        lines << QStringLiteral("%1\t%2\t%3\t%4\t0\t%5")
                     .arg((r % 21) - 10)
                     .arg((r % 13) - 6)
                     .arg((r % 7) - 3)
                     .arg((r % 5) * 0.2)
                     .arg((r % 11) * 0.5);
    dock.pb_sl_InsertSequence(lines.join(QStringLiteral("\r\n")), true);
    dock.resize(900, 700);
    dock.show();
    QApplication::processEvents();
    for (auto _ : state) {
        // Reset on every iteration, so the counters describe only the last of the three runs.
        host.clock.invalidate();
        host.longestGap = 0;
        host.valid = 0;
        // Queues the button's click the way a user press would. The loop then pumps events until
        // the dock is back in SEQ_IDLE, so the iteration covers the whole validation.
        QMetaObject::invokeMethod(dock.ui.pushButton_Validate, "click");
        while (dock.state != SEQ_IDLE)
            QApplication::processEvents();
    }
    state.counters["valid_rows"] = host.valid;
    state.counters["longest_step_ms"] = double(host.longestGap) / 1e6;
}
BENCHMARK(BM_ValidateFullTableOnDemoModel)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Checked before Qt starts, because sequenceFile builds its path from this variable.
    if (qEnvironmentVariableIsEmpty("TALORYN_DATA_DIR")) {
        std::fprintf(stderr, "Set TALORYN_DATA_DIR to a scratch folder (mktemp -d)\n");
        return 2;
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
