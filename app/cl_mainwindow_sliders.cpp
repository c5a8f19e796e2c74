// Axis sliders and travel ranges.
#include "app/cl_mainwindow.h"

void CL_MainWindow::pv_fn_CreateSliders() {}

void CL_MainWindow::pv_fn_SyncSliders(int source)
{
    Q_UNUSED(source)
}

void CL_MainWindow::pv_fn_UpdateTravelRanges() {}

void CL_MainWindow::pv_sl_SliderValueChanged() {}

void CL_MainWindow::pv_sl_SliderDoubleClicked() {}

void CL_MainWindow::pv_sl_ReleasedClick() {}
