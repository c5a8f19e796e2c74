// Fixtures of the sequence dock tests: a fake host, answered pop-ups and
// file dialogs, and access to the dock's tables.
#pragma once

#include "core/appconfig.h"
#include "core/cl_kinematiccalcul.h"
#include "core/cl_simulationmode.h"
#include "core/hexclock.h"
#include "core/settingsglobals.h"
#include "gui/cl_filemanager.h"
#include "gui/cl_popupmanager.h"
#include "sequence/cl_customfilemenu.h"
#include "sequence/cl_qdialog_generateseq.h"
#include "sequence/cl_sequencehost.h"
#include "sequence/cl_subwin_sequence.h"

#include <QFile>
#include <QList>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QStringList>
#include <QTableView>
#include <QTimer>
#include <QVector>

#include <functional>

// Reaches the dock's private parts (declared a friend by the dock).
class TestSequenceAccess
{
public:
    static CL_CustomFileMenu *fileMenu(CL_SubWin_Sequence &d) { return d.fileMenu; }
    static QStandardItemModel *display(CL_SubWin_Sequence &d) { return d.displayModel; }
    static QStandardItemModel *internal(CL_SubWin_Sequence &d) { return d.internalModel; }
    static QTableView *view(CL_SubWin_Sequence &d) { return d.tableView; }
    static bool &expert(CL_SubWin_Sequence &d) { return d.expert; }
    static QList<QStringList> &expertRows(CL_SubWin_Sequence &d) { return d.expertRows; }
    static bool &validated(CL_SubWin_Sequence &d) { return d.validated; }
    static bool &allRowsValid(CL_SubWin_Sequence &d) { return d.allRowsValid; }
    static bool &autosaved(CL_SubWin_Sequence &d) { return d.autosaved; }
    static bool &hasFile(CL_SubWin_Sequence &d) { return d.hasFile; }
    static QString &filePath(CL_SubWin_Sequence &d) { return d.filePath; }
    static QString autosavePath(CL_SubWin_Sequence &d) { return d.autosavePath; }
    static int &currentRow(CL_SubWin_Sequence &d) { return d.currentRow; }
    static int &currentCycle(CL_SubWin_Sequence &d) { return d.currentCycle; }
    static int &startRow(CL_SubWin_Sequence &d) { return d.startRow; }
    static bool load(CL_SubWin_Sequence &d, bool internalUnits, const QString &text)
    {
        return d.pv_fn_LoadSequenceText(internalUnits, text);
    }
    static void open(CL_SubWin_Sequence &d) { d.pv_sl_OpenSequenceFile(); }
    static void addRow(CL_SubWin_Sequence &d, const QStringList &v) { d.pv_sl_AddRow(v); }
    static void addEmptyRow(CL_SubWin_Sequence &d) { d.pv_sl_AddEmptyRow(); }
    static void deleteRows(CL_SubWin_Sequence &d) { d.pv_sl_DeleteTableSelectedRows(); }
    static void up(CL_SubWin_Sequence &d) { d.on_toolButton_Up_clicked(); }
    static void down(CL_SubWin_Sequence &d) { d.on_toolButton_Down_clicked(); }
    static void duplicate(CL_SubWin_Sequence &d) { d.pv_sl_DuplicateSelection(); }
    static void copySelection(CL_SubWin_Sequence &d) { d.pv_sl_CopySelection(); }
    static void copySequence(CL_SubWin_Sequence &d) { d.pv_sl_CopySequence(); }
    static void paste(CL_SubWin_Sequence &d) { d.pv_sl_PasteSequence(); }
    static void insertSelection(CL_SubWin_Sequence &d) { d.pv_sl_InsertSelection(); }
    static void validate(CL_SubWin_Sequence &d) { d.pv_sl_ValidateSequence(); }
    static void start(CL_SubWin_Sequence &d) { d.pv_sl_StartSequence(); }
    static void moveToLine(CL_SubWin_Sequence &d, int row) { d.pv_sl_MoveToLinePosition(row); }
    static void parametersChanged(CL_SubWin_Sequence &d) { d.pv_sl_Parameters_changed(); }
    static void generated(CL_SubWin_Sequence &d, const QString &text, bool append)
    {
        emit d.generateDialog->pb_sg_GeneratedSeq(text, false, append, false);
    }
    // Six cell values of a row.
    static QVector<double> row(QStandardItemModel *m, int r)
    {
        QVector<double> v;
        for (int c = 0; c < 6; ++c)
            v << m->index(r, c).data(Qt::EditRole).toDouble();
        return v;
    }
    static QColor background(QStandardItemModel *m, int r, int c = 0)
    {
        return m->index(r, c).data(Qt::BackgroundRole).value<QBrush>().color();
    }
};

// Answers every pop-up with the queued buttons (Ok when the queue is empty);
// an optional action runs inside the "modal" box, as a real box's event loop would.
class PopUps
{
public:
    PopUps()
    {
        CL_PopUpManager::pb_fn_SetPopUpHook([this](const ST_POPUP_RECORD &record) {
            texts << record.text;
            types << record.type;
            if (duringBox)
                duringBox();
            return queue.isEmpty() ? QMessageBox::Ok : queue.takeFirst();
        });
    }
    ~PopUps() { CL_PopUpManager::pb_fn_SetPopUpHook({}); }
    QList<QMessageBox::StandardButton> queue;
    QStringList texts;
    QList<int> types;
    std::function<void()> duringBox;
};

// Answers file dialogs with the queued paths (empty: cancelled).
class Dialogs
{
public:
    Dialogs()
    {
        CL_FileManager::pb_fn_SetFileDialogHook([this](const ST_FILE_DIALOG_REQUEST &request) {
            requests << request;
            return queue.isEmpty() ? QString() : queue.takeFirst();
        });
    }
    ~Dialogs() { CL_FileManager::pb_fn_SetFileDialogHook({}); }
    QStringList queue;
    QList<ST_FILE_DIALOG_REQUEST> requests;
};

// The window side of the dock: checks by a rule over the pose, records what
// the dock asks, and completes motions at once or from a 0 ms timer.
class FakeHost : public CL_SequenceHost
{
public:
    enum E_COMPLETION
    {
        NEVER,
        AT_ONCE,
        TIMER
    };
    std::function<bool(const QVector<float> &)> isValid = [](const QVector<float> &) {
        return true;
    };
    E_COMPLETION completion = TIMER;
    QList<QVector<float>> checked;
    // Runs at every check, after the pose was recorded.
    std::function<void()> onCheck;
    QList<qint64> moveTimes; // program clock at each pb_fn_SetPositionValues
    QList<QStringList> moved;
    QList<int> progress;
    int applied = 0;
    int controlUpdates = 0;

    ST_KINEMATIC_RESULT pb_fn_CheckPosition(float Tx, float Ty, float Tz, float Rx, float Ry,
                                            float Rz, bool show) override
    {
        Q_UNUSED(show);
        const QVector<float> pose{Tx, Ty, Tz, Rx, Ry, Rz};
        checked << pose;
        ST_KINEMATIC_RESULT result;
        result.status = isValid(pose) ? 0 : 8;
        if (onCheck)
            onCheck();
        return result;
    }
    void pb_fn_SetPositionValues(const QStringList &values) override
    {
        moved << values;
        moveTimes << HexClock::current().nowMs();
        QVector<float> pose;
        for (const QString &v : values)
            pose << v.toFloat();
        if (!isValid(pose))
            return; // an invalid pose starts no motion
        if (completion == AT_ONCE)
            complete();
        else if (completion == TIMER)
            QTimer::singleShot(0, [] { complete(); });
    }
    void pb_fn_ApplyProjectPositions() override { ++applied; }
    void pb_fn_UpdateModelControls() override { ++controlUpdates; }
    void pb_fn_SetProgress(int percent) override { progress << percent; }

    // A motion's end as the simulated motion announces it.
    static void complete();
};

inline void FakeHost::complete()
{
    emit CL_SimulationMode::pb_fn_GetInstance()->pb_sg_MovementCompleted();
}

inline QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

inline bool writeFileBytes(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A fresh start: no autosave of an earlier dock, default units and digits.
// Sequence text of n rows whose Tx is the row index.
inline QString indexedRows(int n)
{
    QStringList lines;
    for (int r = 0; r < n; ++r)
        lines << QStringLiteral("%1\t0\t0\t0\t0\t0").arg(r);
    return lines.join("\r\n");
}

inline void resetSequenceEnvironment()
{
    QFile::remove(G_DataFolder + QStringLiteral("/sequence_autosave.txt"));
    G_AppConfig.Unit_trans = QStringLiteral("mm");
    G_AppConfig.Unit_rot = QStringLiteral("deg");
    G_AppConfig.Digit_trans = 3;
    G_AppConfig.Digit_rot = 3;
}
