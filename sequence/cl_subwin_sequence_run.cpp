// Validation, playback and the controls that follow the run state.
#include "sequence/cl_subwin_sequence.h"

#include "core/projectrecord.h"
#include "gui/cl_guimanager.h"
#include "sequence/cl_sequencehost.h"

#include <QLineEdit>

void CL_SubWin_Sequence::pv_sl_Parameters_changed()
{
    G_Project.Sequence_PauseDuration = ui.doubleSpinBox_PauseDuration->value();
    G_Project.Sequence_NumberOfTrigger = ui.spinBox_NumberOfTrigger->value();
    G_Project.Sequence_TriggerPeriod = ui.doubleSpinBox_TriggerPeriod->value();
    G_Project.Sequence_NumberOfCycle = ui.spinBox_NumberOfCycle->value();
    ui.label_Cycle_Max->setText(ui.spinBox_NumberOfCycle->text());
}

void CL_SubWin_Sequence::pv_sl_LineEditChanged(QLineEdit *lineEdit, bool changed)
{
    if (lineEdit == nullptr || !changed)
        return;
    const ST_LINEEDIT_INFO info =
        CL_GuiManager::pb_fn_GetInstance()->pb_fn_GetLineEditInfo(lineEdit);
    if (info.lineEdit != nullptr && info.owner == objectName())
        pv_sl_Parameters_changed();
}

void CL_SubWin_Sequence::pv_sl_MoveToLinePosition(int) {}
void CL_SubWin_Sequence::pv_sl_StartSequence() {}
void CL_SubWin_Sequence::pv_sl_NextMove() {}
void CL_SubWin_Sequence::pv_sl_ValidateSequence() {}
void CL_SubWin_Sequence::pv_sl_ValidatePosition() {}
void CL_SubWin_Sequence::pv_sl_UpdateAction() {}
void CL_SubWin_Sequence::pv_fn_UpdateUI() {}
void CL_SubWin_Sequence::pv_fn_SetProgress(int percent)
{
    if (host != nullptr)
        host->pb_fn_SetProgress(percent);
}
