#pragma once

#include <QDockWidget>
#include <QString>

class CL_SequenceHost;

// Run state of the sequence dock (member state); 1 is not used.
enum E_SEQUENCE_STATE
{
    SEQ_IDLE = 0,
    SEQ_MOVE_TO_LINE = 2,
    SEQ_PLAYING = 3,
    SEQ_VALIDATING = 4
};

// The sequence dock. Stand-in until the dock itself lands: an empty dock
// with the members the main window calls.
class CL_SubWin_Sequence : public QDockWidget
{
    Q_OBJECT

public:
    explicit CL_SubWin_Sequence(QWidget *parent = nullptr);

    void pb_fn_SetHost(CL_SequenceHost *host);
    bool pb_fn_IsValidSequenceText(QString text);
    QString pb_fn_GetSequenceText(bool internalUnits);
    void pb_fn_Autosave();
    void pb_fn_InvalidateSequence();

    int state = SEQ_IDLE;

public slots:
    void pb_sl_NewFile(bool skipSaving = false);
    void pb_sl_InsertSequence(QString sequence, bool saved = true, bool append = false,
                              bool afterSelection = false);

private:
    CL_SequenceHost *host = nullptr;
};
