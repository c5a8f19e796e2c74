// Model list, loading and installation.
#include "app/cl_mainwindow.h"

void CL_MainWindow::pv_sl_ReloadModel() {}

void CL_MainWindow::pv_sl_ModelLoaded() {}

void CL_MainWindow::pv_sl_ImportModel() {}

void CL_MainWindow::pv_sl_ReloadList() {}

void CL_MainWindow::pv_sl_ApplyCustomConfig() {}
