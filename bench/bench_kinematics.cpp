// Pose check and travel-range refresh on the demo model: the engine against
// the plain implementation of its algorithm (kin_reference.h).
//
//   TALORYN_DATA_DIR=$(mktemp -d) build/bench/hex_bench [--benchmark_filter=...]
//
// HEX_BENCH_MODEL in the environment picks another model file.
#include "core/cl_kinematiccalcul.h"
#include "kin_reference.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

namespace {

// A pose well inside the demo model's workspace.
const float kPose[6] = {1.5f, -2.0f, 1.0f, 0.4f, -0.3f, 0.8f};

CL_KinematicCalcul *engine()
{
    return CL_KinematicCalcul::pb_fn_GetInstance();
}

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

double payloadMaximum()
{
    return getParamValues(engine()->parameterFile.paramTable, 124).value(0).toDouble();
}

struct Payload
{
    explicit Payload(double mass) : saved(engine()->payloadMass) { engine()->payloadMass = mass; }
    ~Payload() { engine()->payloadMass = saved; }
    double saved;
};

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

} // namespace

BENCHMARK(BM_CheckPose_Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckPose)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TravelRefresh_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TravelRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TravelRefreshNothingValid_Plain)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TravelRefreshNothingValid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNothingValidByLeg_Plain)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SearchNothingValidByLeg)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!loadDemoModel())
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
