// Model list, loading and installation.
#include "app/cl_mainwindow.h"

#include "core/projectrecord.h"
#include "gui/cl_guimanager.h"
#include "gui/ctkrangeslider.h"
#include "scene3d/cl_qdialog_3dconfig.h"
#include "scene3d/cl_qdialog_environment.h"
#include "scene3d/cl_scenemodifier.h"
#include "ui_cl_mainwindow.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <cmath>

void CL_MainWindow::pv_sl_ReloadModel() {}

void CL_MainWindow::pv_sl_ModelLoaded()
{
    if (environmentDialog != nullptr) {
        environmentDialog->pb_fn_LoadParameters();
        environmentDialog->pb_fn_ApplyObjects();
    }
    if (configDisplayDialog != nullptr)
        configDisplayDialog->pb_sl_Update3D();

    // Workspace limits of the new model, mm and degrees.
    const ST_PARAM_TABLE table = CL_KinematicCalcul::pb_fn_GetInstance()->parameterFile.paramTable;
    const QStringList lower = getParamValues(table, 126);
    const QStringList upper = getParamValues(table, 127);
    for (int i = 0; i < sliderRows.size() && i < 6; ++i) {
        const QString unit = i < 3 ? QStringLiteral("mm") : QStringLiteral("deg");
        double lo = lower.value(i).toDouble();
        double hi = upper.value(i).toDouble();
        lo = CL_GuiManager::pb_fn_ConvertToSI(std::isfinite(lo) ? lo : 0.0, unit, false);
        hi = CL_GuiManager::pb_fn_ConvertToSI(std::isfinite(hi) ? hi : 0.0, unit, false);
        ST_SLIDER_ROW *row = sliderRows.at(i);
        const bool blocked = row->rangeSlider->blockSignals(true);
        row->rangeSlider->setRangeDouble(lo, hi);
        row->rangeSlider->set_minMax_values(lo, hi);
        row->minEdit->setText(QString::number(lo, 'f', 1));
        row->maxEdit->setText(QString::number(hi, 'f', 1));
        row->rangeSlider->setValue(0);
        row->rangeSlider->blockSignals(blocked);
    }

    const int mode = G_Project.Mounting_Mode;
    if (mode >= 0 && mode < mountingButtons.size())
        mountingButtons.at(mode)->setChecked(true);
    pv_fn_SetMountingMode(mode);
    pv_fn_SetAdvancedCSMode(G_Project.CS_Advanced, true);

    if (projectState == PROJECT_LOADING) {
        for (int i = 0; i < commandEdits.size() && i < 6; ++i)
            guiManager->pb_fn_SetLineEditValue(commandEdits.at(i), G_Project.Manual_Command_uTo[i],
                                               -1);
        pv_fn_SyncSliders(0);
    }
    if (pv_fn_IsModelShown())
        pv_fn_ApplyPoseTo3D(true);
    if (projectState == PROJECT_LOADING)
        projectState = PROJECT_SAVED;
    modelLoading = false;
    ui->comboBox_model->setFocus(Qt::OtherFocusReason);
    if (pv_sceneModifier != nullptr)
        QTimer::singleShot(100, pv_sceneModifier, &CL_SceneModifier::pb_sl_ReloadCameraInfos);
}

void CL_MainWindow::pv_sl_ImportModel() {}

void CL_MainWindow::pv_sl_ReloadList() {}

void CL_MainWindow::pv_sl_ApplyCustomConfig() {}
