// Sequence dock on a full table (9999 rows): opening a file until it is
// shown, one cell edit until the internal table is rebuilt, one autosave.
//
//   TALORYN_DATA_DIR=$(mktemp -d) QT_QPA_PLATFORM=offscreen build/bench/hex_bench_sequence
#include "gui/cl_filemanager.h"
#include "sequence/cl_subwin_sequence.h"
#include "sequence/lineeditdelegate.h"

#include <QApplication>
#include <QFile>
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
    static void open(CL_SubWin_Sequence &d) { d.pv_sl_OpenSequenceFile(); }
    static QStandardItemModel *display(CL_SubWin_Sequence &d) { return d.displayModel; }
    static QStandardItemModel *internal(CL_SubWin_Sequence &d) { return d.internalModel; }
    static QTableView *view(CL_SubWin_Sequence &d) { return d.tableView; }
    static void markChanged(CL_SubWin_Sequence &d) { d.autosaved = false; }
};
using A = TestSequenceAccess;

namespace {

constexpr int kRows = 9999;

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
    static QString path;
    if (path.isEmpty()) {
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
    CL_FileManager::pb_fn_SetFileDialogHook([&](const ST_FILE_DIALOG_REQUEST &) { return path; });
    CL_SubWin_Sequence dock(nullptr);
    dock.resize(900, 700);
    dock.show();
    QApplication::processEvents();
    for (auto _ : state) {
        A::open(dock);
        dock.repaint();
        QApplication::processEvents();
        if (A::internal(dock)->rowCount() != kRows)
            state.SkipWithError("file not loaded");
    }
    CL_FileManager::pb_fn_SetFileDialogHook({});
}
BENCHMARK(BM_OpenFullFileUntilShown)->Unit(benchmark::kMillisecond);

void BM_EditOneCellOfFullTable(benchmark::State &state)
{
    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence(fullTableText(), true);
    auto *delegate = static_cast<LineEditDelegate *>(A::view(dock)->itemDelegateForColumn(0));
    QWidget parent;
    const QModelIndex index = A::display(dock)->index(kRows / 2, 0);
    int n = 0;
    for (auto _ : state) {
        QWidget *editor = delegate->createEditor(&parent, QStyleOptionViewItem(), index);
        static_cast<QLineEdit *>(editor)->setText(QString::number(++n));
        delegate->setModelData(editor, A::display(dock), index);
        delete editor;
        if (A::internal(dock)->index(kRows / 2, 0).data().toDouble() != n)
            state.SkipWithError("internal table not rebuilt");
    }
}
BENCHMARK(BM_EditOneCellOfFullTable)->Unit(benchmark::kMillisecond);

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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("TALORYN_DATA_DIR")) {
        std::fprintf(stderr, "Set TALORYN_DATA_DIR to a scratch folder (mktemp -d)\n");
        return 2;
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
