#include "core/cl_simulationmode.h"

#include "core/hexclock.h"

#include <cmath>

ST_HEXAPOD_STATE G_HexapodState;

CL_SimulationMode *CL_SimulationMode::pb_fn_GetInstance()
{
    static CL_SimulationMode *instance = new CL_SimulationMode();
    return instance;
}

CL_SimulationMode::CL_SimulationMode() : QObject(nullptr) {}

CL_SimulationMode::~CL_SimulationMode() = default;

void CL_SimulationMode::pb_fn_MoveTo(float Tx, float Ty, float Tz, float Rx, float Ry, float Rz,
                                     double duration)
{
    if (moving)
        return;

    const float target[6] = {Tx, Ty, Tz, Rx, Ry, Rz};
    for (int k = 0; k < 6; ++k) {
        startPose[k] = static_cast<float>(G_HexapodState.currentPose[k]);
        deltaPose[k] = target[k] - startPose[k];
    }

    const float translation = std::sqrt(deltaPose[0] * deltaPose[0] + deltaPose[1] * deltaPose[1] +
                                        deltaPose[2] * deltaPose[2]);
    const float rotation = std::sqrt(deltaPose[3] * deltaPose[3] + deltaPose[4] * deltaPose[4] +
                                     deltaPose[5] * deltaPose[5]);
    if (translation < 1e-8f && rotation < 1e-8f) {
        // Already there: as for a jump, a chain left by pb_fn_Stop must not
        // carry the machine on to its old target.
        if (pendingTimers > 0)
            chainCancelled = true;
        emit pb_sg_PositionUpdated();
        emit pb_sg_MovementCompleted();
        return;
    }

    // Below one frame (1/60 s) there is no step to pace: such a move is a jump.
    const double frames = duration * 60.0;
    const int steps = (frames >= 1.0 && frames < 2147483647.0) ? static_cast<int>(frames) : 0;
    if (steps >= 1) {
        step = 0;
        stepCount = steps;
        stepPeriodMs = static_cast<int>(duration * 1000.0 / stepCount);
        moveStartMs = HexClock::current().nowMs();
        ++pendingTimers;
        // A chain still alive after pb_fn_Stop carries this motion on.
        chainCancelled = false;
        moving = true;
        pv_sl_Move();
        return;
    }

    for (int k = 0; k < 6; ++k)
        G_HexapodState.currentPose[k] = target[k];
    // A chain left running by pb_fn_Stop must not walk the machine away from
    // this pose again nor announce a second completion.
    if (pendingTimers > 0)
        chainCancelled = true;
    emit pb_sg_PositionUpdated();
    emit pb_sg_MovementCompleted();
}

void CL_SimulationMode::pb_fn_Stop()
{
    moving = false;
}

bool CL_SimulationMode::pb_fn_IsMoving() const
{
    return moving;
}

void CL_SimulationMode::pb_fn_Reset()
{
    step = 0;
    for (int k = 0; k < 6; ++k) {
        startPose[k] = 0.0f;
        deltaPose[k] = 0.0f;
        G_HexapodState.currentPose[k] = 0.0;
    }
    moving = false;
}

void CL_SimulationMode::pv_sl_Move()
{
    if (chainCancelled) {
        // The timer of a chain ended by a jump: let it die quietly.
        --pendingTimers;
        if (pendingTimers <= 0) {
            pendingTimers = 0;
            chainCancelled = false;
        }
        return;
    }

    double f = static_cast<double>(step) / static_cast<double>(stepCount);
    if (f > 1.0)
        f = 1.0;
    for (int k = 0; k < 6; ++k)
        G_HexapodState.currentPose[k] = startPose[k] + deltaPose[k] * f;

    if (step >= stepCount) {
        moving = false;
        // The chain ends before the signals: a slot that starts the next
        // motion at once must find no chain alive, or it would arm nothing.
        --pendingTimers;
        emit pb_sg_PositionUpdated();
        emit pb_sg_MovementCompleted();
        return;
    }

    emit pb_sg_PositionUpdated();
    if (pendingTimers == 1) {
        ++step;
        // Step k is due k periods after the start: the time the receivers
        // spend on a step (the redraw) comes off the wait instead of adding
        // to the length of the motion. Receivers slower than a period make it
        // go on from the step now due, so the poses stay those of the step
        // grid, the last one the target, and the motion keeps its length.
        HexClock &clock = HexClock::current();
        const qint64 elapsed = clock.nowMs() - moveStartMs;
        if (stepPeriodMs > 0 && elapsed / stepPeriodMs > step)
            step = int(qMin<qint64>(elapsed / stepPeriodMs, stepCount));
        const qint64 due = qint64(step) * stepPeriodMs - elapsed;
        clock.singleShot(int(qBound<qint64>(0, due, stepPeriodMs)), this, [this] { pv_sl_Move(); });
    } else {
        --pendingTimers;
    }
}
