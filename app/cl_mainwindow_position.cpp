// Position controller: value dispatch, check and validity display.
#include "app/cl_mainwindow.h"

#include "core/cl_simulationmode.h"
#include "core/projectrecord.h"
#include "gui/cl_custompositionwidget.h"
#include "gui/cl_generic.h"
#include "gui/cl_guimanager.h"
#include "gui/ctkrangeslider.h"
#include "scene3d/cl_scenemodifier.h"
#include "sequence/cl_subwin_sequence.h"
#include "ui_cl_mainwindow.h"

#include <QLineEdit>
#include <QPixmap>
#include <QtDebug>

namespace {

// Slider handle colour while the checked pose is valid. The next line gives the colour used when
// any limitation bit is set.
const QColor kValidHandle(78, 122, 181);
const QColor kInvalidHandle(255, 0, 0);

} // namespace

bool CL_MainWindow::pv_fn_IsModelShown() const
{
    // Both the scene and its loaded model are required. This gates the animated move in
    // pv_sl_ValuesChanged and enables the model combo and checkbox.
    return pv_sceneModifier != nullptr && pv_sceneModifier->modelLoaded;
}

void CL_MainWindow::pv_sl_ValuesChanged(QLineEdit *lineEdit, bool changed)
{
    if (!changed || lineEdit == nullptr)
        return;
    const ST_LINEEDIT_INFO info = guiManager->pb_fn_GetLineEditInfo(lineEdit);
    // Only fields that guiManager knows and that are registered to this window's objectName go
    // further. An edit owned by another window is dropped here.
    if (info.lineEdit == nullptr || info.owner != objectName())
        return;

    // At most one set-up handler runs.
    bool setupChanged = false;
    const bool advanced = G_Project.CS_Advanced;
    const bool pivotField = lineEdit == ui->lineEdit_pivot_x || lineEdit == ui->lineEdit_pivot_y ||
                            lineEdit == ui->lineEdit_pivot_z;
    const bool frameField =
        (objectFrameWidget != nullptr &&
         objectFrameWidget->pb_fn_GetLineEdits().contains(lineEdit)) ||
        (userFrameWidget != nullptr && userFrameWidget->pb_fn_GetLineEdits().contains(lineEdit));
    if (pivotField || frameField) {
        // Pivot fields apply only outside advanced mode, and frame widget fields only inside it.
        // For example, with advanced true, editing pivot_x matches the outer branch but neither
        // inner one, so setupChanged stays false and the centre-of-gravity, mass and gravity
        // checks are skipped.
        if (pivotField && !advanced)
            setupChanged = pv_fn_ApplyFrameChange(false);
        else if (frameField && advanced)
            setupChanged = pv_fn_ApplyFrameChange(true);
    } else if (lineEdit == ui->lineEdit_cog_tx || lineEdit == ui->lineEdit_cog_ty ||
               lineEdit == ui->lineEdit_cog_tz) {
        setupChanged = pv_fn_ApplyCentreOfGravity();
    } else if (lineEdit == ui->lineEdit_mass) {
        setupChanged = pv_fn_ApplyMass();
    } else if (lineEdit == ui->lineEdit_ga_x || lineEdit == ui->lineEdit_ga_y ||
               lineEdit == ui->lineEdit_ga_z) {
        setupChanged = pv_fn_ApplyGravity();
    }

    bool commandField = false;
    // A set-up change also resyncs the sliders from the commands (argument 0). commandField is
    // true only when the edited field itself is a command edit, not when only the set-up changed.
    if (commandEdits.contains(lineEdit) || setupChanged) {
        commandField = commandEdits.contains(lineEdit);
        pv_fn_SyncSliders(0);
    }
    // A slider row's own value edit syncs in the other direction (argument 1) and counts as a
    // command edit.
    for (const ST_SLIDER_ROW *row : qAsConst(sliderRows)) {
        if (row->valueEdit == lineEdit) {
            commandField = true;
            pv_fn_SyncSliders(1);
            break;
        }
    }

    // Only a saved project becomes modified. A project that is still loading keeps that state, and
    // so does one already modified.
    if (projectState == PROJECT_SAVED)
        projectState = PROJECT_MODIFIED;
    // The model load of an applied project re-applies its own values.
    if (projectState != PROJECT_LOADING)
        pv_fn_NoteProjectChange();

    // A command edit animates the machine toward the typed pose. A set-up change redraws the
    // current pose at once and invalidates the sequence dock's sequence.
    if (commandField) {
        if (pv_fn_IsModelShown())
            pv_fn_ApplyPoseTo3D(false);
    } else if (setupChanged) {
        if (pv_sceneModifier != nullptr) {
            const double *p = G_HexapodState.currentPose;
            pv_sceneModifier->pb_fn_MoveHexapod(float(p[0]), float(p[1]), float(p[2]), float(p[3]),
                                                float(p[4]), float(p[5]), true);
            pv_sceneModifier->pb_fn_UpdateInfoTexts();
        }
        if (sequenceDock != nullptr)
            sequenceDock->pb_fn_InvalidateSequence();
    }
}

ST_KINEMATIC_RESULT CL_MainWindow::pb_fn_CheckPosition(float Tx, float Ty, float Tz, float Rx,
                                                       float Ry, float Rz, bool show)
{
    ST_KINEMATIC_RESULT result;
    // The kinematic singleton fills result, including the status bit mask.
    CL_KinematicCalcul::pb_fn_GetInstance()->pb_fn_ComputeAndCheckPose(result, Tx, Ty, Tz, Rx, Ry,
                                                                       Rz);
    // Without show, the check is silent: the global mask, validity label and actuator colours stay
    // as they were.
    if (show) {
        G_HexapodState.limitationMask = result.status;
        pv_fn_UpdateValidityDisplay();
        if (pv_sceneModifier != nullptr)
            pv_sceneModifier->pb_fn_SetActuatorsColor(result);
    }
    return result;
}

void CL_MainWindow::pv_fn_UpdateValidityDisplay()
{
    if (ui == nullptr)
        return;
    // Any set limitation bit counts as an error; a mask of 0 is the only valid state.
    const int mask = G_HexapodState.limitationMask;
    const bool error = mask != 0;

    static const QString pattern = QStringLiteral(":/resources/windows/sub_win_3d_view/%1.png");
    static const QPixmap okIcon(pattern.arg(QStringLiteral("Ok_22px")));
    static const QPixmap cancelIcon(pattern.arg(QStringLiteral("Cancel_22px")));
    const QPixmap &icon = error ? cancelIcon : okIcon;
    // The pixmaps are built once. Comparing cache keys skips setting an identical pixmap again on
    // every check.
    if (ui->label_isvalid->pixmap(Qt::ReturnByValue).cacheKey() != icon.cacheKey())
        ui->label_isvalid->setPixmap(icon);

    QString tip;
    if (!error) {
        tip = tr("Validation successful.");
    } else {
        tip = tr("Validation shown the following limitation(s):");
        // Each of bits 0 to 7 adds a line with text 140 + bit. For example, mask 5 (bits 0 and 2)
        // adds texts 140 and 142. A bit above 7 makes the error state but adds no line.
        for (int bit = 0; bit < 8; ++bit) {
            if (mask & (1 << bit))
                tip += QStringLiteral("\n- ") + CL_Generic::pb_fn_GetText(140 + bit);
        }
    }
    if (ui->label_isvalid->toolTip() != tip)
        ui->label_isvalid->setToolTip(tip);

    // A re-polish costs more than the check itself: only a field whose style
    // differs is restyled.
    auto style = [error](QLineEdit *field) {
        if (field == nullptr)
            return;
        // A field is restyled when its error property differs from the state, when input is unset,
        // when blackBorder is set, or when it is read-only.
        if (field->property("error").toBool() != error || !field->property("input").toBool() ||
            field->property("blackBorder").toBool() || field->isReadOnly())
            CL_GuiManager::pb_fn_SetLineEditStyle(field, error, true, false);
    };
    const QColor colour = error ? kInvalidHandle : kValidHandle;
    // Up to six rows are handled. The size checks bound shorter command or slider lists.
    for (int i = 0; i < 6; ++i) {
        if (i < commandEdits.size())
            style(commandEdits.at(i));
        if (i < sliderRows.size()) {
            style(sliderRows.at(i)->valueEdit);
            sliderRows.at(i)->rangeSlider->setHandleValue_color(colour);
            sliderRows.at(i)->rangeSlider->update();
        }
    }
}

void CL_MainWindow::pv_fn_ApplyPoseTo3D(bool immediate)
{
    float pose[6];
    for (int i = 0; i < 6; ++i)
        pose[i] = float(commandWidget->pb_fn_GetValue(i));

    // For an invalid position, nothing is sent to the simulation. Only an immediate call moves the
    // model, and it moves it to the command pose of the machine's zero pose.
    if (!positionValid) {
        if (immediate && pv_sceneModifier != nullptr) {
            const ST_KINEMATIC_POSE zero =
                CL_KinematicCalcul::pb_fn_GetInstance()->pb_fn_MachinePoseToCommandPose(0, 0, 0, 0,
                                                                                        0, 0);
            pv_sceneModifier->pb_fn_MoveHexapod(zero[0], zero[1], zero[2], zero[3], zero[4],
                                                zero[5], false);
            pb_fn_UpdateModelControls();
        }
        return;
    }
    CL_SimulationMode *motion = CL_SimulationMode::pb_fn_GetInstance();
    // A running move is stopped before the new target is given. The duration is 0 when immediate,
    // otherwise 1.5.
    if (motion->pb_fn_IsMoving())
        motion->pb_fn_Stop();
    motion->pb_fn_MoveTo(pose[0], pose[1], pose[2], pose[3], pose[4], pose[5],
                         immediate ? 0.0 : 1.5);
}

void CL_MainWindow::pv_sl_HexapodState_Updated()
{
    if (pv_sceneModifier != nullptr) {
        const double *p = G_HexapodState.currentPose;
        // The scene follows G_HexapodState, not the command fields, so it shows where the
        // simulation currently is.
        pv_sceneModifier->pb_fn_MoveHexapod(float(p[0]), float(p[1]), float(p[2]), float(p[3]),
                                            float(p[4]), float(p[5]), false);
        pv_sceneModifier->pb_fn_UpdateInfoTexts();
    }
    pb_fn_UpdateModelControls();
}

void CL_MainWindow::pb_fn_UpdateModelControls()
{
    if (ui == nullptr)
        return;
    // While a sequence is not idle, the whole positioning stack is disabled. The model controls
    // additionally need a shown model and no motion in progress.
    const bool running = sequenceDock != nullptr && sequenceDock->state != SEQ_IDLE;
    ui->stackedWidget_positioning->setEnabled(!running);
    const bool enable = pv_fn_IsModelShown() &&
                        !CL_SimulationMode::pb_fn_GetInstance()->pb_fn_IsMoving() && !running;
    ui->comboBox_model->setEnabled(enable);
    ui->checkBox_model->setEnabled(enable);
}

void CL_MainWindow::pv_sl_Reset_PositionWidget()
{
    const CL_KinematicCalcul *engine = CL_KinematicCalcul::pb_fn_GetInstance();
    for (int i = 0; i < commandEdits.size(); ++i)
        guiManager->pb_fn_SetLineEditValue(commandEdits.at(i), engine->zeroCommandPose[i], -1);
    if (!commandEdits.isEmpty())
        pv_sl_ValuesChanged(commandEdits.first(), true);
}

void CL_MainWindow::pb_fn_SetPositionValues(const QStringList &values)
{
    // A row that is not six numbers commands nothing: a text read as 0 would
    // send that axis to 0 and the machine with it.
    bool numbers = values.size() == commandEdits.size();
    // The check stops at the first field that is not a number. For example, six fields with "1",
    // "2", "x" leave the window untouched. A count that differs from commandEdits fails before any
    // field is read.
    for (int i = 0; numbers && i < values.size(); ++i)
        numbers = CL_GuiManager::pb_fn_IsValidNumber(values.at(i).trimmed());
    if (!numbers || commandEdits.isEmpty()) {
        qWarning("Can't update UI with sequence values");
        return;
    }
    for (int i = 0; i < commandEdits.size(); ++i)
        guiManager->pb_fn_SetLineEditValue(commandEdits.at(i), values.at(i).trimmed().toDouble(),
                                           -1);
    // One dispatch covers all six fields, so the pose is applied once rather than per axis.
    pv_sl_ValuesChanged(commandEdits.first(), true);
}

void CL_MainWindow::pb_fn_ApplyProjectPositions()
{
    const ST_PROJECT project = G_Project;
    const QList<QLineEdit *> objectEdits = objectFrameWidget->pb_fn_GetLineEdits();
    const QList<QLineEdit *> userEdits = userFrameWidget->pb_fn_GetLineEdits();
    // Each list must hold at least six edits, because at() is not bounded here.
    for (int i = 0; i < 6; ++i) {
        guiManager->pb_fn_SetLineEditValue(objectEdits.at(i), project.CS_Object[i], -1);
        guiManager->pb_fn_SetLineEditValue(userEdits.at(i), project.CS_User[i], -1);
        guiManager->pb_fn_SetLineEditValue(commandEdits.at(i), project.Manual_Command_uTo[i], -1);
    }
    // When it was not checked, its toggled signal runs the mounting change first.
    mountingButtons.at(E_MOUNTING_FREE)->setChecked(true);
    // After the mounting change, advanced mode is switched on, the fields are refreshed from
    // G_Project, and the scene is redrawn at the current state pose.
    pv_fn_SetAdvancedCSMode(true, true);
    pv_fn_UpdateUiFromProject();
    if (pv_sceneModifier != nullptr) {
        const double *p = G_HexapodState.currentPose;
        pv_sceneModifier->pb_fn_MoveHexapod(float(p[0]), float(p[1]), float(p[2]), float(p[3]),
                                            float(p[4]), float(p[5]), true);
        pv_sceneModifier->pb_fn_UpdateInfoTexts();
    }
}
