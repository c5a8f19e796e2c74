// Position controller: value dispatch, check and validity display.
#include "app/cl_mainwindow.h"

ST_KINEMATIC_RESULT CL_MainWindow::pb_fn_CheckPosition(float Tx, float Ty, float Tz, float Rx,
                                                       float Ry, float Rz, bool show)
{
    Q_UNUSED(Tx)
    Q_UNUSED(Ty)
    Q_UNUSED(Tz)
    Q_UNUSED(Rx)
    Q_UNUSED(Ry)
    Q_UNUSED(Rz)
    Q_UNUSED(show)
    return ST_KINEMATIC_RESULT();
}

void CL_MainWindow::pb_fn_SetPositionValues(const QStringList &values)
{
    Q_UNUSED(values)
}

void CL_MainWindow::pb_fn_ApplyProjectPositions() {}

void CL_MainWindow::pb_fn_UpdateModelControls() {}

void CL_MainWindow::pv_sl_HexapodState_Updated() {}

void CL_MainWindow::pv_sl_Reset_PositionWidget() {}

void CL_MainWindow::pv_sl_ValuesChanged(QLineEdit *lineEdit, bool changed)
{
    Q_UNUSED(lineEdit)
    Q_UNUSED(changed)
}

void CL_MainWindow::pv_fn_UpdateValidityDisplay() {}

void CL_MainWindow::pv_fn_ApplyPoseTo3D(bool immediate)
{
    Q_UNUSED(immediate)
}
