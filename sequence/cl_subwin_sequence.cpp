#include "sequence/cl_subwin_sequence.h"

#include <QWidget>

CL_SubWin_Sequence::CL_SubWin_Sequence(QWidget *parent) : QDockWidget(parent)
{
    setObjectName("CL_SubWin_Sequence");
    setWindowTitle(tr("Sequence"));
    setWidget(new QWidget(this));
}

void CL_SubWin_Sequence::pb_fn_SetHost(CL_SequenceHost *host)
{
    this->host = host;
}

bool CL_SubWin_Sequence::pb_fn_IsValidSequenceText(QString text)
{
    Q_UNUSED(text)
    return false;
}

QString CL_SubWin_Sequence::pb_fn_GetSequenceText(bool internalUnits)
{
    Q_UNUSED(internalUnits)
    return QString();
}

void CL_SubWin_Sequence::pb_fn_Autosave() {}

void CL_SubWin_Sequence::pb_fn_InvalidateSequence() {}

void CL_SubWin_Sequence::pb_sl_NewFile(bool skipSaving)
{
    Q_UNUSED(skipSaving)
}

void CL_SubWin_Sequence::pb_sl_InsertSequence(QString sequence, bool saved, bool append,
                                              bool afterSelection)
{
    Q_UNUSED(sequence)
    Q_UNUSED(saved)
    Q_UNUSED(append)
    Q_UNUSED(afterSelection)
}
