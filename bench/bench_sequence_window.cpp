// The sequence dock in the real main window on the demo model: the large
// edits ("Insert here" of 9999 pasted rows, Duplicate of 4999 rows, the
// generator's Add of about 10,000 lines, a paste replacing the table, Delete
// of all 9999 rows selected by the table's corner button and of every other
// row of 999 and of 9999), the open of a project holding 9999 rows and a
// language switch with 9999 rows in the table, each timed until the window
// has repainted, and validating a full table (9999
// rows) through the window's check with the window still answering. Two
// probes run meanwhile: a 0 ms timer (the longest event-loop turn) and a
// 10 ms timer (the longest it fired late). Each case prints the median of its
// repetitions. Needs a display (Xvfb):
//
//   export TALORYN_DATA_DIR=$(mktemp -d)
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/hex_bench_sequence_window
//
// The demo model is copied into that data folder first.
#include "app/cl_languagemenu.h"
#include "app/cl_mainwindow.h"
#include "benchwindow.h"
#include "core/appconfig.h"
#include "core/settingsglobals.h"
#include "gui/cl_filemanager.h"
#include "gui/cl_generic.h"
#include "gui/cl_popupmanager.h"
#include "scene3d/cl_scenemodifier.h"
#include "sequence/cl_subwin_sequence.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QItemSelection>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

// The window's project commands (a friend of the window).
class BenchMainWindow
{
public:
    static bool saveProject(CL_MainWindow *w) { return w->pv_sl_ExportSettings(); }
    static void openProject(CL_MainWindow *w) { w->pv_sl_ImportSettings(); }
};

namespace {

constexpr int kRows = 9999;

CL_MainWindow *window = nullptr;
CL_SubWin_Sequence *dock = nullptr;

bool openWindow()
{
    window = hexBenchOpenWindow();
    if (window == nullptr)
        return false;
    dock = window->findChild<CL_SubWin_Sequence *>();
    if (dock == nullptr)
        return false;
    dock->show();
    // The program's own style sheet, as its start-up sets it.
    QFile styleFile(QStringLiteral(":/resources/styles/styles.qss"));
    if (!styleFile.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    qApp->setStyleSheet(QString::fromUtf8(styleFile.readAll()));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return window->pb_fn_GetSceneModifier()->modelLoaded;
}

// Poses inside the demo model's travel, some beyond it (every 7th row).
QString fullTable()
{
    QStringList lines;
    for (int r = 0; r < kRows; ++r)
        lines << QStringLiteral("%1\t%2\t%3\t%4\t0\t%5")
                     .arg(r % 7 == 6 ? 45 : (r % 21) - 10)
                     .arg((r % 13) - 6)
                     .arg((r % 7) - 3)
                     .arg((r % 5) * 0.2)
                     .arg((r % 11) * 0.5);
    return lines.join(QLatin1Char('\n'));
}

// Longest gap between two fires of a repeating timer.
class Probe
{
public:
    explicit Probe(int interval)
    {
        timer.setInterval(interval);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longest = qMax(longest, clock.nsecsElapsed());
            clock.restart();
        });
    }
    void start()
    {
        longest = 0;
        clock.start();
        timer.start();
    }
    double stopMs()
    {
        timer.stop();
        return double(longest) / 1e6;
    }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 longest = 0;
};

QTableView *tableOf()
{
    return dock->findChild<QTableView *>();
}
QStandardItemModel *modelOf()
{
    QTableView *table = tableOf();
    return table == nullptr ? nullptr : qobject_cast<QStandardItemModel *>(table->model());
}
int rowCount()
{
    QStandardItemModel *model = modelOf();
    return model == nullptr ? -1 : model->rowCount();
}

// Lets the window take its pending events (the repaint of the edit).
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Counts the paint events of the table and its two headers.
class PaintCounter : public QObject
{
public:
    void watch(QTableView *view)
    {
        view->viewport()->installEventFilter(this);
        view->horizontalHeader()->viewport()->installEventFilter(this);
        view->verticalHeader()->viewport()->installEventFilter(this);
        tableViewport = view->viewport();
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++(watched == tableViewport ? tablePaints : headerPaints);
        return false;
    }
    QObject *tableViewport = nullptr;
    int tablePaints = 0;
    int headerPaints = 0;
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One timed edit: prepare() sets the table up untimed; act() is timed with
// the repaint that follows; check() says whether it did its work. The
// longest event-loop turn is the edit itself (a 0 ms probe cannot fire
// inside it).
template <typename Prepare, typename Act, typename Check>
void timeEdit(benchmark::State &state, const char *label, const char *target, Prepare prepare,
              Act act, Check check)
{
    std::vector<double> times;
    for (auto _ : state) {
        prepare();
        settle();
        QElapsedTimer t;
        t.start();
        act();
        settle();
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000);
        if (!check()) {
            state.SkipWithError("the edit did not give the expected table");
            return;
        }
    }
    std::printf("%s: %.0f ms (target %s)\n", label, median(times), target);
    std::fflush(stdout);
}

void clearTable()
{
    dock->pb_sl_NewFile(true);
}

QString rowsText(int n, int offset)
{
    QStringList lines;
    for (int r = 0; r < n; ++r)
        lines << QStringLiteral("%1\t%2\t1.5\t0.25\t0\t%3")
                     .arg((r + offset) % 21 - 10)
                     .arg((r % 13) - 6)
                     .arg((r % 11) * 0.5);
    return lines.join(QStringLiteral("\r\n"));
}

void BM_InsertHere9999PastedRows(benchmark::State &state)
{
    const QString text = rowsText(kRows, 0);
    timeEdit(
        state, "Insert here of 9999 pasted rows", "< 300 ms",
        [&] {
            clearTable();
            QApplication::clipboard()->setText(text);
        },
        [] { QMetaObject::invokeMethod(dock, "pv_sl_InsertSelection"); },
        [] { return rowCount() == kRows; });
}
BENCHMARK(BM_InsertHere9999PastedRows)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

void BM_Duplicate4999SelectedRows(benchmark::State &state)
{
    const QString text = rowsText(5000, 3);
    timeEdit(
        state, "Duplicate of 4999 selected rows", "< 300 ms",
        [&] {
            dock->pb_sl_InsertSequence(text, true);
            QTableView *table = tableOf();
            QStandardItemModel *model = modelOf();
            table->setCurrentIndex(model->index(4998, 0));
            table->selectionModel()->select(
                QItemSelection(model->index(0, 0), model->index(4998, 5)),
                QItemSelectionModel::ClearAndSelect);
        },
        [] { dock->ui.toolButton_Duplicate->click(); }, [] { return rowCount() == kRows; });
}
BENCHMARK(BM_Duplicate4999SelectedRows)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

// The generator's travel range on every axis, 1665 steps each: 9998 lines.
void BM_GeneratorAdd10000Lines(benchmark::State &state)
{
    auto *dialog = dock->findChild<QDialog *>(QStringLiteral("SequenceGenerator"));
    QPushButton *add =
        dialog == nullptr ? nullptr : dialog->findChild<QPushButton *>("pushButton_Add");
    auto *mode = dialog == nullptr ? nullptr : dialog->findChild<QComboBox *>("comboBox_Mode");
    if (add == nullptr || mode == nullptr) {
        state.SkipWithError("generator dialog not found");
        return;
    }
    mode->setCurrentIndex(0);
    if (auto *toZero = dialog->findChild<QCheckBox *>("checkBox_ToZero"))
        toZero->setChecked(false);
    for (int axis = 1; axis <= 6; ++axis) {
        if (auto *steps = dialog->findChild<QSpinBox *>(QStringLiteral("spinBox_Step%1").arg(axis)))
            steps->setValue(1665);
    }
    timeEdit(
        state, "generator Add of 9998 lines", "< 300 ms", [] { clearTable(); },
        [add] { add->click(); }, [] { return rowCount() == 9998; });
}
BENCHMARK(BM_GeneratorAdd10000Lines)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

void BM_PasteReplacing9999Rows(benchmark::State &state)
{
    const QString before = rowsText(kRows, 5);
    const QString text = rowsText(kRows, 0);
    timeEdit(
        state, "Paste replacing the table, 9999 rows", "keep (was 110-340 ms)",
        [&] {
            dock->pb_sl_InsertSequence(before, true);
            QApplication::clipboard()->setText(text);
        },
        [] { QMetaObject::invokeMethod(dock, "pv_sl_PasteSequence"); },
        [] { return rowCount() == kRows && modelOf()->index(0, 0).data().toDouble() == -10; });
}
BENCHMARK(BM_PasteReplacing9999Rows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

// Delete of the rows the user selected: every row by the table's corner
// button, or every other row (selected with Ctrl, one run per row).
void timeDelete(benchmark::State &state, const char *label, int rows, bool everyOther)
{
    const QString text = rowsText(rows, 0);
    const int left = everyOther ? rows / 2 : 0;
    timeEdit(
        state, label, "< 150 ms, growing linearly",
        [&] {
            dock->pb_sl_InsertSequence(text, true);
            QTableView *table = tableOf();
            QStandardItemModel *model = modelOf();
            if (!everyOther) {
                if (auto *corner = table->findChild<QAbstractButton *>())
                    corner->click();
                return;
            }
            QItemSelection selection;
            for (int r = 0; r < rows; r += 2)
                selection.select(model->index(r, 0), model->index(r, 5));
            table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        },
        [] { dock->ui.toolButton_DeleteLine->click(); }, [left] { return rowCount() == left; });
}

void BM_Delete9999RowsSelectedByCorner(benchmark::State &state)
{
    timeDelete(state, "Delete of 9999 rows selected by the corner button", kRows, false);
}
BENCHMARK(BM_Delete9999RowsSelectedByCorner)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

void BM_DeleteEveryOtherRowOf999(benchmark::State &state)
{
    timeDelete(state, "Delete of every other row of 999", 999, true);
}
BENCHMARK(BM_DeleteEveryOtherRowOf999)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

void BM_DeleteEveryOtherRowOf9999(benchmark::State &state)
{
    timeDelete(state, "Delete of every other row of 9999", kRows, true);
}
BENCHMARK(BM_DeleteEveryOtherRowOf9999)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

// The project is saved once with 9999 rows in its sequence, then opened
// over a table of other rows, as File > Open Project does.
void BM_OpenProjectOf9999Rows(benchmark::State &state)
{
    const QString path = G_DataFolder + QStringLiteral("/bench_9999_rows.taloryn");
    CL_FileManager::pb_fn_SetFileDialogHook(
        [path](const ST_FILE_DIALOG_REQUEST &) { return path; });
    dock->pb_sl_InsertSequence(rowsText(kRows, 0), true);
    if (!BenchMainWindow::saveProject(window)) {
        CL_FileManager::pb_fn_SetFileDialogHook({});
        state.SkipWithError("the project could not be saved");
        return;
    }
    const QString other = rowsText(kRows, 5);
    timeEdit(
        state, "Open of a project of 9999 rows", "< 300 ms",
        [&] { dock->pb_sl_InsertSequence(other, true); },
        [] { BenchMainWindow::openProject(window); },
        [] { return rowCount() == kRows && modelOf()->index(0, 0).data().toDouble() == -10; });
    CL_FileManager::pb_fn_SetFileDialogHook({});
}
BENCHMARK(BM_OpenProjectOf9999Rows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

// The Language menu's switch between the first two languages, there and
// back, until every window has taken the change and repainted. The built
// catalogues are put where the program looks for them, beside the program.
void BM_LanguageSwitchWith9999Rows(benchmark::State &state)
{
    const QDir built(QStringLiteral(HEX_BENCH_LANGUAGES));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/languages");
    QDir().mkpath(folder);
    for (const QString &name : built.entryList({"*.qm"}, QDir::Files)) {
        QFile::remove(folder + QLatin1Char('/') + name);
        QFile::copy(built.filePath(name), folder + QLatin1Char('/') + name);
    }
    CL_LanguageMenu *menu = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<CL_LanguageMenu *>(w))
            menu = m;
    const QList<QAction *> actions = menu == nullptr ? QList<QAction *>() : menu->actions();
    if (actions.size() < 2) {
        state.SkipWithError("no language menu with two languages");
        return;
    }
    dock->pb_sl_InsertSequence(rowsText(kRows, 0), true);
    const QString first = G_AppConfig.Language;
    const QString second = actions.at(1)->data().toString() == first
                               ? actions.at(0)->data().toString()
                               : actions.at(1)->data().toString();
    bool there = true;
    timeEdit(
        state, "Language switch with 9999 rows", "< 300 ms", [] {},
        [&] {
            for (QAction *a : actions)
                if (a->data().toString() == (there ? second : first))
                    a->trigger();
            // The application re-posts the change to every top-level window.
            for (int i = 0; i < 3; ++i)
                QCoreApplication::sendPostedEvents();
        },
        [&] {
            const bool ok = G_AppConfig.Language == (there ? second : first) && rowCount() == kRows;
            there = !there;
            return ok;
        });
    // Back to the language of the start.
    for (QAction *a : actions)
        if (a->data().toString() == first)
            a->trigger();
    settle();
}
BENCHMARK(BM_LanguageSwitchWith9999Rows)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);

void BM_ValidateFullTableInWindow(benchmark::State &state)
{
    dock->pb_sl_InsertSequence(fullTable(), true);
    auto *table = dock->findChild<QTableView *>();
    auto *model = table == nullptr ? nullptr : qobject_cast<QStandardItemModel *>(table->model());
    if (model == nullptr || model->rowCount() != kRows) {
        state.SkipWithError("table not filled");
        return;
    }
    Probe turn(0), late(10);
    PaintCounter paints;
    paints.watch(table);
    std::vector<double> times, turns, ticks, tablePaints, headerPaints;
    for (auto _ : state) {
        settle();
        paints.tablePaints = paints.headerPaints = 0;
        QElapsedTimer t;
        t.start();
        turn.start();
        late.start();
        dock->ui.pushButton_Validate->click();
        while (dock->state != SEQ_IDLE)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        state.SetIterationTime(times.back() / 1000);
        turns.push_back(turn.stopMs());
        ticks.push_back(late.stopMs());
        tablePaints.push_back(paints.tablePaints);
        headerPaints.push_back(paints.headerPaints);
    }
    const double longestTurn = median(turns), longestTick = median(ticks);
    std::printf("Validate 9999 rows in the window: %.0f ms (target < 700 ms)\n", median(times));
    std::printf("Validate 9999 rows, longest event-loop turn: %.1f ms (target < 50 ms)\n",
                longestTurn);
    std::printf("Validate 9999 rows, repaints of the table / of its headers: %.0f / %.0f\n",
                median(tablePaints), median(headerPaints));
    std::fflush(stdout);
    // Every row painted: the last batch too.
    int painted = 0, valid = 0;
    for (int r = 0; r < kRows; ++r) {
        const QColor c = model->index(r, 0).data(Qt::BackgroundRole).value<QBrush>().color();
        painted += c == QColor(116, 182, 121) || c == QColor(255, 100, 100) ? 1 : 0;
        valid += c == QColor(116, 182, 121) ? 1 : 0;
    }
    if (painted != kRows)
        state.SkipWithError("rows left unpainted");
    state.counters["valid_rows"] = valid;
    state.counters["longest_turn_ms"] = longestTurn;
    state.counters["longest_10ms_tick_ms"] = longestTick;
}
BENCHMARK(BM_ValidateFullTableInWindow)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!openWindow()) {
        std::fprintf(stderr, "the demo model did not load\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete window;
    return 0;
}
