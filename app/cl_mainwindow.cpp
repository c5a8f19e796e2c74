// Main window frame: construction, tool bars, status bar, texts.
#include "app/cl_mainwindow.h"

CL_MainWindow::CL_MainWindow(QWidget *parent) : QMainWindow(parent)
{
    pv_fn_SetInstance(this);
}

CL_MainWindow::CL_MainWindow(QWidget *parent, ST_BARE_WINDOW) : QMainWindow(parent) {}

CL_MainWindow::~CL_MainWindow() {}

void CL_MainWindow::pv_fn_CreateTitleToolBar() {}

void CL_MainWindow::pv_fn_CreateOptionsToolBar() {}

void CL_MainWindow::pv_fn_CreateStatusBar() {}

void CL_MainWindow::pv_fn_RetranslateTexts() {}

void CL_MainWindow::pb_fn_SetProgress(int percent)
{
    Q_UNUSED(percent)
}
