#pragma once

#include "core/filebounds.h"
#include "core/projectrecord.h"
#include "core/sequenceconfig.h"
#include "ui_cl_subwin_sequence.h"

#include <QDateTime>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector3D>
#include <QVector>

#include <functional>

class CL_CustomFileMenu;
class CL_QDialog_GenerateSeq;
class CL_SequenceHost;
class LineEditDelegate;
class QFile;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class SequenceSplitter;

// Run state of the sequence dock.
enum E_SEQUENCE_STATE
{
    SEQ_IDLE = 0,
    SEQ_MOVE_TO_LINE = 2,
    SEQ_PLAYING = 3,
    SEQ_VALIDATING = 4
};

// The positioning-sequence dock: a table of poses, its text files and
// autosave, validation and playback. It reaches the main window only through
// the host set with pb_fn_SetHost.
class CL_SubWin_Sequence : public QDockWidget
{
    Q_OBJECT
public:
    explicit CL_SubWin_Sequence(QWidget *parent);
    ~CL_SubWin_Sequence() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The window that checks and moves poses; the dock keeps no ownership.
    void pb_fn_SetHost(CL_SequenceHost *host);

    bool pb_fn_IsValidSequenceText(QString text);
    QString pb_fn_GetSequenceText(bool internalUnits);
    void pb_fn_Autosave();
    void pb_fn_InvalidateSequence();
    // Whether the dock restored rows from the autosave when it was built.
    bool pb_fn_RestoredAutosave() const;
    // The file the dock restores its rows from and autosaves them to.
    QString pb_fn_AutosavePath() const { return autosavePath; }
    // The dock's Tab stops in reading order; docked, the window chains them
    // into its own.
    QList<QWidget *> pb_fn_TabStops() const { return tabStops; }
    // The restored rows are kept as unsaved work: marked modified, logged,
    // and a warning the restore held back is shown now.
    void pb_fn_KeepRestoredRows();

    // Largest number of rows the table holds.
    static constexpr int pb_k_MaxRows = K_SEQUENCE_MAX_ROWS;
    // Header line of an expert sequence text.
    static QString pb_fn_ExpertHeader();
    // For tests only (the program never sets it): called after each read of
    // a sequence file with the bytes read so far, to change the file meanwhile.
    static void pb_fn_SetReadProbeForTests(std::function<void(qint64 position)> probe);

public slots:
    void pb_sl_NewFile(bool skipSaving = false);
    bool pb_sl_SaveSequenceFile();
    void pb_sl_InsertSequence(QString sequence, bool saved = true, bool append = false,
                              bool afterSelection = false);

private slots:
    void pv_sl_OpenSequenceFile();
    void pv_sl_AddEmptyRow();
    void pv_sl_AddRow(QStringList values);
    void pv_sl_DeleteTableSelectedRows();
    void pv_sl_Parameters_changed();
    void pv_sl_OnDataChanged();
    void pv_sl_AutosaveCheck();
    void pv_sl_CopySequence();
    void pv_sl_CopySelection();
    void pv_sl_DuplicateSelection();
    void pv_sl_PasteSequence();
    void pv_sl_InsertSelection();
    void pv_sl_ShowContextMenu(QPoint pos);
    void on_toolButton_Up_clicked();
    void on_toolButton_Down_clicked();
    void pv_sl_MoveToLinePosition(int RowIndex);
    void pv_sl_LineEditChanged(QLineEdit *lineEdit, bool changed);
    void pv_sl_StartSequence();
    void pv_sl_NextMove();
    void pv_sl_ValidateSequence();
    void pv_sl_ValidatePosition();
    void pv_sl_UpdateAction();
    // The generator writes mm and degrees; appended rows are display units.
    void pv_sl_InsertGeneratedSequence(QString sequence, bool saved, bool append,
                                       bool afterSelection);
    // Display-model changes; only value changes count as edits.
    void pv_sl_DisplayDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                  const QVector<int> &roles);

public:
    Ui_CL_SubWin_Sequence ui;
    bool saved = true;
    E_SEQUENCE_STATE state = SEQ_IDLE;

private:
    void pv_fn_RefreshDisplay();
    void pv_fn_SetItemsAlignment();
    void pv_fn_UpdateWindowTitle(bool saved);
    QString pv_fn_GetCellText(QStandardItemModel *model, int row, int column) const;
    double pv_fn_GetCellValue(QStandardItemModel *model, int row, int column) const;
    void pv_fn_ShowGenerateDialog();
    void pv_fn_InitConnections();
    bool pv_fn_LoadSequenceText(bool internalUnits, QString text);
    // Logs the character (as a message shows it) met on the given line, and
    // keeps the user's text of the refusal in textRefusal; false.
    bool pv_fn_RefuseCharacter(const QString &shown, qint64 line);
    // Keeps the user's text of a split's refusal in textRefusal; false.
    bool pv_fn_RefuseSplit(const SequenceSplitter &split);
    // The user's text of what a split that worked left out of its rows, or
    // empty when it left out nothing.
    static QString pv_fn_LeftOutNote(const SequenceSplitter &split);
    // Shows in the window's status bar why the last paste or insertion was
    // refused, or what it left out; one that worked takes away what an
    // earlier one showed.
    void pv_fn_ShowPasteResult();
    void pv_fn_SwapRows(int first, int second);
    void pv_fn_RestoreAutosave();
    void pv_fn_StartAutosave();
    void pv_fn_AutosaveLoop();
    bool pv_fn_AskSaveIfModified();
    void pv_fn_UpdateUI();
    void pv_fn_ResetRowColors();
    // Text of files and autosave: the expert header and full rows while the
    // table is expert, the plain text otherwise.
    QString pv_fn_GetFileText();
    // The proposed folder of the file dialogs, created when missing.
    QString pv_fn_SequenceFolder() const;
    void pv_fn_SelectFirstRow();
    void pv_fn_SetExpert(bool on);
    void pv_fn_PaintRow(int row, int colorIndex);
    // Tells the view of the validation colours painted so far and follows
    // the current row: at once, or when a frame has passed since the last time.
    void pv_fn_ShowValidationPaint(bool now);
    void pv_fn_SetProgress(int percent);
    // The validation's own step after a checked row (never a motion's end).
    void pv_fn_ValidationAdvance();
    // Ends the running validation, playback or move (no question).
    void pv_fn_EndRun();
    // Ends what still runs of the request numbered chain, if anything does.
    void pv_fn_StopChain(quint64 chain);
    // Puts back the set-up taken when an expert validation started.
    void pv_fn_RestoreSavedConfig();
    // Checks a pose through the host; false without a host.
    bool pv_fn_CheckPose(const QVector<float> &pose);
    QStringList pv_fn_RowTexts(int row) const;
    QVector<float> pv_fn_RowPose(int row) const;
    // Selected rows of the view, ascending.
    QList<int> pv_fn_SelectedRows() const;
    // Rows of display-unit texts inserted after the current row as one
    // change, up to the row limit; the count inserted.
    int pv_fn_InsertRows(const QList<QStringList> &rows);
    void pv_fn_SelectRows(int first, int last);
    void pv_fn_SetButton(QPushButton *button, const QString &text, const QString &icon,
                         bool enabled);

    QString baseTitle;
    QList<QWidget *> tabStops;
    CL_QDialog_GenerateSeq *generateDialog = nullptr;
    QTableView *tableView = nullptr;
    QStandardItemModel *displayModel = nullptr;
    QStandardItemModel *internalModel = nullptr;
    bool trackDataChanges = true;
    int startRow = 0;
    int currentRow = 0;
    int currentCycle = 1;
    bool allRowsValid = false;
    bool validated = false;
    bool startAfterValidation = false;
    QMap<int, bool> validationResults;
    // Rows painted by the validation that the view has not heard of yet.
    int paintPendingFirst = -1;
    int paintPendingLast = -1;
    // Program clock when the view last heard of them; -1 before the first time.
    qint64 paintShownAt = -1;
    CL_CustomFileMenu *fileMenu = nullptr;
    QFile *autosaveRestoreFile = nullptr;
    QString autosavePath;
    QString autosaveFileName;
    bool autosaved = true;
    bool autosaveLoopRunning = false;
    QString filePath;
    bool hasFile = false;
    ST_SEQUENCE_CONFIG savedConfig;
    QList<QStringList> expertRows;
    bool expert = false;

    CL_SequenceHost *host = nullptr;
    LineEditDelegate *translationDelegate = nullptr;
    LineEditDelegate *rotationDelegate = nullptr;
    // Counts runs, so that a timer armed by an ended run never acts in a new one.
    quint64 runId = 0;
    // Counts requests: a validation and the playback it goes on to share one.
    quint64 chainId = 0;
    // A row was sent and its motion's end is awaited; other ends are foreign.
    bool awaitingMotion = false;
    // The whole project and engine gravity at an expert validation's start.
    ST_PROJECT savedProject;
    QVector3D savedGravity;
    // Set while the dock is built: no message box may open then.
    bool restoringAutosave = false;
    // A warning of the restore, held back until the window is up.
    QString restoreWarning;
    bool restoredAutosave = false;
    // The last autosave failed and said why: a retry that fails again says
    // nothing until one succeeds.
    bool autosaveFailing = false;
    // Why the last read or append refused its text, for the user; empty when
    // it did not.
    QString textRefusal;
    // What the last read or append that worked left out, for the user.
    QString textNote;
    // The status bar shows a text of pv_fn_ShowPasteResult.
    bool pasteResultShown = false;

    friend class TestSequenceAccess;
    // Runs the row-by-row Delete that the block removal must match.
    friend class TestSequenceDeleteReference;
};
