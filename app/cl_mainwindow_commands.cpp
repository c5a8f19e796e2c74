// Window commands and window events.
#include "app/cl_mainwindow.h"

void CL_MainWindow::pv_sl_updateStackedWidgetCurrentPage() {}

void CL_MainWindow::pv_fn_UpdateButtons(int index)
{
    Q_UNUSED(index)
}

void CL_MainWindow::pv_sl_showHide_sequence(bool state)
{
    Q_UNUSED(state)
}

void CL_MainWindow::pv_sl_showHide_result(bool state)
{
    Q_UNUSED(state)
}

void CL_MainWindow::pv_sl_UserChanged(bool changed, int accountType)
{
    Q_UNUSED(changed)
    Q_UNUSED(accountType)
}

void CL_MainWindow::pv_sl_DockWidget_topLevelChanged() {}

void CL_MainWindow::pv_sl_openConfigDisplay() {}

void CL_MainWindow::pv_sl_openEnvironment() {}

void CL_MainWindow::pv_sl_openConfigVQM() {}

void CL_MainWindow::pv_sl_openAbout() {}

void CL_MainWindow::pv_sl_openDocumentation() {}

void CL_MainWindow::pv_sl_openSelectUser() {}

void CL_MainWindow::pv_sl_logicalDotsPerInchChanged(double dpi)
{
    Q_UNUSED(dpi)
}

bool CL_MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    return QMainWindow::eventFilter(watched, event);
}

void CL_MainWindow::pv_fn_Raise3DView() {}

void CL_MainWindow::pv_fn_FollowScreen() {}
