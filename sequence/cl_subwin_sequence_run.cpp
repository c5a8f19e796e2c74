// Validation, playback, the move to one row and the controls that follow the
// run state.
#include "sequence/cl_subwin_sequence.h"

#include "core/cl_kinematiccalcul.h"
#include "core/hexclock.h"
#include "core/projectrecord.h"
#include "gui/cl_guimanager.h"
#include "gui/cl_popupmanager.h"
#include "sequence/cl_customfilemenu.h"
#include "sequence/cl_sequencehost.h"

#include <QIcon>
#include <QItemSelection>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

#include <climits>
#include <cmath>

namespace {
// Number of validation results gathered before their rows are painted in one go. The UI update
// also uses it, so only every 50th row (0, 50, 100, …) is selected during a validation.
constexpr int K_PAINT_BATCH = 50;
}

// ---------------------------------------------------------------- helpers

bool CL_SubWin_Sequence::pv_fn_CheckPose(const QVector<float> &pose)
{
    // Without a host, or with fewer than six values, the pose counts as refused. Otherwise the six
    // values go to the host check with false as the last argument, and only a status of 0 counts
    // as valid.
    if (host == nullptr || pose.size() < 6)
        return false;
    return host->pb_fn_CheckPosition(pose[0], pose[1], pose[2], pose[3], pose[4], pose[5], false)
               .status == 0;
}

// The first six cells of a row in the internal model, as text. The same list feeds both the pose
// check and the values sent to the host.
QStringList CL_SubWin_Sequence::pv_fn_RowTexts(int row) const
{
    QStringList texts;
    for (int c = 0; c < 6; ++c)
        texts << pv_fn_GetCellText(internalModel, row, c);
    return texts;
}

// Each cell goes through toFloat, so a cell that does not parse becomes 0 in the pose.
QVector<float> CL_SubWin_Sequence::pv_fn_RowPose(int row) const
{
    QVector<float> pose;
    for (const QString &text : pv_fn_RowTexts(row))
        pose << text.toFloat();
    return pose;
}

// Without a host, the progress value is dropped.
void CL_SubWin_Sequence::pv_fn_SetProgress(int percent)
{
    if (host != nullptr)
        host->pb_fn_SetProgress(percent);
}

void CL_SubWin_Sequence::pv_fn_RestoreSavedConfig()
{
    // Empty when the validation started outside expert mode, or when the snapshot was already
    // restored. Clearing it at the end means a second call does nothing.
    if (savedConfig.isEmpty())
        return;
    // The engine takes the frames, payload and gravity again; the project
    // gets back its exact values, mounting and frame modes included.
    loadSequenceConfig(savedConfig);
    // Written after loadSequenceConfig, so the gravity saved at the start is the value that stays
    // in the engine.
    CL_KinematicCalcul::pb_fn_GetInstance()->gravityDirection = savedGravity;
    G_Project.Manual_Command_uTo = savedProject.Manual_Command_uTo;
    G_Project.Payload_Mass = savedProject.Payload_Mass;
    G_Project.Payload_CoG = savedProject.Payload_CoG;
    G_Project.Mounting_Mode = savedProject.Mounting_Mode;
    G_Project.Mounting_GravityVct = savedProject.Mounting_GravityVct;
    G_Project.CS_Advanced = savedProject.CS_Advanced;
    G_Project.CS_PivotPoint = savedProject.CS_PivotPoint;
    G_Project.CS_User = savedProject.CS_User;
    G_Project.CS_Object = savedProject.CS_Object;
    savedConfig.clear();
}

// Only a validation changes the set-up, so only it is restored. Raising runId makes every timer
// callback that captured an older run do nothing. Clearing awaitingMotion makes a late motion end
// ignored by pv_sl_UpdateAction.
void CL_SubWin_Sequence::pv_fn_EndRun()
{
    if (state == SEQ_VALIDATING)
        pv_fn_RestoreSavedConfig();
    state = SEQ_IDLE;
    ++runId;
    awaitingMotion = false;
    pv_fn_UpdateUI();
}

// chainId groups a validation with the playback it starts, so a stop asked during the validation
// can still end that playback. A different chain, or an idle window, means nothing is left to
// stop.
void CL_SubWin_Sequence::pv_fn_StopChain(quint64 chain)
{
    if (chain != chainId || state == SEQ_IDLE)
        return; // everything asked about has ended already
    pv_fn_EndRun();
    pv_fn_SetProgress(100);
}

// ---------------------------------------------------------------- validation

void CL_SubWin_Sequence::pv_fn_ShowValidationPaint(bool now)
{
    // Batches come far quicker than a screen shows them: the view hears of
    // the painted rows and follows the current row once a frame, and at once
    // when the validation reaches its end or stops.
    constexpr qint64 K_FRAME_MS = 20;
    // HexClock gives the time and timers here, so the throttling follows whatever clock is
    // current.
    const qint64 clock = HexClock::current().nowMs();
    const qint64 sinceShown = clock - paintShownAt;
    // A clock put in since (only tests do) may stand behind the last frame.
    if (!now && paintShownAt >= 0 && sinceShown >= 0 && sinceShown < K_FRAME_MS)
        return;
    // The pending range is clipped to the rows the display still has. One dataChanged covers
    // columns 0 to 5 of all painted rows, for the background role only.
    if (paintPendingFirst >= 0) {
        const int last = qMin(paintPendingLast, displayModel->rowCount() - 1);
        if (paintPendingFirst <= last)
            emit displayModel->dataChanged(displayModel->index(paintPendingFirst, 0),
                                           displayModel->index(last, 5), {Qt::BackgroundRole});
    }
    // The range is cleared even when nothing was emitted, so the next batch starts a fresh range.
    paintPendingFirst = paintPendingLast = -1;
    if (state == SEQ_VALIDATING && tableView->currentIndex().isValid())
        tableView->scrollTo(tableView->currentIndex());
    // Recorded on every shown frame, forced or not; the 20 ms wait counts from here.
    paintShownAt = clock;
}

// The same button starts a validation and stops one. While validating, this call only asks whether
// to stop.
void CL_SubWin_Sequence::pv_sl_ValidateSequence()
{
    if (state == SEQ_VALIDATING) {
        // The question box is modal but the event loop keeps running, so the run can end, or move
        // on to playback, before the answer comes. The ids taken now tell what the answer still
        // applies to.
        const quint64 askedRun = runId;
        const quint64 askedChain = chainId;
        const int answer = CL_PopUpManager::pb_fn_PopUp(
            tr("Do you really want to stop the sequence validation procedure?"), E_POPUP_QUESTION);
        if (answer == E_POPUP_ANSWER_NO)
            return;
        // Still the same validation: no playback may follow it, and the result counts as invalid.
        if (askedRun == runId && state == SEQ_VALIDATING) {
            startAfterValidation = false;
            allRowsValid = false;
            pv_fn_EndRun();
            pv_fn_SetProgress(100);
            return;
        }
        // The validation ended while the question was open: the playback it
        // went on to is stopped as well; its result stays.
        pv_fn_StopChain(askedChain);
        return;
    }
    // Nothing starts while another run is busy or the table is empty. A pending
    // start-after-validation request is dropped, so it cannot fire later.
    if (state != SEQ_IDLE || internalModel->rowCount() == 0) {
        startAfterValidation = false;
        return;
    }
    pv_fn_ResetRowColors();
    currentRow = 0;
    allRowsValid = true;
    // Set again only when the last row has been checked, so a stopped validation leaves the
    // sequence unvalidated.
    validated = false;
    currentCycle = 1;
    state = SEQ_VALIDATING;
    ++runId;
    ++chainId;
    validationResults.clear();
    pv_fn_UpdateUI();
    // Cleared first, so a run outside expert mode has nothing to restore at its end.
    savedConfig.clear();
    if (expert) {
        // In expert mode each row loads its own set-up during the check. The set-up, the whole
        // project and the engine gravity are kept here so pv_fn_EndRun can put them back.
        savedConfig = getSequenceConfig();
        savedProject = G_Project;
        savedGravity = CL_KinematicCalcul::pb_fn_GetInstance()->gravityDirection;
    }
    // The first row is checked at once; later rows are checked from timer callbacks.
    pv_sl_ValidatePosition();
}

void CL_SubWin_Sequence::pv_sl_ValidatePosition()
{
    if (state != SEQ_VALIDATING)
        return;
    const int rows = internalModel->rowCount();
    if (currentRow >= rows) {
        // The table shrank under the run.
        pv_fn_ValidationAdvance();
        return;
    }
    // Each expert row is checked under its own frames and payload, loaded before the check.
    if (expert && currentRow < expertRows.size())
        loadSequenceConfig(expertRows.at(currentRow));
    const bool valid = pv_fn_CheckPose(pv_fn_RowPose(currentRow));
    // Results are ordered by row, so firstKey and lastKey give the span of the batch.
    validationResults.insert(currentRow, valid);
    // With 120 rows, batches are painted after rows 49, 99 and 119; the last batch is smaller than
    // 50.
    if (validationResults.size() >= K_PAINT_BATCH || currentRow == rows - 1) {
        // trackDataChanges stays off while the colours are written and is set back once the batch
        // is done.
        trackDataChanges = false;
        // The cells are written quietly and the view gets one notice for the
        // batch: one repaint per batch, not one per cell.
        const int shown = displayModel->rowCount();
        displayModel->blockSignals(true);
        for (auto it = validationResults.cbegin(); it != validationResults.cend(); ++it) {
            // Rows the display model no longer has are not painted.
            if (it.key() < shown)
                pv_fn_PaintRow(it.key(), it.value() ? E_STATE_COLOR_VALID : E_STATE_COLOR_INVALID);
        }
        displayModel->blockSignals(false);
        const int first = validationResults.firstKey();
        const int last = qMin(validationResults.lastKey(), shown - 1);
        if (first <= last) {
            // Merged with any range not yet shown, so a skipped frame loses no rows.
            paintPendingFirst = paintPendingFirst < 0 ? first : qMin(paintPendingFirst, first);
            paintPendingLast = qMax(paintPendingLast, last);
        }
        trackDataChanges = true;
        validationResults.clear();
        // The last row is shown at once, without waiting for the frame interval.
        if (currentRow == rows - 1)
            pv_fn_ShowValidationPaint(true);
    }
    if (!valid)
        allRowsValid = false;
    // The step to the next row follows at once; its check waits for the next
    // turn, so the window still answers between two rows. A selection made
    // for this row and cleared by that step is then never drawn: the window
    // repaints once per batch, not twice.
    if (currentRow + 1 < rows) {
        pv_fn_ValidationAdvance();
        return;
    }
    // Only the step after the last row is deferred. The captured run id makes the callback do
    // nothing if the run was stopped or replaced meanwhile.
    const quint64 run = runId;
    QTimer::singleShot(0, this, [this, run] {
        if (run == runId)
            pv_fn_ValidationAdvance();
    });
}

void CL_SubWin_Sequence::pv_fn_ValidationAdvance()
{
    if (state != SEQ_VALIDATING)
        return;
    const int rows = internalModel->rowCount();
    // Progress after the step, e.g. moving from row 2 to row 3 of 10 gives 3 * 100 / 10 = 30.
    if (currentRow + 1 < rows) {
        ++currentRow;
        pv_fn_SetProgress(currentRow * 100 / rows);
        pv_fn_UpdateUI();
        const quint64 run = runId;
        QTimer::singleShot(0, this, [this, run] {
            if (run == runId)
                pv_sl_ValidatePosition();
        });
        return;
    }
    // Set before pv_fn_EndRun, which still sees SEQ_VALIDATING and so restores the expert set-up.
    validated = true;
    pv_fn_EndRun(); // restores an expert set-up
    pv_fn_SetProgress(100);
    if (rows > 0) {
        // Selecting and then clearing leaves the current index on the last checked row without a
        // highlighted selection.
        tableView->selectRow(qMin(currentRow, rows - 1));
        tableView->clearSelection();
    }
    // The flag is still set during the call, so pv_sl_StartSequence skips the start-row question
    // and keeps the chain id. It is cleared afterwards.
    if (startAfterValidation) {
        pv_sl_StartSequence();
        startAfterValidation = false;
    }
}

// ---------------------------------------------------------------- motion ends

void CL_SubWin_Sequence::pv_sl_UpdateAction()
{
    // Only the end of the motion this dock asked for counts; the validation
    // runs its own chain and ignores every motion.
    if (!awaitingMotion || (state != SEQ_PLAYING && state != SEQ_MOVE_TO_LINE))
        return;
    // Cleared first, so a second end signal for the same motion does nothing.
    awaitingMotion = false;
    if (state == SEQ_MOVE_TO_LINE) {
        pv_fn_EndRun();
        return;
    }
    // Past the last row, the run either ends or starts the next cycle at row 0. A cycle count of 0
    // or less ends it after the first cycle.
    if (currentRow + 1 < internalModel->rowCount()) {
        ++currentRow;
    } else if (currentCycle >= G_Project.Sequence_NumberOfCycle) {
        pv_fn_EndRun();
        pv_fn_SetProgress(100);
        return;
    } else {
        ++currentCycle;
        currentRow = 0;
    }
    // A pause beyond what an int of milliseconds holds waits the longest it can.
    const double ms = std::trunc(G_Project.Sequence_PauseDuration * 1000.0);
    const int pause = ms >= double(INT_MAX) ? INT_MAX : ms > 0 ? int(ms) : 0;
    const quint64 run = runId;
    // The next move waits on the current clock. The captured run id drops the callback if the run
    // ended during the pause.
    HexClock::current().singleShot(pause, this, [this, run] {
        if (run == runId)
            pv_sl_NextMove();
    });
}

// ---------------------------------------------------------------- playback

void CL_SubWin_Sequence::pv_sl_StartSequence()
{
    // The same button starts a playback and stops one.
    if (state == SEQ_PLAYING) {
        const quint64 asked = runId;
        const int answer = CL_PopUpManager::pb_fn_PopUp(
            tr("Do you really want to stop the sequence procedure?"), E_POPUP_QUESTION);
        // A run that ended or changed while the question was open is left alone.
        if (answer == E_POPUP_ANSWER_NO || asked != runId || state != SEQ_PLAYING)
            return;
        pv_fn_EndRun();
        pv_fn_SetProgress(100);
        return;
    }
    const int rows = internalModel->rowCount();
    if (state != SEQ_IDLE || rows == 0)
        return;
    // After a validation requested by this call, the start row chosen before the validation is
    // kept.
    if (!startAfterValidation) {
        startRow = 0;
        if (tableView->selectionModel()->hasSelection()) {
            const QModelIndex current = tableView->currentIndex();
            // The current index wins; otherwise the first selected row, and value(0) gives 0 when
            // the list is empty.
            startRow = current.isValid() ? current.row() : pv_fn_SelectedRows().value(0);
        }
        // Yes keeps the selected row, No starts at row 0, and any other answer aborts the start.
        if (startRow != 0) {
            const int answer = CL_PopUpManager::pb_fn_PopUp(
                tr("Do you want to start the sequence from the selected line (YES) or from the "
                   "first line (NO)?"),
                E_POPUP_QUESTION_CANCEL);
            if (answer == E_POPUP_ANSWER_NO)
                startRow = 0;
            else if (answer != E_POPUP_ANSWER_YES_OK)
                return;
        }
    }
    // Clamped because the table may have changed since the row was chosen, e.g. while a validation
    // ran.
    startRow = qBound(0, startRow, rows - 1);
    if (!validated) {
        const int answer = CL_PopUpManager::pb_fn_PopUp(
            tr("The sequence must be validated before being played. Proceed to validation?"),
            E_POPUP_QUESTION);
        if (answer == E_POPUP_ANSWER_NO)
            return;
        // The validation calls this function again when it completes, with the flag still set.
        startAfterValidation = true;
        pv_sl_ValidateSequence();
        return;
    }
    // An unvalidated or invalid sequence never reaches the playback state.
    if (!allRowsValid) {
        CL_PopUpManager::pb_fn_PopUp(tr("One or several positions in the sequence are not valid. "
                                        "Sequence execution has been cancelled."),
                                     E_POPUP_WARNING);
        return;
    }
    pv_fn_ResetRowColors();
    currentCycle = 1;
    state = SEQ_PLAYING;
    ++runId;
    // A playback that follows its validation belongs to the same request.
    if (!startAfterValidation)
        ++chainId;
    currentRow = startRow;
    pv_fn_UpdateUI();
    // The first move is sent at once; later moves follow each motion end and its pause.
    pv_sl_NextMove();
}

void CL_SubWin_Sequence::pv_sl_NextMove()
{
    if (state != SEQ_PLAYING)
        return;
    const int rows = internalModel->rowCount();
    // The table shrank under the run, so it ends instead of reading a missing row.
    if (currentRow >= rows) {
        pv_fn_EndRun();
        pv_fn_SetProgress(100);
        return;
    }
    pv_fn_UpdateUI();
    // At least 1, so a cycle count of 0 cannot divide by zero.
    const int cycles = qMax(1, G_Project.Sequence_NumberOfCycle);
    // Share of all moves done, e.g. 10 rows, 3 cycles, row 4 of cycle 2: (4 + 10) / 30 gives 46%.
    const double share = double(currentRow + (currentCycle - 1) * rows) / (double(rows) * cycles);
    pv_fn_SetProgress(int(share * 100.0));
    // A row the window refuses starts no motion, so no end would come.
    if (!pv_fn_CheckPose(pv_fn_RowPose(currentRow))) {
        pv_fn_EndRun();
        pv_fn_SetProgress(100);
        CL_PopUpManager::pb_fn_PopUp(tr("Commanded position is not possible."), E_POPUP_WARNING);
        return;
    }
    // Set before the values are sent, so the end of this motion is accepted. pv_fn_CheckPose
    // already refused when there is no host, so host is set here.
    awaitingMotion = true;
    host->pb_fn_SetPositionValues(pv_fn_RowTexts(currentRow));
}

void CL_SubWin_Sequence::pv_sl_MoveToLinePosition(int RowIndex)
{
    // Only an idle window moves, and only to a row the table has.
    if (state != SEQ_IDLE || RowIndex < 0 || RowIndex >= internalModel->rowCount())
        return;
    // In expert mode the row's set-up is loaded and applied by the host before the pose is
    // checked.
    if (expert && RowIndex < expertRows.size()) {
        loadSequenceConfig(expertRows.at(RowIndex));
        if (host != nullptr)
            host->pb_fn_ApplyProjectPositions();
    }
    if (!pv_fn_CheckPose(pv_fn_RowPose(RowIndex))) {
        CL_PopUpManager::pb_fn_PopUp(tr("Commanded position is not possible."), E_POPUP_WARNING);
        return;
    }
    // The end of this single motion comes through pv_sl_UpdateAction, which ends the run.
    state = SEQ_MOVE_TO_LINE;
    ++runId;
    ++chainId;
    awaitingMotion = true;
    pv_fn_UpdateUI();
    host->pb_fn_SetPositionValues(pv_fn_RowTexts(RowIndex));
}

// ---------------------------------------------------------------- controls

void CL_SubWin_Sequence::pv_fn_SetButton(QPushButton *button, const QString &text,
                                         const QString &icon, bool enabled)
{
    // The icon is rebuilt only when the text changes, e.g. "Ok_22px" gives
    // …/sub_win_sequence/Ok_22px.png.
    if (button->text() != text) {
        button->setText(text);
        button->setIcon(
            QIcon(QStringLiteral("://resources/windows/sub_win_sequence/%1.png").arg(icon)));
    }
    // Only a real change is applied.
    if (button->isEnabled() != enabled)
        button->setEnabled(enabled);
}

void CL_SubWin_Sequence::pv_fn_UpdateUI()
{
    const bool idle = state == SEQ_IDLE;
    // The New button's state marks the whole group, so the group is touched only when idle
    // changes.
    if (fileMenu->pb_fn_GetNewButton()->isEnabled() != idle) {
        for (QWidget *w : std::initializer_list<QWidget *>{
                 fileMenu->pb_fn_GetNewButton(), fileMenu->pb_fn_GetOpenButton(),
                 fileMenu->pb_fn_GetSaveButton(), ui.pushButton_GenerateSeq, ui.toolButton_AddLine,
                 ui.toolButton_DeleteLine, ui.toolButton_Up, ui.toolButton_Down,
                 ui.toolButton_Duplicate, ui.doubleSpinBox_PauseDuration,
                 ui.spinBox_NumberOfTrigger, ui.doubleSpinBox_TriggerPeriod,
                 ui.spinBox_NumberOfCycle})
            w->setEnabled(idle);
        // The table can be edited only while idle.
        tableView->setEditTriggers(idle ? QAbstractItemView::DoubleClicked |
                                              QAbstractItemView::AnyKeyPressed
                                        : QAbstractItemView::NoEditTriggers);
    }
    // The button stays usable while validating, so a validation can be stopped.
    pv_fn_SetButton(ui.pushButton_Validate, state == SEQ_VALIDATING ? tr("Stop") : tr("Validate"),
                    state == SEQ_VALIDATING ? QStringLiteral("Cancel_22px")
                                            : QStringLiteral("Ok_22px"),
                    idle || state == SEQ_VALIDATING);
    // Enabled while idle, and while playing so the playback can be stopped.
    pv_fn_SetButton(ui.pushButton_Start, state == SEQ_PLAYING ? tr("Stop") : tr("Start"),
                    state == SEQ_PLAYING ? QStringLiteral("Stop_Sign_22px")
                                         : QStringLiteral("Play_22px"),
                    idle || state == SEQ_PLAYING);
    switch (state) {
    // Pending colours are flushed at once when a run ends.
    case SEQ_IDLE:
        tableView->clearSelection();
        pv_fn_ShowValidationPaint(true);
        break;
    case SEQ_PLAYING:
        tableView->clearSelection();
        tableView->selectRow(currentRow);
        // The row is shown counted from 1.
        ui.label_Index_Current->setText(QString::number(currentRow + 1));
        ui.label_Cycle_Current->setText(QString::number(currentCycle));
        break;
    case SEQ_VALIDATING:
        tableView->clearSelection();
        // Auto-scroll is off while the row is selected, so the selection does not scroll the view.
        // Scrolling is left to pv_fn_ShowValidationPaint, which holds it to once a frame.
        if (currentRow % K_PAINT_BATCH == 0) {
            // The view scrolls to the row with the colours, at most once a frame.
            const bool autoScroll = tableView->hasAutoScroll();
            tableView->setAutoScroll(false);
            tableView->selectRow(currentRow);
            tableView->setAutoScroll(autoScroll);
            pv_fn_ShowValidationPaint(false);
        }
        break;
    case SEQ_MOVE_TO_LINE:
        break;
    }
    // The host's model controls are refreshed after every state change.
    if (host != nullptr)
        host->pb_fn_UpdateModelControls();
}

// ---------------------------------------------------------------- settings

void CL_SubWin_Sequence::pv_sl_Parameters_changed()
{
    // All four settings are copied at once, whichever control changed.
    G_Project.Sequence_PauseDuration = ui.doubleSpinBox_PauseDuration->value();
    G_Project.Sequence_NumberOfTrigger = ui.spinBox_NumberOfTrigger->value();
    G_Project.Sequence_TriggerPeriod = ui.doubleSpinBox_TriggerPeriod->value();
    G_Project.Sequence_NumberOfCycle = ui.spinBox_NumberOfCycle->value();
    // The label takes the spin box's formatted text, not its value.
    ui.label_Cycle_Max->setText(ui.spinBox_NumberOfCycle->text());
}

void CL_SubWin_Sequence::pv_sl_LineEditChanged(QLineEdit *lineEdit, bool changed)
{
    // Only edits that actually changed are handled.
    if (lineEdit == nullptr || !changed)
        return;
    const ST_LINEEDIT_INFO info =
        CL_GuiManager::pb_fn_GetInstance()->pb_fn_GetLineEditInfo(lineEdit);
    // Only line edits known to the GUI manager whose owner is this window's objectName update the
    // settings.
    if (info.lineEdit != nullptr && info.owner == objectName())
        pv_sl_Parameters_changed();
}
