// Project commands, autosave and exit.
#include "app/cl_mainwindow.h"

#include "core/appconfig.h"
#include "core/projectrecord.h"
#include "core/settingsglobals.h"
#include "scene3d/cl_scenemodifier.h"
#include "ui_cl_mainwindow.h"

#include <QApplication>
#include <QCloseEvent>

// Until the project commands land, the deferred start only loads the
// project's model, and closing saves the window's geometry.
void CL_MainWindow::pv_sl_InitModel()
{
    if (pv_sceneModifier == nullptr || ui->comboBox_model->count() == 0)
        return;
    QString model = G_Project.Model;
    if (ui->comboBox_model->findText(model) < 0)
        model = ui->comboBox_model->itemText(0);
    currentModelName = model;
    modelLoading = true;
    const bool blocked = ui->comboBox_model->blockSignals(true);
    ui->comboBox_model->setCurrentText(model);
    ui->comboBox_model->blockSignals(blocked);
    pv_sceneModifier->pb_fn_LoadModel(model, ui->checkBox_model->isChecked());
}

void CL_MainWindow::pv_fn_ApplyLoadedProject() {}

void CL_MainWindow::pv_fn_UpdateUiFromProject() {}

void CL_MainWindow::pv_fn_UpdateProjectFromUi() {}

void CL_MainWindow::pv_sl_DefaultSettings() {}

void CL_MainWindow::pv_sl_ImportSettings() {}

bool CL_MainWindow::pv_sl_ExportSettings()
{
    return false;
}

void CL_MainWindow::pv_fn_SaveOnExit()
{
    G_AppConfig.mainWindowGeometry = saveGeometry();
    G_AppConfig.mainWindowState = saveState(0);
    G_AppConfig.WindowSize = G_DesktopSize;
    saveConfig();
}

void CL_MainWindow::pv_fn_CloseProcedure(QEvent *event)
{
    pv_fn_SaveOnExit();
    event->accept();
}
