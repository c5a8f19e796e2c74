// Pose check and travel-range refresh on the demo model: the engine against
// the plain implementation of its algorithm (kin_reference.h) and against a
// yardstick written plainly on Eigen (eigen_yardstick.h). At the end the
// ratios engine / yardstick are printed, medians over the repetitions.
//
//   TALORYN_DATA_DIR=$(mktemp -d) build/bench/hex_bench [--benchmark_filter=...]
//
// HEX_BENCH_MODEL in the environment picks another model file.
#include "core/cl_kinematiccalcul.h"
#include "kin_reference.h"
#ifdef HEX_BENCH_EIGEN
#include "eigen_yardstick.h"
#endif

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A pose well inside the demo model's workspace.
const float kPose[6] = {1.5f, -2.0f, 1.0f, 0.4f, -0.3f, 0.8f};

// Times the kinematic engine's pose check and twelve-search travel refresh against the plain
// reference in kin_reference.h and, in builds with HEX_BENCH_EIGEN, against the Eigen yardstick.
// Every benchmark works on the one shared engine instance, so main loads the model into it before
// any benchmark runs. Payload and UnreachableLeg change that shared state for one benchmark and
// put it back when they go out of scope, so later benchmarks see the model as loaded.
// CL_RatioReporter prints each result and keeps its times per function name. After the run, main
// looks those names up to print the engine / yardstick ratios.
CL_KinematicCalcul *engine()
{
    return CL_KinematicCalcul::pb_fn_GetInstance();
}

// Returns false only when the model file is missing. An empty HEX_BENCH_MODEL falls back to the
// path built in. The limits in the user frame are updated only after the frames, payload and
// gravity are set.
bool loadDemoModel()
{
    QString path = QString::fromLocal8Bit(qgetenv("HEX_BENCH_MODEL"));
    if (path.isEmpty())
        path = QStringLiteral(HEX_BENCH_MODEL);
    if (!QFile::exists(path)) {
        std::fprintf(stderr, "model file not found: %s\n", qPrintable(path));
        return false;
    }
    ST_PARAM_TABLE table;
    const int version = readVqmFile(path);
    parseFormalism(table, getFormalismText(version));
    readAllValues(table);
    kinref::loadModel(engine(), table);
    setUserCoordinateSystem(0, 0, 0, 0, 0, 0);
    setObjectCoordinateSystem(0, 0, 0, 0, 0, 0);
    setPayloadMass(0);
    setPayloadCentreOfGravity(0, 0, 0);
    setMountingGravityVector(0, 0, -1);
    engine()->pb_fn_UpdateLimitsInUserCS();
    return true;
}

// The first value of parameter 124 as a double; 0 when that parameter has no value.
double payloadMaximum()
{
    return getParamValues(engine()->parameterFile.paramTable, 124).value(0).toDouble();
}

// Sets the engine's payload mass for one benchmark and restores the saved mass on exit.
struct Payload
{
    explicit Payload(double mass) : saved(engine()->payloadMass) { engine()->payloadMass = mass; }
    ~Payload() { engine()->payloadMass = saved; }
    double saved;
};

// Six axes times both directions gives twelve searches per iteration. They are summed so the calls
// cannot be optimised away.
void refreshFast(benchmark::State &state, double payload)
{
    Payload p(payload);
    for (auto _ : state) {
        double sum = 0;
        for (int axis = 0; axis < 6; ++axis)
            for (bool up : {false, true})
                sum += engine()->pb_fn_FindAxisTravelLimit(axis, up, kPose[0], kPose[1], kPose[2],
                                                           kPose[3], kPose[4], kPose[5]);
        benchmark::DoNotOptimize(sum);
    }
}

// The reference torsions are copied once, outside the timed loop, because the reference functions
// take them as a plain array.
void refreshPlain(benchmark::State &state, double payload)
{
    Payload p(payload);
    double torsions[6];
    std::memcpy(torsions, engine()->referenceTorsions, sizeof torsions);
    for (auto _ : state) {
        double sum = 0;
        for (int axis = 0; axis < 6; ++axis)
            for (bool up : {false, true})
                sum += kinref::travelLimit(*engine(), torsions, axis, up, kPose);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_CheckPose_Plain(benchmark::State &state)
{
    double torsions[6];
    std::memcpy(torsions, engine()->referenceTorsions, sizeof torsions);
    ST_KINEMATIC_RESULT r;
    for (auto _ : state) {
        kinref::checkPose(*engine(), torsions, r, kPose);
        benchmark::DoNotOptimize(r.status);
    }
}

void BM_CheckPose(benchmark::State &state)
{
    ST_KINEMATIC_RESULT r;
    for (auto _ : state) {
        engine()->pb_fn_ComputeAndCheckPose(r, kPose[0], kPose[1], kPose[2], kPose[3], kPose[4],
                                            kPose[5]);
        benchmark::DoNotOptimize(r.status);
    }
}

void BM_TravelRefresh_Plain(benchmark::State &state)
{
    refreshPlain(state, 0.0);
}

void BM_TravelRefresh(benchmark::State &state)
{
    refreshFast(state, 0.0);
}

// No value of any axis is valid: the payload is above the model's maximum.
void BM_TravelRefreshNothingValid_Plain(benchmark::State &state)
{
    // One above the maximum, for example 51 when the maximum is 50, so no axis value is valid.
    refreshPlain(state, payloadMaximum() + 1.0);
}

void BM_TravelRefreshNothingValid(benchmark::State &state)
{
    refreshFast(state, payloadMaximum() + 1.0);
}

// No value valid for a reason the search cannot see in advance (one actuator
// can never be long enough): a single search walks its 5000 steps and
// bisects, every check a full one.
struct UnreachableLeg
{
    // The whole parameter table is copied so the destructor can restore it. Only the first value
    // of definition 192 is changed, and only if that definition has any values.
    UnreachableLeg() : saved(engine()->parameterFile.paramTable)
    {
        ST_PARAM_DEF &d = engine()->parameterFile.paramTable.defs[192];
        QStringList values = d.value.toStringList();
        if (!values.isEmpty())
            values[0] = QStringLiteral("1.0");
        d.value = QVariant(values);
    }
    ~UnreachableLeg() { engine()->parameterFile.paramTable = saved; }
    ST_PARAM_TABLE saved;
};

void BM_SearchNothingValidByLeg_Plain(benchmark::State &state)
{
    UnreachableLeg leg;
    double torsions[6];
    std::memcpy(torsions, engine()->referenceTorsions, sizeof torsions);
    for (auto _ : state)
        benchmark::DoNotOptimize(kinref::travelLimit(*engine(), torsions, 0, true, kPose));
}

void BM_SearchNothingValidByLeg(benchmark::State &state)
{
    UnreachableLeg leg;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine()->pb_fn_FindAxisTravelLimit(
            0, true, kPose[0], kPose[1], kPose[2], kPose[3], kPose[4], kPose[5]));
}

#ifdef HEX_BENCH_EIGEN
// Created in main after the model is loaded, because its constructor reads the engine.
std::unique_ptr<CL_EigenYardstick> yardstick;

// The same pose in double precision, which is what the yardstick takes.
const double kPoseDouble[6] = {kPose[0], kPose[1], kPose[2], kPose[3], kPose[4], kPose[5]};

void BM_CheckPose_Eigen(benchmark::State &state)
{
    CL_EigenYardstick::ST_CHECK r;
    for (auto _ : state) {
        yardstick->check(kPoseDouble, r);
        benchmark::DoNotOptimize(r.status);
    }
}

void BM_TravelRefresh_Eigen(benchmark::State &state)
{
    for (auto _ : state) {
        double sum = 0;
        for (int axis = 0; axis < 6; ++axis)
            for (bool up : {false, true})
                sum += yardstick->travelLimit(axis, up, kPoseDouble);
        benchmark::DoNotOptimize(sum);
    }
}

// The yardstick answers the same question: its statuses and travel ranges
// next to the engine's, so a reader can see it is not a lighter task.
void compareWithYardstick()
{
    // 21 offsets on each of 6 axes gives 126 poses. Axes 0 to 2 step by 3.0 and axes 3 to 5 by
    // 1.5. For example, i = -10 on axis 0 moves 1.5 to -28.5.
    int same = 0, total = 0;
    for (int i = -10; i <= 10; ++i)
        for (int axis = 0; axis < 6; ++axis) {
            float p[6] = {kPose[0], kPose[1], kPose[2], kPose[3], kPose[4], kPose[5]};
            p[axis] += i * (axis < 3 ? 3.0f : 1.5f);
            const double d[6] = {p[0], p[1], p[2], p[3], p[4], p[5]};
            ST_KINEMATIC_RESULT r;
            CL_EigenYardstick::ST_CHECK y;
            engine()->pb_fn_ComputeAndCheckPose(r, p[0], p[1], p[2], p[3], p[4], p[5]);
            same += r.status == yardstick->check(d, y);
            ++total;
        }
    double worst = 0;
    for (int axis = 0; axis < 6; ++axis)
        for (bool up : {false, true}) {
            const double a = engine()->pb_fn_FindAxisTravelLimit(
                axis, up, kPose[0], kPose[1], kPose[2], kPose[3], kPose[4], kPose[5]);
            // The largest absolute difference over the twelve searches at the base pose.
            worst = std::max(worst, std::fabs(a - yardstick->travelLimit(axis, up, kPoseDouble)));
        }
    std::printf("Yardstick: same status on %d of %d poses; travel limits within %.4f\n", same,
                total, worst);
}
#endif

// Prints the reports as usual and keeps every repetition's time per
// benchmark, for the engine / yardstick ratios printed at the end.
class CL_RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Prints the console table as usual; only ReportRuns is added to it.
    CL_RatioReporter() : benchmark::ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // Errored runs, and runs with no iterations, are skipped so the division below never
            // divides by zero.
            if (run.error_occurred || run.iterations <= 0)
                continue;
            // Time per iteration, for example 0.5 s over 1000 iterations gives 0.5 ms.
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            // Each repetition's time is kept under its function name. A reported median aggregate
            // is stored and takes precedence in median().
            if (run.run_type == Run::RT_Iteration)
                times[run.run_name.function_name].push_back(seconds);
            else if (run.aggregate_name == "median") // only aggregates are reported
                medians[run.run_name.function_name] = seconds;
        }
    }

    void printRatio(const char *label, const std::string &engineRun, const std::string &other)
    {
        // A run that did not run, for example one left out by a filter, gives 0, and then no line
        // is printed.
        const double a = median(engineRun), b = median(other);
        if (a > 0 && b > 0)
            std::printf("%-34s %8.3f  (%s %.4g us, %s %.4g us, medians)\n", label, a / b,
                        engineRun.c_str(), a * 1e6, other.c_str(), b * 1e6);
    }

private:
    double median(const std::string &name)
    {
        if (medians.count(name))
            return medians[name];
        // Works on a copy, so sorting does not reorder the stored times.
        std::vector<double> v = times[name];
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        // For {1, 2, 3, 4} this gives (2 + 3) / 2 = 2.5; for three times it gives the middle one.
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    std::map<std::string, std::vector<double>> times;
    std::map<std::string, double> medians;
};

} // namespace

#ifdef HEX_BENCH_EIGEN
BENCHMARK(BM_CheckPose_Eigen)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(BM_CheckPose_Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckPose)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TravelRefresh_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TravelRefresh)->Unit(benchmark::kMillisecond);
#ifdef HEX_BENCH_EIGEN
BENCHMARK(BM_TravelRefresh_Eigen)->Unit(benchmark::kMillisecond);
#endif
// The plain nothing-valid searches run exactly one iteration each.
BENCHMARK(BM_TravelRefreshNothingValid_Plain)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TravelRefreshNothingValid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNothingValidByLeg_Plain)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SearchNothingValidByLeg)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Created before the model is loaded, which uses Qt file and string classes.
    QCoreApplication app(argc, argv);
    if (!loadDemoModel())
        return 1;
    // Runs after the model is loaded, so a missing model exits with 1 before any argument is
    // parsed.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
#ifdef HEX_BENCH_EIGEN
    // Built from the engine's loaded state, then compared once before any timing.
    yardstick = std::make_unique<CL_EigenYardstick>(*engine());
    compareWithYardstick();
#endif
    CL_RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
#ifdef HEX_BENCH_EIGEN
    std::printf("\nEngine / Eigen yardstick:\n");
    // The labels must match the registered function names, because the reporter keys its times by
    // them.
    reporter.printRatio("one full check", "BM_CheckPose", "BM_CheckPose_Eigen");
    reporter.printRatio("one full refresh (12 searches)", "BM_TravelRefresh",
                        "BM_TravelRefresh_Eigen");
#else
    std::printf("\nBuilt without Eigen: no yardstick ratios.\n");
#endif
    return 0;
}
