#include "app/cl_mainwindow.h"

#include <QPointer>

namespace {
// Guarded, so a window destroyed at exit (or in a test) is not handed out.
QPointer<QMainWindow> &mainWindowPointer()
{
    static QPointer<QMainWindow> window;
    return window;
}
} // namespace

CL_MainWindow *CL_MainWindow::pb_fn_GetInstance()
{
    return static_cast<CL_MainWindow *>(mainWindowPointer().data());
}

QWidget *CL_MainWindow::pb_fn_GetMainWidget()
{
    return mainWindowPointer().data();
}

QWidget *CL_MainWindow::pb_fn_GetParentWidget()
{
    return mainWindowPointer().data();
}

void CL_MainWindow::pv_fn_SetInstance(CL_MainWindow *window)
{
    mainWindowPointer() = window;
}
