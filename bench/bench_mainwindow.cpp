// The real main window on the demo model: time from an accepted edit of one
// command field to the window updated (check, twelve travel searches,
// sliders, range texts, styles and colours, first motion step drawn).
// Needs a display (Xvfb):
//
//   export TALORYN_DATA_DIR=$(mktemp -d)
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/hex_bench_window [--benchmark_filter=...]
//
// The demo model is copied into that data folder first.
#include "app/cl_mainwindow.h"
#include "benchwindow.h"
#include "core/appconfig.h"
#include "core/cl_simulationmode.h"
#include "core/settingsglobals.h"
#include "gui/cl_generic.h"
#include "gui/cl_guimanager.h"
#include "gui/cl_popupmanager.h"
#include "scene3d/cl_scenemodifier.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

class BenchMainWindow
{
public:
    static bool open()
    {
        window = hexBenchOpenWindow();
        return window != nullptr;
    }

    // One accepted edit of Tx, alternating between two valid values.
    static void edit(bool first)
    {
        QLineEdit *tx = window->commandEdits.at(0);
        tx->setText(first ? QStringLiteral("5") : QStringLiteral("6"));
        CL_GuiManager::pb_fn_GetInstance()->pb_fn_UpdateLineEditFromText(tx, -1);
    }
    static bool valid() { return window->positionValid; }

    static CL_MainWindow *window;
};

CL_MainWindow *BenchMainWindow::window = nullptr;

namespace {

void BM_CommandEdit(benchmark::State &state)
{
    bool first = true;
    for (auto _ : state) {
        BenchMainWindow::edit(first);
        first = !first;
    }
    if (!BenchMainWindow::valid())
        state.SkipWithError("the edited pose is not valid");
    CL_SimulationMode::pb_fn_GetInstance()->pb_fn_Stop();
}

// The same, with the window's widgets repainted before the clock stops.
void BM_CommandEditRepainted(benchmark::State &state)
{
    bool first = true;
    for (auto _ : state) {
        BenchMainWindow::edit(first);
        BenchMainWindow::window->repaint();
        first = !first;
    }
    CL_SimulationMode::pb_fn_GetInstance()->pb_fn_Stop();
}

} // namespace

BENCHMARK(BM_CommandEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandEditRepainted)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!BenchMainWindow::open()) {
        std::fprintf(stderr, "the demo model did not load\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete BenchMainWindow::window;
    return 0;
}
