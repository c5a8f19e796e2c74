// Editing commands of the sequence table.
#include "sequence/cl_subwin_sequence.h"

void CL_SubWin_Sequence::pv_sl_AddEmptyRow()
{
    pv_sl_AddRow(QStringList());
}
void CL_SubWin_Sequence::pv_sl_DeleteTableSelectedRows() {}
void CL_SubWin_Sequence::pv_sl_CopySequence() {}
void CL_SubWin_Sequence::pv_sl_CopySelection() {}
void CL_SubWin_Sequence::pv_sl_DuplicateSelection() {}
void CL_SubWin_Sequence::pv_sl_PasteSequence() {}
void CL_SubWin_Sequence::pv_sl_InsertSelection() {}
void CL_SubWin_Sequence::pv_sl_ShowContextMenu(QPoint) {}
void CL_SubWin_Sequence::on_toolButton_Up_clicked() {}
void CL_SubWin_Sequence::on_toolButton_Down_clicked() {}
void CL_SubWin_Sequence::pv_fn_SwapRows(int, int) {}
