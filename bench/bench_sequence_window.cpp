// The sequence dock in the real main window on the demo model: validating a
// full table (9999 rows) through the window's check, with the window still
// answering. Two probes run meanwhile: a 0 ms timer (the longest event-loop
// turn) and a 10 ms timer (the longest it fired late). Needs a display (Xvfb):
//
//   TALORYN_DATA_DIR=$(mktemp -d) xvfb-run -a -s "-screen 0 1920x1080x24" \
//       build/bench/hex_bench_sequence_window
//
// The demo model is copied into that data folder first.
#include "app/cl_mainwindow.h"
#include "benchwindow.h"
#include "core/appconfig.h"
#include "core/settingsglobals.h"
#include "gui/cl_generic.h"
#include "gui/cl_popupmanager.h"
#include "scene3d/cl_scenemodifier.h"
#include "sequence/cl_subwin_sequence.h"

#include <QApplication>
#include <QBrush>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kRows = 9999;

struct DataFolderGuard
{
    DataFolderGuard()
    {
        if (qEnvironmentVariableIsEmpty("TALORYN_DATA_DIR")) {
            std::fprintf(stderr, "set TALORYN_DATA_DIR to an empty folder\n");
            std::exit(2);
        }
    }
};
const DataFolderGuard dataFolderGuard __attribute__((init_priority(150)));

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
    double longestTurn = 0, longestTick = 0;
    for (auto _ : state) {
        turn.start();
        late.start();
        dock->ui.pushButton_Validate->click();
        while (dock->state != SEQ_IDLE)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        longestTurn = qMax(longestTurn, turn.stopMs());
        longestTick = qMax(longestTick, late.stopMs());
    }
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
BENCHMARK(BM_ValidateFullTableInWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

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
