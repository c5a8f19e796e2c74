#pragma once

#include "core/cl_kinematiccalcul.h"

#include <QStringList>

// What the sequence dock asks of the window that hosts it. The main window
// implements it; tests give the dock a fake one, so the dock runs without a
// window.
class CL_SequenceHost
{
public:
    virtual ~CL_SequenceHost() = default;

    // Checks a pose (mm, degrees); with show false nothing on screen changes.
    virtual ST_KINEMATIC_RESULT pb_fn_CheckPosition(float Tx, float Ty, float Tz, float Rx,
                                                    float Ry, float Rz, bool show) = 0;
    // Makes the six texts (mm, degrees) the commanded pose; a valid pose starts
    // the simulated motion, whose end emits CL_SimulationMode::pb_sg_MovementCompleted.
    virtual void pb_fn_SetPositionValues(const QStringList &values) = 0;
    // Shows the frames and commanded pose now held by G_Project.
    virtual void pb_fn_ApplyProjectPositions() = 0;
    // Enables or locks the window's positioning controls for the dock's state.
    virtual void pb_fn_UpdateModelControls() = 0;
    // Status-bar progress, 0 to 100; 100 hides it a second later.
    virtual void pb_fn_SetProgress(int percent) = 0;
    // A short note in the status bar, gone after timeoutMs; an empty text
    // takes the note shown away. A host without a status bar shows nothing.
    virtual void pb_fn_ShowStatusMessage(const QString &text, int timeoutMs)
    {
        Q_UNUSED(text);
        Q_UNUSED(timeoutMs);
    }
};
