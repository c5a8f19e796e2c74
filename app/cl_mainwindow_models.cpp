// Model list, loading and installation.
#include "app/cl_mainwindow.h"

#include "core/boundedread.h"
#include "core/checkedwrite.h"
#include "core/projectrecord.h"
#include "core/settingsglobals.h"
#include "gui/cl_filemanager.h"
#include "gui/cl_guimanager.h"
#include "gui/cl_popupmanager.h"
#include "gui/ctkrangeslider.h"
#include "scene3d/cl_qdialog_3dconfig.h"
#include "scene3d/cl_qdialog_environment.h"
#include "scene3d/cl_scenemodifier.h"
#include "ui_cl_mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QtDebug>

#include <cmath>

namespace {

const QString kEditorEntry = QStringLiteral("--- VQM EDITOR ---");
// What a separator entry reads as: eighteen box-drawing lines.
const QString kSeparatorText = QString(18, QChar(0x2500));

// Checks a model file as the scene does before it lists one: a format with
// a dictionary, and a data version (field 5) not below the dictionary's.
// Gives false for a file the scene would not list.
bool checkModel(int format, ST_PARAM_TABLE &table, int &dataVersion)
{
    const QString dictionary = getFormalismText(format);
    if (dictionary.isEmpty())
        return false;
    parseFormalism(table, dictionary);
    if (!readAllValues(table))
        return false;
    const QStringList version = getParamDef(table, 5).value.toStringList();
    bool ok = false;
    dataVersion = version.value(0).toInt(&ok, 10);
    if (!ok)
        dataVersion = 0;
    return !version.isEmpty() && dataVersion >= getParamDef(table, 5).defaultText.toInt();
}

} // namespace

void CL_MainWindow::pv_sl_ReloadModel()
{
    const QString text = ui->comboBox_model->currentText();
    if (text == kSeparatorText) {
        const bool blocked = ui->comboBox_model->blockSignals(true);
        ui->comboBox_model->setCurrentText(currentModelName);
        ui->comboBox_model->blockSignals(blocked);
        return;
    }
    currentModelName = text;
    const int editor = ui->comboBox_model->findText(kEditorEntry, Qt::MatchExactly);
    if (editor >= 0 && text != kEditorEntry) {
        const bool blocked = ui->comboBox_model->blockSignals(true);
        ui->comboBox_model->removeItem(editor);
        ui->comboBox_model->blockSignals(blocked);
    }
    if (!commandEdits.isEmpty())
        commandEdits.first()->setFocus(Qt::OtherFocusReason);
    modelLoading = true;
    if (pv_sceneModifier != nullptr)
        pv_sceneModifier->pb_fn_LoadModel(text, ui->checkBox_model->isChecked());
    pb_fn_UpdateModelControls();
}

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
        pv_fn_ProjectApplied();
    modelLoading = false;
    ui->comboBox_model->setFocus(Qt::OtherFocusReason);
    if (pv_sceneModifier != nullptr)
        QTimer::singleShot(100, pv_sceneModifier, &CL_SceneModifier::pb_sl_ReloadCameraInfos);
}

void CL_MainWindow::pv_sl_ImportModel()
{
    if (!CL_FileManager::pb_fn_GetOpenFileName(this, tr("Model"), {QStringLiteral(".vqm")},
                                               &modelFilePath, G_DataFolder))
        return;
    const QString path = modelFilePath;
    // Read once: the bytes checked here are the bytes installed, whatever
    // becomes of the file while the user is asked.
    QByteArray bytes;
    const E_READ_STATUS read = readRegularFile(path, K_MODEL_MAX_BYTES, bytes);
    if (read == E_READ_MISSING) {
        qWarning("Import error : model file not found");
        return;
    }
    if (read != E_READ_OK)
        qWarning().noquote() << readProblemText(read, path, K_MODEL_MAX_BYTES);

    // The file must be a model the scene lists before any installed file is
    // touched.
    ST_PARAM_TABLE newSet;
    int newVersion = 0;
    if (read != E_READ_OK || !checkModel(readVqmBytes(path, bytes), newSet, newVersion)) {
        CL_PopUpManager::pb_fn_PopUp(tr("Selected model file is not valid: %1").arg(path),
                                     E_POPUP_WARNING);
        return;
    }
    const QString fileName = QFileInfo(path).fileName();
    const QString name = fileName.left(fileName.indexOf(QLatin1Char('.')));
    if (name.isEmpty()) {
        CL_PopUpManager::pb_fn_PopUp(
            tr("Selected model file gives no model name: %1").arg(fileName), E_POPUP_WARNING);
        return;
    }

    const QStringList listed =
        pv_sceneModifier != nullptr ? pv_sceneModifier->modelFiles : QStringList();
    const QString target = G_DataFolder + "/models/" + name + ".vqm";
    const QString cancelled = tr("Operation cancelled. Failed to copy new model");
    // The writer's reason goes into the pop-up, on a line of its own, so it
    // is logged here.
    QString why;
    const auto copyFailed = [&] {
        CL_PopUpManager::pb_fn_PopUp(CL_PopUpManager::pb_fn_WithReason(cancelled, why),
                                     E_POPUP_WARNING);
    };

    // A new file in place whose folder could not be synced is installed: the
    // list must show the model, and the user hears that its folder was not
    // synced.
    E_WRITE_RESULT written = E_WRITE_RESULT::NotWritten;
    if (!listed.contains(name)) {
        // A new model never replaces a file of that name.
        written = writeNewFileChecked(target, bytes, &why);
        if (!why.isEmpty())
            qWarning().noquote() << why;
        if (written == E_WRITE_RESULT::NotWritten) {
            copyFailed();
            return;
        }
    } else {
        ST_PARAM_TABLE installedSet;
        int installedVersion = 0;
        checkModel(readVqmFile(target), installedSet, installedVersion);
        const QString question = tr("The model you want to add is already installed.\nInstalled "
                                    "version: %1\nFile version: %2\nOverwrite model?")
                                     .arg(installedVersion)
                                     .arg(newVersion);
        if (CL_PopUpManager::pb_fn_PopUp(question, E_POPUP_WARNING_QUESTION) !=
            E_POPUP_ANSWER_YES_OK)
            return;
        // One checked write: the old file stays whole until the new one is
        // renamed over it, so no backup is needed and a failure keeps it.
        written = writeFileChecked(target, bytes, std::nullopt, &why);
        if (!why.isEmpty())
            qWarning().noquote() << why;
        if (written == E_WRITE_RESULT::NotWritten) {
            copyFailed();
            return;
        }
    }

    pv_sl_ReloadList();
    if (pv_sceneModifier == nullptr || !pv_sceneModifier->modelFiles.contains(name)) {
        CL_PopUpManager::pb_fn_PopUp(tr("The model '%1' has not been installed!").arg(name),
                                     E_POPUP_WARNING);
        return;
    }
    if (written == E_WRITE_RESULT::InPlaceNotSynced)
        CL_PopUpManager::pb_fn_PopUp(tr("The model '%1' has been installed, but its folder "
                                        "could not be synced to the disk.")
                                         .arg(name),
                                     E_POPUP_WARNING);
    else
        CL_PopUpManager::pb_fn_PopUp(tr("The model '%1' has been installed!").arg(name),
                                     E_POPUP_INFORMATION);
    ui->comboBox_model->setCurrentText(name);
}

void CL_MainWindow::pv_sl_ReloadList()
{
    if (pv_sceneModifier == nullptr)
        return;
    const int separatorAt = pv_sceneModifier->pb_fn_BuildModelList();
    const QString previous = ui->comboBox_model->currentText();
    QComboBox *combo = ui->comboBox_model;
    const bool blocked = combo->blockSignals(true);
    combo->clear();
    // Models and separator together stay within the box's limit.
    const QStringList &names = pv_sceneModifier->modelFiles;
    for (int k = 0; k < names.size() && combo->count() < combo->maxCount(); ++k) {
        if (k == separatorAt && separatorAt > 0) {
            combo->insertSeparator(combo->count());
            if (combo->count() >= combo->maxCount())
                break;
        }
        combo->addItem(names.at(k));
    }
    if (combo->findText(kEditorEntry, Qt::MatchExactly) >= 0)
        QTimer::singleShot(100, this, &CL_MainWindow::pv_sl_ReloadModel);
    else
        combo->setCurrentText(previous);
    combo->blockSignals(blocked);
}

void CL_MainWindow::pv_sl_ApplyCustomConfig()
{
    QComboBox *combo = ui->comboBox_model;
    if (combo->findText(kEditorEntry, Qt::MatchExactly) < 0)
        combo->addItem(kEditorEntry);
    const bool blocked = combo->blockSignals(true);
    combo->setCurrentText(kEditorEntry);
    combo->blockSignals(blocked);
    QTimer::singleShot(100, this, &CL_MainWindow::pv_sl_ReloadModel);
}
