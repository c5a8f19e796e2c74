// Project commands, autosave and exit.
#include "app/cl_mainwindow.h"

void CL_MainWindow::pv_sl_InitModel() {}

void CL_MainWindow::pv_fn_ApplyLoadedProject() {}

void CL_MainWindow::pv_fn_UpdateUiFromProject() {}

void CL_MainWindow::pv_fn_UpdateProjectFromUi() {}

void CL_MainWindow::pv_sl_DefaultSettings() {}

void CL_MainWindow::pv_sl_ImportSettings() {}

bool CL_MainWindow::pv_sl_ExportSettings()
{
    return false;
}

void CL_MainWindow::pv_fn_SaveOnExit() {}

void CL_MainWindow::pv_fn_CloseProcedure(QEvent *event)
{
    Q_UNUSED(event)
}
