// Machine set-up: mounting, gravity, payload and frames.
#include "app/cl_mainwindow.h"

void CL_MainWindow::pv_fn_SetMountingMode(int mode)
{
    Q_UNUSED(mode)
}

void CL_MainWindow::pv_sl_MountingChanged(bool enabled)
{
    Q_UNUSED(enabled)
}

void CL_MainWindow::pv_fn_SetAdvancedCSMode(bool advanced, bool apply)
{
    Q_UNUSED(advanced)
    Q_UNUSED(apply)
}

void CL_MainWindow::pv_sl_Advanced_Pressed() {}

void CL_MainWindow::pv_sl_Reset_CS() {}

void CL_MainWindow::pv_sl_NormalizeGravity() {}

void CL_MainWindow::pv_fn_ClampMassToPayloadMax() {}
