#pragma once

#include <QObject>

// State of the simulated machine. Readers copy it whole, so it stays a plain
// value type.
struct ST_HEXAPOD_STATE
{
    double currentPose[6] = {0, 0, 0, 0, 0, 0}; // command pose, mm and deg
    int limitationMask = 0;                     // E_KINEMATIC_STATUS of the last shown check
};

extern ST_HEXAPOD_STATE G_HexapodState;

// Moves the simulated pose in a straight line to a target, one step per
// single-shot timer of the program clock (HexClock) on the GUI event loop.
class CL_SimulationMode : public QObject
{
    Q_OBJECT

public:
    static CL_SimulationMode *pb_fn_GetInstance();
    ~CL_SimulationMode() override;

    void pb_fn_MoveTo(float Tx, float Ty, float Tz, float Rx, float Ry, float Rz, double duration);
    void pb_fn_Stop();
    bool pb_fn_IsMoving() const;
    void pb_fn_Reset();

signals:
    void pb_sg_PositionUpdated();
    void pb_sg_MovementCompleted();

private slots:
    void pv_sl_Move();

private:
    CL_SimulationMode();

    float startPose[6] = {0, 0, 0, 0, 0, 0};
    float deltaPose[6] = {0, 0, 0, 0, 0, 0};
    int step = 0;
    int stepCount = 10;
    int stepPeriodMs = 100;
    bool moving = false;
    int pendingTimers = 0;
    bool chainCancelled = false; // the live chain was ended by a jump
    qint64 moveStartMs = 0;      // program clock at the start of the present motion
};
