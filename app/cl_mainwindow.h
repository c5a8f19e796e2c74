#pragma once

#include "app/unsavedworkrecord.h"
#include "core/cl_kinematiccalcul.h"
#include "sequence/cl_sequencehost.h"

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

class CL_GuiManager;
class CL_Menu;
class CL_QDialog_3Dconfig;
class CL_QDialog_About;
class CL_QDialog_Environment;
class CL_QDialog_RotationMatrix;
class CL_SceneModifier;
class CL_SubWin3DView;
class CL_SubWin_Sequence;
class CL_customPositionWidget;
class ctkRangeSlider;
class QAction;
class QEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QToolButton;
class QWidget;
class Ui_CL_MainWindow;

// Project state of the main window (member projectState).
enum E_PROJECT_STATE
{
    PROJECT_NONE = 0,     // no project applied yet
    PROJECT_LOADING = 1,  // a project was just applied, its model is loading
    PROJECT_MODIFIED = 2, // changed since it was saved or loaded
    PROJECT_SAVED = 3     // saved, or loaded with its model in place
};

// One axis row of the positioning page.
struct ST_SLIDER_ROW
{
    ctkRangeSlider *rangeSlider = nullptr;
    QLineEdit *minEdit = nullptr;
    QLineEdit *maxEdit = nullptr;
    QLineEdit *valueEdit = nullptr;
};

// The program's main window. Lower libraries include this header only for
// the static accessors and the scene-modifier getter; the accessors are
// defined in the gui library so they need not link the application.
class CL_MainWindow : public QMainWindow, public CL_SequenceHost
{
    Q_OBJECT

public:
    explicit CL_MainWindow(QWidget *parent = nullptr);
    ~CL_MainWindow() override;

    // The single main window; null until its constructor has started.
    static CL_MainWindow *pb_fn_GetInstance();
    // The same window as a plain widget (default widget of a screenshot).
    static QWidget *pb_fn_GetMainWidget();
    // The same window as parent of message boxes and input pop-ups.
    static QWidget *pb_fn_GetParentWidget();

    // Scene modifier of the 3D view dock; set by the window once the dock exists.
    CL_SceneModifier *pb_fn_GetSceneModifier() const { return pv_sceneModifier; }
    // Closed after a pop-up said the program cannot go on: the start failed.
    bool pb_fn_ClosedOnFatalError() const { return fatalError; }

    // What the sequence dock asks of its host.
    ST_KINEMATIC_RESULT pb_fn_CheckPosition(float Tx, float Ty, float Tz, float Rx, float Ry,
                                            float Rz, bool show) override;
    void pb_fn_SetPositionValues(const QStringList &values) override;
    void pb_fn_ApplyProjectPositions() override;
    void pb_fn_UpdateModelControls() override;
    void pb_fn_SetProgress(int percent) override;
    void pb_fn_ShowStatusMessage(const QString &text, int timeoutMs) override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Created without parent by the window's constructor, never replaced.
    CL_QDialog_RotationMatrix *rotationMatrixDialog = nullptr;
    // Project file named on the command line; set by main before the event loop.
    QString startupProjectPath;
    // Files the start's box has named as out of reach; set by main before the
    // event loop. One of them that cannot be read is not said again as the
    // window loads it.
    QStringList startReportedPaths;

protected:
    // Only the base window, with no form, docks or dialogs: lets tests of the
    // lower libraries use a main window as parent and anchor without GL.
    struct ST_BARE_WINDOW
    {};
    CL_MainWindow(QWidget *parent, ST_BARE_WINDOW);

    // The constructor calls this first, right after the form object exists.
    static void pv_fn_SetInstance(CL_MainWindow *window);
    // Tab and Shift+Tab reach only the controls the user sees.
    bool focusNextPrevChild(bool next) override;

    CL_SceneModifier *pv_sceneModifier = nullptr;

private slots:
    // Position controller
    void pv_sl_HexapodState_Updated();
    void pv_sl_Reset_PositionWidget();
    void pv_sl_ValuesChanged(QLineEdit *lineEdit, bool changed);
    // Axis sliders
    void pv_sl_SliderValueChanged();
    void pv_sl_SliderDoubleClicked();
    void pv_sl_ReleasedClick();
    // Machine set-up
    void pv_sl_Advanced_Pressed();
    void pv_sl_Reset_CS();
    void pv_sl_MountingChanged(bool enabled);
    void pv_sl_NormalizeGravity();
    // Models
    void pv_sl_ReloadModel();
    void pv_sl_ModelLoaded();
    void pv_sl_ImportModel();
    void pv_sl_ReloadList();
    void pv_sl_ApplyCustomConfig();
    // Projects
    void pv_sl_InitModel();
    void pv_sl_DefaultSettings();
    bool pv_sl_ExportSettings();
    void pv_sl_ImportSettings();
    // Window commands
    void pv_sl_showHide_sequence(bool state);
    void pv_sl_showHide_result(bool state);
    void pv_sl_UserChanged(bool changed, int accountType);
    void pv_sl_DockWidget_topLevelChanged();
    void pv_fn_UpdateButtons(int index);
    void pv_sl_openConfigDisplay();
    void pv_sl_openEnvironment();
    void pv_sl_openConfigVQM();
    void pv_sl_openAbout();
    void pv_sl_openDocumentation();
    void pv_sl_openSelectUser();
    void pv_sl_updateStackedWidgetCurrentPage();
    void pv_sl_logicalDotsPerInchChanged(double dpi);
    // Also a slot (clicked of toolButton_setMass).
    void pv_fn_ClampMassToPayloadMax();

private:
    // Frame
    void pv_fn_CreateTitleToolBar();
    void pv_fn_CreateOptionsToolBar();
    void pv_fn_CreateStatusBar();
    void pv_fn_RetranslateTexts();
    // Tab follows the controls as they read on screen, pages in turn.
    void pv_fn_SetTabOrder();
    // A dock tab bar is a Tab stop only while it shows two docks, after
    // their controls.
    void pv_fn_UpdateDockTabStops();
    // Position controller
    void pv_fn_UpdateValidityDisplay();
    void pv_fn_ApplyPoseTo3D(bool immediate);
    // The scene exists and shows a loaded model.
    bool pv_fn_IsModelShown() const;
    // Axis sliders
    void pv_fn_CreateSliders();
    void pv_fn_SyncSliders(int source);
    void pv_fn_UpdateTravelRanges();
    // Machine set-up
    void pv_fn_SetMountingMode(int mode);
    void pv_fn_SetAdvancedCSMode(bool advanced, bool apply);
    // Set-up branches of the dispatcher; true when the set-up changed.
    bool pv_fn_ApplyFrameChange(bool advanced);
    bool pv_fn_ApplyCentreOfGravity();
    bool pv_fn_ApplyMass();
    bool pv_fn_ApplyGravity();
    // Projects
    // keepSequence: the dock's rows stay instead of the project's sequence.
    // unsavedSetUp: the project is work recovered after a crash, modified
    // once its model is in.
    void pv_fn_ApplyLoadedProject(bool keepSequence = false, bool unsavedSetUp = false);
    // The applied project's model is in: saved, or modified when unsaved.
    void pv_fn_ProjectApplied();
    void pv_fn_UpdateUiFromProject();
    void pv_fn_UpdateProjectFromUi();
    void pv_fn_SaveOnExit();
    // A set-up change: the project autosave is written a few seconds after
    // the last one, so that a crash loses at most those seconds.
    void pv_fn_NoteProjectChange();
    void pv_fn_ArmProjectAutosave(int ms);
    void pv_fn_ProjectAutosaveDue();
    // The window's project into the autosave file; G_Project is left as it was.
    bool pv_fn_AutosaveWindowProject();
    // G_Project into the autosave file, written only once the record of
    // unsaved work beside it covers it, and the record brought up to date
    // afterwards; true when the autosave was written (its folder synced or not).
    bool pv_fn_AutosaveCoveredByRecord();
    // What of the window's work is unsaved now.
    E_UNSAVED_WORK_FLAGS pv_fn_UnsavedWork() const;
    // Close of the window itself: questions, saving; accepts or ignores the event.
    void pv_fn_CloseProcedure(QEvent *event);
    // Window commands
    void pv_fn_Raise3DView();
    // Connects the screen the window is on; called again when it moves.
    void pv_fn_FollowScreen();
    // Puts the floating sequence dock beside the window or over the 3D view,
    // once per run, and there again when it is floated again from its docked
    // place.
    void pv_fn_PlaceSequenceDock();

    CL_GuiManager *guiManager = nullptr;
    Ui_CL_MainWindow *ui = nullptr;
    CL_SubWin3DView *view3DDock = nullptr;
    CL_customPositionWidget *commandWidget = nullptr;
    CL_customPositionWidget *objectFrameWidget = nullptr;
    CL_customPositionWidget *userFrameWidget = nullptr;
    QString currentModelName;
    QList<QRadioButton *> mountingButtons;
    QList<QToolButton *> pageButtons;
    QToolButton *toolButton_project = nullptr;
    QToolButton *toolButton_load = nullptr;
    QToolButton *toolButton_Mounting = nullptr;
    QToolButton *toolButton_pivot = nullptr;
    QToolButton *toolButton_cmd = nullptr;
    QToolButton *toolButton_sequence = nullptr;
    QToolButton *toolButton_result = nullptr;
    QAction *resultAction = nullptr;
    QList<QLineEdit *> commandEdits;
    QList<ST_SLIDER_ROW *> sliderRows;
    double axisValues[6] = {0, 0, 0, 0, 0, 0};
    CL_QDialog_3Dconfig *configDisplayDialog = nullptr;
    CL_QDialog_Environment *environmentDialog = nullptr;
    CL_QDialog_About *aboutDialog = nullptr;
    CL_SubWin_Sequence *sequenceDock = nullptr;
    CL_Menu *menuButton = nullptr;
    qint64 sliderApplyMs = 0; // program clock when a drag position was last applied
    bool positionValid = false;
    QLabel *label_title = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *progressLabel = nullptr;
    QString projectPath;
    QLabel *projectPathLabel = nullptr;
    int projectState = PROJECT_NONE;
    bool modelLoading = false;
    QString modelFilePath;
    bool fatalError = false;
    // Program clock time at which the project autosave is due, -1 when
    // nothing waits; and whether a check is armed on the clock.
    qint64 projectAutosaveDueMs = -1;
    bool projectAutosaveArmed = false;
    bool projectAutosaveFailed = false; // logged once until a write succeeds
    // The applied project is unsaved work recovered after a crash.
    bool appliedUnsaved = false;
    // The record of unsaved work beside the project autosave.
    CL_UnsavedWorkRecord unsavedRecord;

    // The screen whose DPI signal is connected, and whether the window's
    // screen changes are followed yet.
    QObject *pv_watchedScreen = nullptr;
    bool pv_screenSignalConnected = false;
    // A drag position was dropped by the throttle and not applied yet.
    bool pv_dragPending = false;
    // The sequence dock has had its first floating place; later shows keep
    // wherever the user put it.
    bool pv_sequenceDockPlaced = false;
    // That first place (its frame's top left), and whether the dock has been
    // docked since it was last shown floating.
    QPoint pv_sequenceDockPlace;
    bool pv_sequenceDockDocked = false;

    friend class TestMainWindow;
    friend class TestPositionController;
    friend class TestMachineSetup;
    friend class TestSetupLimits;
    friend class TestModels;
    friend class BenchMainWindow;
};
