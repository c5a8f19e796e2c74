// Memory and CPU of played rows in the real main window on the demo model:
// rows alternate a valid pose (the machine moves there in 1.5 s) and an
// invalid one (the machine turns red and stays), so that every row colours
// the machine's parts anew. Each row goes to the window as the sequence dock
// sends a played row (the dock itself stops at an invalid row); time runs on
// a clock moved on by hand, with a frame's real time left to the renderer at
// each step. Figures at rows 0, N and 2N (after a few rows of warm-up): the
// longest layer list of the scene's shader builders, the heap in use, the
// anonymous memory after the heap is trimmed, and the process's CPU time;
// printed per row for rows N..2N beside rows 0..N. Needs a display (Xvfb):
//
//   export TALORYN_DATA_DIR=$(mktemp -d)
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/hex_bench_playback_memory [N]
//
// N defaults to 600: below that the anonymous memory, which moves by about
// 1 MB between two readings, cannot be read to 2 kB a row. The demo model is
// copied into that data folder first.
#include "app/cl_mainwindow.h"
#include "benchwindow.h"
#include "core/cl_simulationmode.h"
#include "core/settingsglobals.h"
#include "hexmanualclock.h"
#include "scene3d/cl_scenemodifier.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <Qt3DCore/QEntity>
#include <Qt3DRender/QShaderProgramBuilder>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <sys/resource.h>
#include <vector>

namespace {

struct Sample
{
    int longestLayers = 0;
    double heapKb = 0;
    double anonKb = 0;
    double cpuMs = 0;
    double mainCpuMs = 0;
    double wallMs = 0;
};

int longestLayerList(CL_SceneModifier *scene)
{
    int longest = 0;
    const auto builders = scene->rootEntity->findChildren<Qt3DRender::QShaderProgramBuilder *>();
    for (const Qt3DRender::QShaderProgramBuilder *builder : builders)
        longest = qMax(longest, builder->enabledLayers().size());
    return longest;
}

double anonymousKb()
{
    // A /proc file has no size: read it whole, not up to its end.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).simplified().split(' ').value(0).toDouble();
    }
    return -1;
}

// Of every thread (the renderer's included), or of the calling one.
double cpuMs(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// About one frame of real time for the renderer and the event loop.
void frame()
{
    QEventLoop loop;
    QTimer::singleShot(17, &loop, &QEventLoop::quit);
    loop.exec();
}

// Taken once the renderer has drawn the last row (a few frames later), the
// heap as the median of five readings a frame apart: a frame in flight holds
// memory of its own.
Sample sample(CL_SceneModifier *scene, const QElapsedTimer &wall)
{
    for (int i = 0; i < 10; ++i)
        frame();
    Sample s;
    s.longestLayers = longestLayerList(scene);
    std::vector<double> heap;
    for (int i = 0; i < 5; ++i) {
        frame();
        heap.push_back(double(mallinfo2().uordblks) / 1024.0);
    }
    std::sort(heap.begin(), heap.end());
    s.heapKb = heap[2];
    malloc_trim(0);
    s.anonKb = anonymousKb();
    s.cpuMs = cpuMs();
    s.mainCpuMs = cpuMs(RUSAGE_THREAD);
    s.wallMs = double(wall.nsecsElapsed()) / 1e6;
    return s;
}

const QStringList kValidA = {"0", "0", "2", "0", "0", "0"};
const QStringList kValidB = {"0", "0", "-2", "0", "0", "0"};
const QStringList kInvalid = {"45", "0", "0", "0", "0", "0"};

// One row; false when the window did not show it as it should be.
bool playRow(CL_MainWindow *window, HexManualClock &clock, int row)
{
    const bool valid = row % 2 == 0;
    window->pb_fn_SetPositionValues(valid ? (row % 4 == 0 ? kValidA : kValidB) : kInvalid);
    if ((G_HexapodState.limitationMask == 0) != valid)
        return false;
    CL_SimulationMode *motion = CL_SimulationMode::pb_fn_GetInstance();
    for (int step = 0; step < 100 && motion->pb_fn_IsMoving(); ++step) {
        clock.advance(250);
        frame();
    }
    // The pause between two rows.
    clock.advance(200);
    frame();
    return !motion->pb_fn_IsMoving();
}

void print(const char *what, double late, double early, const char *unit, const char *target)
{
    // No colon after the case's name: bench/run_all.sh reads "<case>: <figure> (target <t>)".
    std::printf("%s a row, rows N..2N against rows 0..N: %.3f %s against %.3f %s (target %s)\n",
                what, late, unit, early, unit, target);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 600;
    if (n < 1) {
        std::fprintf(stderr, "usage: %s [rows N, at least 1]\n", argv[0]);
        return 2;
    }
    CL_MainWindow *window = hexBenchOpenWindow();
    if (window == nullptr) {
        std::fprintf(stderr, "the demo model did not load\n");
        return 1;
    }
    CL_SceneModifier *scene = window->pb_fn_GetSceneModifier();
    HexManualClock clock;
    QElapsedTimer wall;
    wall.start();

    for (int row = 0; row < 10; ++row) {
        if (!playRow(window, clock, row)) {
            std::fprintf(stderr, "warm-up row %d was not shown as expected\n", row);
            return 1;
        }
    }
    Sample at[3];
    at[0] = sample(scene, wall);
    for (int row = 0; row < 2 * n; ++row) {
        if (!playRow(window, clock, row)) {
            std::fprintf(stderr, "row %d was not shown as expected\n", row);
            return 1;
        }
        if (row + 1 == n)
            at[1] = sample(scene, wall);
    }
    at[2] = sample(scene, wall);

    const auto perRow = [n](double a, double b) { return (b - a) / n; };
    std::printf(
        "rows N = %d; at rows 0, N, 2N: longest shader layer list %d, %d, %d; heap in use "
        "%.0f, %.0f, %.0f kB; anonymous memory %.0f, %.0f, %.0f kB; CPU %.0f, %.0f, %.0f ms; "
        "real time %.0f, %.0f, %.0f ms\n",
        n, at[0].longestLayers, at[1].longestLayers, at[2].longestLayers, at[0].heapKb,
        at[1].heapKb, at[2].heapKb, at[0].anonKb, at[1].anonKb, at[2].anonKb, at[0].cpuMs,
        at[1].cpuMs, at[2].cpuMs, at[0].wallMs, at[1].wallMs, at[2].wallMs);
    print("longest shader layer list growth", perRow(at[1].longestLayers, at[2].longestLayers),
          perRow(at[0].longestLayers, at[1].longestLayers), "layers", "0");
    print("heap in use", perRow(at[1].heapKb, at[2].heapKb), perRow(at[0].heapKb, at[1].heapKb),
          "kB", "< 0.5 kB");
    print("anonymous memory after malloc_trim", perRow(at[1].anonKb, at[2].anonKb),
          perRow(at[0].anonKb, at[1].anonKb), "kB", "< 2 kB");
    print("process CPU time", perRow(at[1].cpuMs, at[2].cpuMs), perRow(at[0].cpuMs, at[1].cpuMs),
          "ms", "< 1500 ms, under one core over a row's 1.5 s motion");
    std::printf("main thread CPU time a row, rows N..2N: %.3f ms (rows 0..N: %.3f)\n",
                perRow(at[1].mainCpuMs, at[2].mainCpuMs), perRow(at[0].mainCpuMs, at[1].mainCpuMs));
    const double lateWall = at[2].wallMs - at[1].wallMs;
    const double earlyWall = at[1].wallMs - at[0].wallMs;
    std::printf("real time a row, rows N..2N: %.1f ms (rows 0..N: %.1f); process CPU over real "
                "time: %.2f cores (rows 0..N: %.2f)\n",
                lateWall / n, earlyWall / n,
                lateWall > 0 ? (at[2].cpuMs - at[1].cpuMs) / lateWall : 0.0,
                earlyWall > 0 ? (at[1].cpuMs - at[0].cpuMs) / earlyWall : 0.0);
    delete window;
    return 0;
}
