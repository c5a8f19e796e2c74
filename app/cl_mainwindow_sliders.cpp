// Axis sliders and travel ranges.
#include "app/cl_mainwindow.h"

#include "core/cl_math3d.h"
#include "core/hexclock.h"
#include "core/projectrecord.h"
#include "gui/cl_custompositionwidget.h"
#include "gui/cl_guimanager.h"
#include "gui/ctkrangeslider.h"
#include "scene3d/cl_scenemodifier.h"
#include "ui_cl_mainwindow.h"

#include <QHBoxLayout>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace {

// Soft-limit offsets (field 135) in mm and degrees. A field with fewer than
// six values, or a value that is no number, reads as a zero offset.
void readSoftLimitOffsets(double offset[6])
{
    const ST_PARAM_TABLE table = CL_KinematicCalcul::pb_fn_GetInstance()->parameterFile.paramTable;
    const QStringList values = getParamDef(table, 135).value.toStringList();
    for (int i = 0; i < 6; ++i) {
        // Indices 0 to 2 are converted from mm and 3 to 5 from degrees. The isfinite check also
        // turns an infinite or NaN reading into 0.
        const double v = i < values.size() ? values.at(i).toDouble() : 0.0;
        offset[i] = CL_GuiManager::pb_fn_ConvertToSI(
            std::isfinite(v) ? v : 0.0, i < 3 ? QStringLiteral("mm") : QStringLiteral("deg"),
            false);
    }
}

} // namespace

// Builds one range slider per axis and pairs it with that axis's min, max and value fields. The
// arrays are all in tx, ty, tz, rx, ry, rz order, so index i is the same axis everywhere.
void CL_MainWindow::pv_fn_CreateSliders()
{
    QHBoxLayout *layouts[6] = {ui->horizontalLayout_tx, ui->horizontalLayout_ty,
                               ui->horizontalLayout_tz, ui->horizontalLayout_rx,
                               ui->horizontalLayout_ry, ui->horizontalLayout_rz};
    QLineEdit *minEdits[6] = {ui->lineEdit_tx_min, ui->lineEdit_ty_min, ui->lineEdit_tz_min,
                              ui->lineEdit_rx_min, ui->lineEdit_ry_min, ui->lineEdit_rz_min};
    QLineEdit *maxEdits[6] = {ui->lineEdit_tx_max, ui->lineEdit_ty_max, ui->lineEdit_tz_max,
                              ui->lineEdit_rx_max, ui->lineEdit_ry_max, ui->lineEdit_rz_max};
    QLineEdit *valueEdits[6] = {ui->lineEdit_tx_val, ui->lineEdit_ty_val, ui->lineEdit_tz_val,
                                ui->lineEdit_rx_val, ui->lineEdit_ry_val, ui->lineEdit_rz_val};

    for (int i = 0; i < 6; ++i) {
        // Rows are heap-allocated and kept in sliderRows. Each slider has no parent until
        // addWidget below places it in a layout.
        ST_SLIDER_ROW *row = new ST_SLIDER_ROW();
        row->rangeSlider =
            new ctkRangeSlider(QStringLiteral("Sliders%1").arg(i + 1), Qt::Horizontal, nullptr);
        // A placeholder range of -1 to 1 holds until the travel ranges are first searched.
        row->rangeSlider->setRangeDouble(-1.0, 1.0);
        row->rangeSlider->set_minMax_values(-1.0, 1.0);
        row->rangeSlider->setValue(0.0001);
        sliderRows.append(row);
    }
    for (int i = 0; i < 6; ++i) {
        ST_SLIDER_ROW *row = sliderRows.at(i);
        row->minEdit = minEdits[i];
        row->maxEdit = maxEdits[i];
        row->valueEdit = valueEdits[i];
        layouts[i]->addWidget(row->rangeSlider);
    }
    // Only the value fields are registered with the manager. The three connections drive dragging,
    // the double-click reset and the release.
    for (ST_SLIDER_ROW *row : qAsConst(sliderRows)) {
        guiManager->pb_fn_AddLineEdit(row->valueEdit, objectName(), false, false, false, 1, true);
        connect(row->rangeSlider, &ctkRangeSlider::valueChanged, this,
                &CL_MainWindow::pv_sl_SliderValueChanged);
        connect(row->rangeSlider, &ctkRangeSlider::pb_sg_DoubleClicked, this,
                &CL_MainWindow::pv_sl_SliderDoubleClicked);
        connect(row->rangeSlider, &ctkRangeSlider::pb_sg_ReleasedClick, this,
                &CL_MainWindow::pv_sl_ReleasedClick);
    }
}

// Copies one pose to the command fields, the slider value fields and the slider handles. source
// selects what is read: 0 the command fields, 1 the value fields, 2 the handles. Any other value
// reads zeros. Returns early with fewer than six rows or command fields.
void CL_MainWindow::pv_fn_SyncSliders(int source)
{
    if (sliderRows.size() < 6 || commandEdits.size() < 6)
        return;
    double v[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        if (source == 0)
            v[i] = guiManager->pb_fn_GetLineEditInfo(commandEdits.at(i)).value;
        else if (source == 1)
            v[i] = guiManager->pb_fn_GetLineEditInfo(sliderRows.at(i)->valueEdit).value;
        else if (source == 2)
            v[i] = sliderRows.at(i)->rangeSlider->valueDouble();
    }
    for (int i = 0; i < 3; ++i)
        axisValues[i] = v[i];
    // A rotation never jumps by a turn: the equivalent nearest the last value.
    for (int i = 3; i < 6; ++i)
        axisValues[i] = CL_Math3D::pb_fn_NearestEquivalentAngle(axisValues[i], v[i]);

    // Blocked until the ranges are searched, so no write re-enters the
    // dispatcher, the drag handler or the slider's own range reaction.
    bool wasBlocked[18];
    for (int i = 0; i < 6; ++i) {
        ST_SLIDER_ROW *row = sliderRows.at(i);
        wasBlocked[3 * i] = commandEdits.at(i)->blockSignals(true);
        wasBlocked[3 * i + 1] = row->valueEdit->blockSignals(true);
        wasBlocked[3 * i + 2] = row->rangeSlider->blockSignals(true);
        // The handle is set with the value times 1000, so 12.5 is written as 12500.
        row->rangeSlider->setValue(1000 * axisValues[i]);
        guiManager->pb_fn_SetLineEditValue(commandEdits.at(i), axisValues[i], -1);
        guiManager->pb_fn_SetLineEditValue(row->valueEdit, axisValues[i], -1);
    }
    // Any drag held back by the throttle counts as handled once the pose is synced.
    pv_dragPending = false;
    // A drag from the handles skips the range search, and the release runs it instead.
    if (source != 2)
        pv_fn_UpdateTravelRanges();
    for (int i = 0; i < 6; ++i) {
        ST_SLIDER_ROW *row = sliderRows.at(i);
        commandEdits.at(i)->blockSignals(wasBlocked[3 * i]);
        row->valueEdit->blockSignals(wasBlocked[3 * i + 1]);
        row->rangeSlider->blockSignals(wasBlocked[3 * i + 2]);
    }
}

// Recomputes each axis's shown range from the commanded pose, only with a shown model and six
// rows. If the pose checks as valid, each axis's lower and upper limits are searched and moved
// inwards by the soft-limit offset. The range is then widened to include the home value and the
// present value.
void CL_MainWindow::pv_fn_UpdateTravelRanges()
{
    if (!pv_fn_IsModelShown() || sliderRows.size() < 6)
        return;
    CL_KinematicCalcul *engine = CL_KinematicCalcul::pb_fn_GetInstance();
    float pose[6];
    for (int i = 0; i < 6; ++i)
        pose[i] = float(commandWidget->pb_fn_GetValue(i));
    const ST_KINEMATIC_RESULT result =
        pb_fn_CheckPosition(pose[0], pose[1], pose[2], pose[3], pose[4], pose[5], true);
    // Kept in positionValid for use outside this method.
    positionValid = result.status == 0;

    double offset[6] = {0, 0, 0, 0, 0, 0};
    // Offsets are read only for a valid pose, otherwise they stay zero.
    if (positionValid)
        readSoftLimitOffsets(offset);

    for (int i = 0; i < 6; ++i) {
        ST_SLIDER_ROW *row = sliderRows.at(i);
        ctkRangeSlider *slider = row->rangeSlider;
        const double limMin = engine->travelMin[i];
        const double limMax = engine->travelMax[i];
        const double home = engine->zeroCommandPose[i];
        // The slider's full range is always the engine's travel limits. Only the handles' min and
        // max follow the pose.
        slider->setRangeDouble(limMin, limMax);
        if (!positionValid) {
            // The last valid range stays, unless a model load is pending.
            if (modelLoading) {
                slider->set_minMax_values(limMin, limMax);
                row->minEdit->setText(QString::number(limMin, 'f', 1));
                row->maxEdit->setText(QString::number(limMax, 'f', 1));
            }
        } else {
            double lo = engine->pb_fn_FindAxisTravelLimit(i, false, pose[0], pose[1], pose[2],
                                                          pose[3], pose[4], pose[5]) +
                        offset[i];
            double hi = engine->pb_fn_FindAxisTravelLimit(i, true, pose[0], pose[1], pose[2],
                                                          pose[3], pose[4], pose[5]) -
                        offset[i];
            // The present value is valid, but the offset moves the shown
            // limits inwards past it when the pose is near a limit.
            double present = pose[i];
            // Rotations are mapped to the equivalent nearest 0, so lo, hi and present are compared
            // within one turn.
            if (i > 2) {
                lo = CL_Math3D::pb_fn_NearestEquivalentAngle(0.0, lo);
                hi = CL_Math3D::pb_fn_NearestEquivalentAngle(0.0, hi);
                present = CL_Math3D::pb_fn_NearestEquivalentAngle(0.0, present);
            }
            // For example, a search giving -20 to 30 with offset 2 yields -18 to 28. A present
            // value of 29 then raises hi to 29, and a home of 0 is already inside.
            lo = std::min({home, present, lo});
            hi = std::max({home, present, hi});
            slider->set_minMax_values(lo, hi);
            row->minEdit->setText(QString::number(lo, 'f', 1));
            row->maxEdit->setText(QString::number(hi, 'f', 1));
        }
        // A pose outside the travel limits puts the handle at the limit, scaled by 1000 as in the
        // sync.
        const double v = pose[i];
        if (limMin > v)
            slider->setValue(1000 * limMin);
        if (v > limMax)
            slider->setValue(1000 * limMax);
    }
}

// Throttles drags: a change within 50 ms of the last applied one is only marked pending. For
// example, with the last application at 1000 ms, a change at 1030 waits and one at 1051 is
// applied. An applied change syncs from the handles, updates the 3D view and marks the project
// changed.
void CL_MainWindow::pv_sl_SliderValueChanged()
{
    if (!(HexClock::current().nowMs() - sliderApplyMs > 50)) {
        // Dropped for now; the release applies it.
        pv_dragPending = true;
        return;
    }
    pv_fn_SyncSliders(2);
    if (pv_fn_IsModelShown())
        pv_fn_ApplyPoseTo3D(false);
    // The time is taken after the work, so the 50 ms gap counts from the end of the last
    // application.
    sliderApplyMs = HexClock::current().nowMs();
    if (projectState == PROJECT_SAVED)
        projectState = PROJECT_MODIFIED;
    pv_fn_NoteProjectChange();
}

// Resets the axis of the double-clicked slider to the engine's home value, then pushes the pose
// through the change handler from the first command field.
void CL_MainWindow::pv_sl_SliderDoubleClicked()
{
    const CL_KinematicCalcul *engine = CL_KinematicCalcul::pb_fn_GetInstance();
    for (int i = 0; i < sliderRows.size() && i < commandEdits.size(); ++i) {
        if (sliderRows.at(i)->rangeSlider == sender())
            guiManager->pb_fn_SetLineEditValue(commandEdits.at(i), engine->zeroCommandPose[i], -1);
    }
    if (!commandEdits.isEmpty())
        pv_sl_ValuesChanged(commandEdits.first(), true);
}

void CL_MainWindow::pv_sl_ReleasedClick()
{
    // A last drag position dropped by the throttle is applied first, so the
    // handle, the fields and the machine end on the same pose.
    const bool pending = pv_dragPending;
    if (pending) {
        pv_fn_SyncSliders(2);
        if (projectState == PROJECT_SAVED)
            projectState = PROJECT_MODIFIED;
        pv_fn_NoteProjectChange();
    }
    // The search writes the sliders; that must not reach the drag handler.
    bool wasBlocked[6];
    for (int i = 0; i < sliderRows.size(); ++i)
        wasBlocked[i] = sliderRows.at(i)->rangeSlider->blockSignals(true);
    // Runs on every release, pending drag or not, because drags skip the range search.
    pv_fn_UpdateTravelRanges();
    for (int i = 0; i < sliderRows.size(); ++i)
        sliderRows.at(i)->rangeSlider->blockSignals(wasBlocked[i]);
    // The 3D view is redrawn only when a held-back pose was synced. Otherwise the last applied
    // drag already showed it.
    if (pending && pv_fn_IsModelShown())
        pv_fn_ApplyPoseTo3D(false);
}
