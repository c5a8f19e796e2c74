// Memory and CPU of played rows: a sequence played as a user plays it, in the
// real main window on the demo model and on the real clock. The Sequence dock
// gets a table of ten rows that alternate two valid poses (the machine moves
// 4 mm in 1.5 s at each row and its parts are coloured anew), a pause of 0 s
// and as many cycles as the run needs; then Validate and Start are clicked
// and the dock plays two cycles of warm-up and 2N measured rows. At the end of
// every row's motion the bench reads the heap in use (summed over all of
// glibc's arenas from malloc_info, large blocks mapped on their own
// included), the anonymous resident memory, the CPU time of the process and
// of the main thread, and the motion steps drawn so far; at rows 0, N and 2N
// also the longest layer list of the scene's shader builders. A memory growth
// a row is the median slope between every two readings of rows 0..N, and of
// rows N..2N. Needs a display (Xvfb):
//
//   export TALORYN_DATA_DIR=$(mktemp -d)
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/hex_bench_playback_memory [N]
//
// N defaults to 200 (about 10 minutes); it is rounded up to a multiple of 5,
// so that the run is whole cycles of the table. The demo model is copied into
// that data folder first.
//
// The program's own CPU is the main thread's: it computes every motion step
// and moves the scene, at about 2 ms a step drawn. Without a GPU the
// process's CPU is mostly the GL driver's (Mesa's llvmpipe draws the frames
// on threads of its own), and it falls as fewer of a row's 90 steps are
// drawn: it has no target and is printed beside the steps drawn.
#include "app/cl_mainwindow.h"
#include "benchwindow.h"
#include "core/cl_simulationmode.h"
#include "core/projectrecord.h"
#include "gui/cl_popupmanager.h"
#include "scene3d/cl_scenemodifier.h"
#include "sequence/cl_subwin_sequence.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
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

constexpr int kTableRows = 10;
constexpr int kWarmUpRows = 2 * kTableRows;

struct Reading
{
    double heapKb = 0;
    double anonKb = 0;
    double cpuMs = 0;
    double mainCpuMs = 0;
    double wallMs = 0;
    qint64 motionSteps = 0;
};

int longestLayerList(CL_SceneModifier *scene)
{
    int longest = 0;
    const auto builders = scene->rootEntity->findChildren<Qt3DRender::QShaderProgramBuilder *>();
    for (const Qt3DRender::QShaderProgramBuilder *builder : builders)
        longest = qMax(longest, builder->enabledLayers().size());
    return longest;
}

// The bytes handed out by malloc and not freed, in every arena: what the
// arenas hold from the system less what lies free in them, plus the blocks
// mapped on their own. The memory an arena keeps free after a burst (which
// moves the resident memory by megabytes) does not count.
double heapInUseKb()
{
    char *text = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&text, &size);
    if (stream == nullptr)
        return -1;
    malloc_info(0, stream);
    std::fclose(stream);
    const QString xml = QString::fromLatin1(text, int(size));
    std::free(text);
    // The totals over all arenas follow the last heap.
    const QString totals = xml.mid(xml.lastIndexOf(QLatin1String("</heap>")));
    const auto value = [&totals](const char *tag, const char *type) {
        const QRegularExpression re(QStringLiteral("<%1 type=\"%2\"[^>]* size=\"(\\d+)\"")
                                        .arg(QLatin1String(tag), QLatin1String(type)));
        const QRegularExpressionMatch m = re.match(totals);
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    };
    const double system = value("system", "current");
    const double fast = value("total", "fast");
    const double rest = value("total", "rest");
    const double mapped = value("total", "mmap");
    if (system < 0 || fast < 0 || rest < 0 || mapped < 0)
        return -1;
    return (system - fast - rest + mapped) / 1024.0;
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

// Growth a row through the readings first..last: the median of the slopes
// between every two of them (Theil-Sen), which the few readings taken while a
// frame is drawn (a megabyte above or below the others) do not move.
double slope(const std::vector<Reading> &readings, int first, int last, double Reading::*field)
{
    std::vector<double> slopes;
    for (int i = first; i <= last; ++i)
        for (int j = i + 1; j <= last; ++j)
            slopes.push_back((readings[size_t(j)].*field - readings[size_t(i)].*field) / (j - i));
    if (slopes.empty())
        return 0;
    const size_t mid = slopes.size() / 2;
    std::nth_element(slopes.begin(), slopes.begin() + long(mid), slopes.end());
    const double upper = slopes[mid];
    if (slopes.size() % 2 == 1)
        return upper;
    return (*std::max_element(slopes.begin(), slopes.begin() + long(mid)) + upper) / 2;
}

QString tableText()
{
    QStringList lines;
    for (int r = 0; r < kTableRows; ++r)
        lines << (r % 2 == 0 ? QStringLiteral("0\t0\t2\t0\t0\t0")
                             : QStringLiteral("0\t0\t-2\t0\t0\t0"));
    return lines.join(QLatin1Char('\n'));
}

// Runs the event loop until done() holds or the time is up; false then.
template <typename Done>
bool waitFor(Done done, qint64 limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void print(const char *what, const char *per, double late, double early, const char *unit,
           const char *target)
{
    // No colon after the case's name: bench/run_all.sh reads "<case>: <figure> (target <t>)".
    std::printf("%s %s, rows N..2N against rows 0..N: %.3f %s against %.3f %s (target %s)\n", what,
                per, late, unit, early, unit, target);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int n = argc > 1 ? std::atoi(argv[1]) : 200;
    if (n < 1) {
        std::fprintf(stderr, "usage: %s [rows N, at least 1]\n", argv[0]);
        return 2;
    }
    // Whole cycles of the table: 2N + the warm-up is a multiple of its rows.
    n = (n + kTableRows / 2 - 1) / (kTableRows / 2) * (kTableRows / 2);
    const int total = kWarmUpRows + 2 * n;

    CL_MainWindow *window = hexBenchOpenWindow();
    if (window == nullptr) {
        std::fprintf(stderr, "the demo model did not load\n");
        return 1;
    }
    // A box during the run (a refused row, a question) spoils the figures.
    QStringList boxes;
    CL_PopUpManager::pb_fn_SetPopUpHook([&boxes](const ST_POPUP_RECORD &box) {
        boxes << box.text;
        return QMessageBox::Ok;
    });
    CL_SceneModifier *scene = window->pb_fn_GetSceneModifier();
    auto *dock = window->findChild<CL_SubWin_Sequence *>();
    auto *validate = dock ? dock->findChild<QPushButton *>("pushButton_Validate") : nullptr;
    auto *start = dock ? dock->findChild<QPushButton *>("pushButton_Start") : nullptr;
    auto *pause = dock ? dock->findChild<QDoubleSpinBox *>("doubleSpinBox_PauseDuration") : nullptr;
    auto *cycles = dock ? dock->findChild<QSpinBox *>("spinBox_NumberOfCycle") : nullptr;
    if (validate == nullptr || start == nullptr || pause == nullptr || cycles == nullptr) {
        std::fprintf(stderr, "the Sequence dock or its controls were not found\n");
        return 1;
    }
    dock->show();
    dock->pb_sl_InsertSequence(tableText(), true);
    pause->setValue(0);
    emit pause->editingFinished();
    cycles->setValue(total / kTableRows);
    emit cycles->editingFinished();
    if (G_Project.Sequence_PauseDuration != 0 ||
        G_Project.Sequence_NumberOfCycle != total / kTableRows) {
        std::fprintf(stderr, "the dock did not take the pause and the cycles\n");
        return 1;
    }

    validate->click();
    // Start is given back once the validation has ended.
    if (!waitFor([&] { return validate->isEnabled() && start->isEnabled(); }, 30000) ||
        !boxes.isEmpty()) {
        std::fprintf(stderr, "the validation did not end, or a box came: %s\n",
                     qPrintable(boxes.join(QStringLiteral(" | "))));
        return 1;
    }

    CL_SimulationMode *motion = CL_SimulationMode::pb_fn_GetInstance();
    qint64 motionSteps = 0;
    QObject::connect(motion, &CL_SimulationMode::pb_sg_PositionUpdated,
                     [&motionSteps] { ++motionSteps; });
    std::vector<Reading> readings;
    readings.reserve(size_t(2 * n + 1));
    int layers[3] = {0, 0, 0};
    int rowsPlayed = 0;
    QElapsedTimer wall;
    wall.start();
    // Connected after the dock: the dock has asked for its next row first.
    QObject::connect(motion, &CL_SimulationMode::pb_sg_MovementCompleted, [&] {
        ++rowsPlayed;
        if (rowsPlayed < kWarmUpRows)
            return;
        Reading r;
        r.heapKb = heapInUseKb();
        r.anonKb = anonymousKb();
        r.cpuMs = cpuMs();
        r.mainCpuMs = cpuMs(RUSAGE_THREAD);
        r.wallMs = double(wall.nsecsElapsed()) / 1e6;
        r.motionSteps = motionSteps;
        readings.push_back(r);
        const int row = rowsPlayed - kWarmUpRows;
        if (row == 0 || row == n || row == 2 * n)
            layers[row / n] = longestLayerList(scene);
    });

    start->click();
    // The dock gives Validate back when its run ends, also when it ends
    // early. A row takes 1.5 s; the run has stalled when rows take over 10 s.
    const bool ended =
        !validate->isEnabled() &&
        waitFor([&] { return validate->isEnabled() || !boxes.isEmpty(); }, total * 10000LL);
    if (!ended || rowsPlayed != total || !boxes.isEmpty() || int(readings.size()) != 2 * n + 1) {
        std::fprintf(stderr, "the playback did not end as it should: %d of %d rows, boxes: %s\n",
                     rowsPlayed, total, qPrintable(boxes.join(QStringLiteral(" | "))));
        return 1;
    }

    const Reading &r0 = readings.front();
    const Reading &rN = readings[size_t(n)];
    const Reading &r2N = readings.back();
    std::printf("rows N = %d (after %d rows of warm-up), pause 0 s; at rows 0, N, 2N: longest "
                "shader layer list %d, %d, %d; heap in use %.0f, %.0f, %.0f kB; anonymous "
                "memory %.0f, %.0f, %.0f kB; process CPU %.0f, %.0f, %.0f ms; main thread CPU "
                "%.0f, %.0f, %.0f ms; motion steps drawn %lld, %lld, %lld; real time %.0f, "
                "%.0f, %.0f ms\n",
                n, kWarmUpRows, layers[0], layers[1], layers[2], r0.heapKb, rN.heapKb, r2N.heapKb,
                r0.anonKb, rN.anonKb, r2N.anonKb, r0.cpuMs, rN.cpuMs, r2N.cpuMs, r0.mainCpuMs,
                rN.mainCpuMs, r2N.mainCpuMs, static_cast<long long>(r0.motionSteps),
                static_cast<long long>(rN.motionSteps), static_cast<long long>(r2N.motionSteps),
                r0.wallMs, rN.wallMs, r2N.wallMs);
    const auto perRow = [n](double a, double b) { return (b - a) / n; };
    const auto perStep = [](double cpu, qint64 steps) { return steps > 0 ? cpu / steps : 0.0; };
    const char *row = "a played row";
    print("longest shader layer list growth", row, perRow(layers[1], layers[2]),
          perRow(layers[0], layers[1]), "layers", "0");
    print("heap in use (all arenas, median slope)", row,
          slope(readings, n, 2 * n, &Reading::heapKb), slope(readings, 0, n, &Reading::heapKb),
          "kB", "< 0.5 kB");
    // The target holds with all 90 steps drawn, as a GPU draws them (about
    // 180 ms), and is about twice the figure without one (40 to 60 steps
    // drawn): a step's work doubled fails it from about 65 steps drawn.
    print("main thread CPU time (the program's own)", row, perRow(rN.mainCpuMs, r2N.mainCpuMs),
          perRow(r0.mainCpuMs, rN.mainCpuMs), "ms",
          "< 250 ms; about 2 ms a drawn step, 90 steps at most");
    print("main thread CPU time", "a drawn motion step",
          perStep(r2N.mainCpuMs - rN.mainCpuMs, r2N.motionSteps - rN.motionSteps),
          perStep(rN.mainCpuMs - r0.mainCpuMs, rN.motionSteps - r0.motionSteps), "ms",
          "none; the row's figure over its steps drawn");
    print("process CPU time (every thread)", row, perRow(rN.cpuMs, r2N.cpuMs),
          perRow(r0.cpuMs, rN.cpuMs), "ms",
          "none; without a GPU mostly the GL driver's, less with fewer steps drawn");
    print("motion steps drawn (of 90)", row,
          perRow(double(rN.motionSteps), double(r2N.motionSteps)),
          perRow(double(r0.motionSteps), double(rN.motionSteps)), "steps",
          "none; fewer when the frames are slow to draw");
    // Without a target: glibc's thread arenas keep freed memory by the
    // megabyte and give it back when they choose.
    std::printf("anonymous resident memory a played row, median slope, rows N..2N: %.3f kB (rows "
                "0..N: %.3f kB)\n",
                slope(readings, n, 2 * n, &Reading::anonKb),
                slope(readings, 0, n, &Reading::anonKb));
    const double lateWall = r2N.wallMs - rN.wallMs;
    const double earlyWall = rN.wallMs - r0.wallMs;
    std::printf("real time a played row, rows N..2N: %.1f ms (rows 0..N: %.1f); process CPU "
                "over real time: %.2f cores (rows 0..N: %.2f)\n",
                lateWall / n, earlyWall / n, lateWall > 0 ? (r2N.cpuMs - rN.cpuMs) / lateWall : 0.0,
                earlyWall > 0 ? (rN.cpuMs - r0.cpuMs) / earlyWall : 0.0);
    CL_PopUpManager::pb_fn_SetPopUpHook({});
    delete window;
    return 0;
}
