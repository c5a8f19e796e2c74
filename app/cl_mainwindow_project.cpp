// Project commands, autosave and exit.
#include "app/cl_mainwindow.h"

#include "core/appconfig.h"
#include "core/boundedread.h"
#include "core/checkedwrite.h"
#include "core/cl_kinematiccalcul.h"
#include "core/hexclock.h"
#include "core/projectfile.h"
#include "core/projectrecord.h"
#include "core/settingsglobals.h"
#include "gui/cl_custompositionwidget.h"
#include "gui/cl_filemanager.h"
#include "gui/cl_generic.h"
#include "gui/cl_guimanager.h"
#include "gui/cl_popupmanager.h"
#include "scene3d/cl_scenemodifier.h"
#include "scene3d/cl_subwin3dview.h"
#include "sequence/cl_subwin_sequence.h"
#include "ui_cl_mainwindow.h"
#include "ui_cl_subwin3dview.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopWidget>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include <optional>

namespace {
// Entry the model editor puts into the model list; never a model file.
const char *const K_EDITOR_ENTRY = "--- VQM EDITOR ---";
const char *const K_PROJECT_EXTENSION = ".taloryn";

// The project autosave follows the last set-up change by this much, as the
// sequence autosave does; while a sequence runs it waits, checking this often.
constexpr int K_PROJECT_AUTOSAVE_DELAY_MS = 5000;
constexpr int K_PROJECT_AUTOSAVE_RUN_CHECK_MS = 1000;

// Written by the exit after the project autosave, removed at start: its
// absence tells a start that the run before it did not end cleanly.
const char K_CLEAN_EXIT_TEXT[] = "clean exit\n";

QString cleanExitMarkPath()
{
    return G_DataFolder + QLatin1Char('/') + QLatin1String(K_CLEAN_EXIT_NAME);
}

// Whether the run before this one ended cleanly. The mark is removed, so
// that this run counts as unclean until its own exit writes it again.
// Anything but the mark's own text counts as unclean; something that is not
// a regular file is neither read nor removed.
bool takeCleanExitMark()
{
    const QString path = cleanExitMarkPath();
    QByteArray bytes;
    const E_READ_STATUS status = readAutosaveMark(path, bytes);
    if (status == E_READ_MISSING)
        return false;
    if (checkRegularFile(path) == E_READ_OK && !QFile::remove(path))
        qWarning().noquote()
            << QStringLiteral("Clean-exit mark could not be removed: %1").arg(path);
    return status == E_READ_OK && bytes == QByteArray(K_CLEAN_EXIT_TEXT);
}

// A box for the user about the unsaved work kept at the start.
struct ST_RECOVERED_WORK_TEXT
{
    QString text;
    bool failed = false;
};

// What the user is told of the copies kept of the last run's unsaved work
// at a start on a named project: opened, it replaces that work; not opened,
// the window shows a new project and brings back none of it.
QList<ST_RECOVERED_WORK_TEXT> recoveredWorkTexts(const ST_RECOVERED_WORK &work, bool projectOpened)
{
    QList<ST_RECOVERED_WORK_TEXT> texts;
    QStringList keptPaths;
    for (const std::optional<ST_RECOVERED_COPY> &copy : {work.project, work.sequence}) {
        if (!copy)
            continue;
        if (copy->why.isEmpty()) {
            keptPaths << copy->to;
            continue;
        }
        texts << ST_RECOVERED_WORK_TEXT{
            CL_MainWindow::tr("The unsaved work of the last run in '%1' could not be kept as "
                              "'%2': %3\nThe next autosave replaces it.")
                .arg(copy->from, copy->to, copy->why),
            true};
    }
    if (keptPaths.isEmpty())
        return texts;
    QString text =
        projectOpened
            ? CL_MainWindow::tr("The last run did not end cleanly. Its unsaved work, which the "
                                "project opened now replaces, is kept in:\n%1")
            : CL_MainWindow::tr("The last run did not end cleanly, and the project named at the "
                                "start could not be opened. A new project is shown instead, and "
                                "the unsaved work of the last run is not brought back into the "
                                "window: it is kept in:\n%1");
    text = text.arg(keptPaths.join(QLatin1Char('\n')));
    // The sequence autosave follows the rows every few seconds, the project
    // autosave only a change of the set-up: rows typed after the project's
    // last autosave reach the sequence copy alone.
    if (keptPaths.size() == 2)
        text += QLatin1Char('\n') +
                CL_MainWindow::tr("The latest sequence rows are in '%1'; '%2' holds the rows of "
                                  "the project's last autosave, which may be older.")
                    .arg(work.sequence->to, work.project->to);
    texts.prepend(ST_RECOVERED_WORK_TEXT{text, false});
    return texts;
}

} // namespace

void CL_MainWindow::pv_sl_InitModel()
{
    const bool cleanExit = takeCleanExitMark();
    // The record describes the project autosave until this run writes it.
    const E_UNSAVED_WORK_FLAGS recordedUnsaved = unsavedRecord.pb_fn_TakeAtStart(cleanExit);
    bool recoverSequence = false;
    bool unsavedSetUp = false;
    QList<ST_RECOVERED_WORK_TEXT> recoveredWork;
    if (!startupProjectPath.isEmpty()) {
        // No fall-back to the autosave: a broken file named by the user must
        // not silently bring back another project.
        const bool opened =
            loadProjectFile(startupProjectPath, !startReportedPaths.contains(startupProjectPath));
        if (opened)
            projectPathLabel->setText(startupProjectPath);
        // The named project, or the new one shown when it cannot be opened,
        // replaces what the run before left unsaved in the autosaves: kept
        // first, before any autosave writes over it.
        if (!cleanExit && G_DataFolderProblem.isEmpty()) {
            const bool otherRows =
                sequenceDock->pb_fn_RestoredAutosave() &&
                sequenceDock->pb_fn_GetSequenceText(true) != G_Project.Sequence_Data;
            recoveredWork = recoveredWorkTexts(
                keepRecoveredWork(recordedUnsaved != 0 ? G_AutosavePath : QString(),
                                  otherRows ? sequenceDock->pb_fn_AutosavePath() : QString()),
                opened);
        }
    } else if (G_DataFolderProblem.isEmpty()) {
        // Not with the data folder out of reach: the start has named it,
        // and the autosave in it is no invalid project to report. Nor is an
        // autosave the start has named as another user's: the new project
        // shown instead is not written over it at the exit, which may not
        // write it.
        loadProjectFile(G_AutosavePath, !startReportedPaths.contains(G_AutosavePath));
        // After a run that did not end cleanly, restored rows that the
        // project autosave does not hold, or holds as unsaved rows, are
        // unsaved work, kept rather than replaced by the project's sequence.
        // Rows it holds as saved come back with the project anyway, so a
        // crash without an edit recovers nothing.
        recoverSequence = !cleanExit && sequenceDock->pb_fn_RestoredAutosave() &&
                          (recordedUnsaved.testFlag(UNSAVED_ROWS) ||
                           sequenceDock->pb_fn_GetSequenceText(true) != G_Project.Sequence_Data);
        unsavedSetUp = recordedUnsaved.testFlag(UNSAVED_SETUP);
    }
    pv_fn_ApplyLoadedProject(recoverSequence, unsavedSetUp);
    if (recoverSequence && !fatalError)
        sequenceDock->pb_fn_KeepRestoredRows();
    // Said once the window shows the named project.
    if (!fatalError)
        for (const ST_RECOVERED_WORK_TEXT &text : recoveredWork)
            CL_PopUpManager::pb_fn_PopUp(text.text,
                                         text.failed ? E_POPUP_WARNING : E_POPUP_INFORMATION);
}

void CL_MainWindow::pv_fn_ApplyLoadedProject(bool keepSequence, bool unsavedSetUp)
{
    ST_PROJECT project = G_Project;
    appliedUnsaved = unsavedSetUp;

    // Plain text: a note holding tags must come back from the file unchanged.
    ui->textEdit_project->setPlainText(project.Note);

    if (pv_sceneModifier == nullptr || pv_sceneModifier->modelFiles.isEmpty()) {
        CL_PopUpManager::pb_fn_PopUp(tr("The program will close because it failed to load the "
                                        "models. Please try to reinstall the software."),
                                     E_POPUP_WARNING);
        fatalError = true;
        close();
        return;
    }

    if (!pv_sceneModifier->modelFiles.contains(project.Model, Qt::CaseSensitive)) {
        const QString fallback = ST_PROJECT().Model;
        CL_PopUpManager::pb_fn_PopUp(tr("The model used for this project is not installed. "
                                        "\"%1\" model is loaded instead of \"%2\".")
                                         .arg(fallback, project.Model),
                                     E_POPUP_WARNING);
        project.Model = fallback;
    }

    setPayloadMass(project.Payload_Mass);
    setPayloadCentreOfGravity(static_cast<float>(project.Payload_CoG[0]),
                              static_cast<float>(project.Payload_CoG[1]),
                              static_cast<float>(project.Payload_CoG[2]));

    pv_fn_UpdateUiFromProject();

    if (keepSequence) {
        // Rows recovered from the sequence autosave stay.
    } else if (sequenceDock->pb_fn_IsValidSequenceText(project.Sequence_Data)) {
        sequenceDock->pb_sl_InsertSequence(project.Sequence_Data, true, false, false);
    } else {
        if (!project.Sequence_Data.isEmpty())
            CL_PopUpManager::pb_fn_PopUp(
                tr("Sequence is not loaded. Sequence data are corrupted in project file."),
                E_POPUP_WARNING);
        sequenceDock->pb_sl_NewFile(false);
    }

    pv_sceneModifier->pb_fn_SetCameraInfos(project._3D_View);
    if (project._3D_OrthogonalView != pv_sceneModifier->orthographic)
        view3DDock->ui->tbtn_ViewMode->click();
    if (project._3D_ContinuousRotation != pv_sceneModifier->turntableRunning)
        view3DDock->ui->tbtn_RotateHexa->click();

    const bool blocked = ui->comboBox_model->blockSignals(true);
    ui->comboBox_model->setCurrentText(project.Model);
    ui->comboBox_model->blockSignals(blocked);

    QTimer::singleShot(0, this, &CL_MainWindow::pv_sl_ReloadModel);
    projectState = PROJECT_LOADING;
}

void CL_MainWindow::pv_fn_ProjectApplied()
{
    projectState = appliedUnsaved ? PROJECT_MODIFIED : PROJECT_SAVED;
    if (appliedUnsaved)
        qInfo().noquote() << QStringLiteral("Unsaved project set-up was recovered from '%1'.")
                                 .arg(G_AutosavePath);
    appliedUnsaved = false;
}

void CL_MainWindow::pv_fn_UpdateUiFromProject()
{
    const ST_PROJECT &p = G_Project;
    const QList<QLineEdit *> objectEdits = objectFrameWidget->pb_fn_GetLineEdits();
    const QList<QLineEdit *> userEdits = userFrameWidget->pb_fn_GetLineEdits();
    const QList<QLineEdit *> commands = commandWidget->pb_fn_GetLineEdits();
    for (int i = 0; i < 6; ++i) {
        guiManager->pb_fn_SetLineEditValue(objectEdits.at(i), p.CS_Object[i], -1);
        guiManager->pb_fn_SetLineEditValue(userEdits.at(i), p.CS_User[i], -1);
        guiManager->pb_fn_SetLineEditValue(commands.at(i), p.Manual_Command_uTo[i], -1);
    }
    guiManager->pb_fn_SetLineEditValue(ui->lineEdit_mass, p.Payload_Mass, -1);
    const QList<QLineEdit *> cog = {ui->lineEdit_cog_tx, ui->lineEdit_cog_ty, ui->lineEdit_cog_tz};
    const QList<QLineEdit *> gravity = {ui->lineEdit_ga_x, ui->lineEdit_ga_y, ui->lineEdit_ga_z};
    const QList<QLineEdit *> pivot = {ui->lineEdit_pivot_x, ui->lineEdit_pivot_y,
                                      ui->lineEdit_pivot_z};
    for (int i = 0; i < 3; ++i)
        guiManager->pb_fn_SetLineEditValue(cog.at(i), p.Payload_CoG[i], -1);
    if (p.Mounting_Mode == E_MOUNTING_FREE)
        for (int i = 0; i < 3; ++i)
            guiManager->pb_fn_SetLineEditValue(gravity.at(i), p.Mounting_GravityVct[i], -1);
    for (int i = 0; i < 3; ++i)
        guiManager->pb_fn_SetLineEditValue(pivot.at(i), p.CS_PivotPoint[i], -1);
}

void CL_MainWindow::pv_fn_UpdateProjectFromUi()
{
    ST_PROJECT p = G_Project;
    for (int i = 0; i < 6; ++i) {
        p.CS_Object[i] = objectFrameWidget->pb_fn_GetValue(i);
        p.CS_User[i] = userFrameWidget->pb_fn_GetValue(i);
        p.Manual_Command_uTo[i] = commandWidget->pb_fn_GetValue(i);
    }
    auto value = [this](QLineEdit *edit) { return guiManager->pb_fn_GetLineEditInfo(edit).value; };
    p.Payload_Mass = value(ui->lineEdit_mass);
    p.Payload_CoG = {value(ui->lineEdit_cog_tx), value(ui->lineEdit_cog_ty),
                     value(ui->lineEdit_cog_tz)};
    if (p.Mounting_Mode == E_MOUNTING_FREE)
        p.Mounting_GravityVct = {value(ui->lineEdit_ga_x), value(ui->lineEdit_ga_y),
                                 value(ui->lineEdit_ga_z)};
    p.CS_PivotPoint = {value(ui->lineEdit_pivot_x), value(ui->lineEdit_pivot_y),
                       value(ui->lineEdit_pivot_z)};
    p.Note = ui->textEdit_project->toPlainText();
    p.Sequence_Data = sequenceDock->pb_fn_GetSequenceText(true);
    p._3D_View = pv_sceneModifier->pb_fn_GetCameraInfos();
    p._3D_OrthogonalView = pv_sceneModifier->orthographic;
    p._3D_ContinuousRotation = pv_sceneModifier->turntableRunning;
    if (p.Model == QLatin1String(K_EDITOR_ENTRY))
        p.Model = ST_PROJECT().Model;
    G_Project = p;
}

void CL_MainWindow::pv_sl_DefaultSettings()
{
    if (CL_PopUpManager::pb_fn_PopUp(CL_Generic::pb_fn_GetText(E_TEXT_WINDOW_NEW_PROJECT),
                                     E_POPUP_QUESTION) != E_POPUP_ANSWER_YES_OK)
        return;
    G_Project = ST_PROJECT();
    projectPathLabel->setText(QString());
    pv_fn_ApplyLoadedProject();
    pv_fn_NoteProjectChange();
}

void CL_MainWindow::pv_sl_ImportSettings()
{
    if (!CL_FileManager::pb_fn_GetOpenFileName(this, tr("Project"),
                                               {QLatin1String(K_PROJECT_EXTENSION)}, &projectPath,
                                               G_DataFolder, tr("Open Project")))
        return;
    // Only a file that is not there is passed over quietly: one out of reach
    // is no missing file, and the reader tells the user why it is refused.
    if (checkRegularFile(projectPath) == E_READ_MISSING) {
        qWarning("Error : user settings file doesn't exist!");
        return;
    }
    // On failure the reader has told the user; the current project stays.
    if (!loadProjectFile(projectPath))
        return;
    projectPathLabel->setText(projectPath);
    pv_fn_ApplyLoadedProject();
    pv_fn_NoteProjectChange();
}

bool CL_MainWindow::pv_sl_ExportSettings()
{
    QString baseName = QStringLiteral("%1_project").arg(QLatin1String(PROJECT_PRODUCT_NAME));
    if (!CL_FileManager::pb_fn_GetSaveFileName(this, tr("Project"),
                                               {QLatin1String(K_PROJECT_EXTENSION)}, &projectPath,
                                               G_DataFolder, &baseName, tr("Save Project")))
        return false;
    pv_fn_UpdateProjectFromUi();
    // A project that did not reach the disk is not saved: the user hears of
    // it, the state stays, and a close waiting on this save stays open.
    // The writer's reason, also logged, goes on a line of its own.
    QString reason;
    const E_WRITE_RESULT written = saveProjectFile(projectPath, &reason);
    const auto withReason = [&reason](const QString &sentence) {
        return CL_PopUpManager::pb_fn_WithReason(sentence, reason);
    };
    if (written == E_WRITE_RESULT::NotWritten) {
        CL_PopUpManager::pb_fn_PopUp(
            withReason(tr("The project could not be saved to '%1'.").arg(projectPath)),
            E_POPUP_WARNING);
        return false;
    }
    // A whole file in place is saved; the user hears that a power cut may
    // still bring the old one back.
    if (written == E_WRITE_RESULT::InPlaceNotSynced)
        CL_PopUpManager::pb_fn_PopUp(withReason(tr("The project is saved to '%1', but its folder "
                                                   "could not be synced to the disk.")
                                                    .arg(projectPath)),
                                     E_POPUP_WARNING);
    projectPathLabel->setText(projectPath);
    projectState = PROJECT_SAVED;
    // The autosave may still hold a set-up recorded as unsaved: written
    // again, it is recorded as saved.
    if (unsavedRecord.pb_fn_Claimed().testFlag(UNSAVED_SETUP))
        pv_fn_NoteProjectChange();
    return true;
}

void CL_MainWindow::pv_fn_SaveOnExit()
{
    if (QApplication::desktop()->screenNumber(this) == -1) {
        G_AppConfig.mainWindowGeometry = QByteArray();
        G_AppConfig.mainWindowState = QByteArray();
    } else {
        G_AppConfig.mainWindowGeometry = saveGeometry();
        G_AppConfig.mainWindowState = saveState(0);
    }
    G_AppConfig.WindowSize = G_DesktopSize;
    // Each write below is finished when it returns: after the close the event
    // loop ends, and nothing deferred to it would run.
    sequenceDock->pb_fn_Autosave();
    saveConfig();
    pv_fn_UpdateProjectFromUi();
    // Nothing periodic follows the exit's own write.
    projectAutosaveDueMs = -1;
    if (!pv_fn_AutosaveCoveredByRecord()) {
        qWarning().noquote()
            << QStringLiteral("Project autosave could not be written: %1").arg(G_AutosavePath);
        return;
    }
    // Last: the mark vouches for the project autosave, which holds the rows
    // too; the writer logs a failure. A start after a clean exit takes its
    // rows from the project autosave, never from the sequence autosave, so
    // the mark does not wait on that one: a stale sequence autosave without
    // the mark would be brought back over the right rows.
    writeFileChecked(cleanExitMarkPath(), QByteArray(K_CLEAN_EXIT_TEXT));
}

void CL_MainWindow::pv_fn_NoteProjectChange()
{
    if (fatalError)
        return;
    projectAutosaveDueMs = HexClock::current().nowMs() + K_PROJECT_AUTOSAVE_DELAY_MS;
    if (!projectAutosaveArmed)
        pv_fn_ArmProjectAutosave(K_PROJECT_AUTOSAVE_DELAY_MS);
}

void CL_MainWindow::pv_fn_ArmProjectAutosave(int ms)
{
    projectAutosaveArmed = true;
    HexClock::current().singleShot(ms, Qt::CoarseTimer, this, [this] {
        projectAutosaveArmed = false;
        pv_fn_ProjectAutosaveDue();
    });
}

void CL_MainWindow::pv_fn_ProjectAutosaveDue()
{
    if (projectAutosaveDueMs < 0 || fatalError)
        return;
    const qint64 left = projectAutosaveDueMs - HexClock::current().nowMs();
    if (left > 0) {
        pv_fn_ArmProjectAutosave(int(left));
        return;
    }
    // A validation or playback puts rows' poses (and an expert row's whole
    // set-up) into the window: the set-up of the user is what it ends on.
    if (sequenceDock != nullptr && sequenceDock->state != SEQ_IDLE) {
        pv_fn_ArmProjectAutosave(K_PROJECT_AUTOSAVE_RUN_CHECK_MS);
        return;
    }
    projectAutosaveDueMs = -1;
    if (pv_fn_AutosaveWindowProject()) {
        projectAutosaveFailed = false;
        return;
    }
    if (!projectAutosaveFailed)
        qWarning().noquote()
            << QStringLiteral("Project autosave could not be written: %1").arg(G_AutosavePath);
    // Said once; tried again a period later without waiting for a change,
    // once per period until it is written, and at the exit.
    projectAutosaveFailed = true;
    projectAutosaveDueMs = HexClock::current().nowMs() + K_PROJECT_AUTOSAVE_DELAY_MS;
    pv_fn_ArmProjectAutosave(K_PROJECT_AUTOSAVE_DELAY_MS);
}

bool CL_MainWindow::pv_fn_AutosaveWindowProject()
{
    // The exit's copy, on a record put back afterwards: the periodic write
    // leaves the project as the window and its owners had it.
    const ST_PROJECT keep = G_Project;
    pv_fn_UpdateProjectFromUi();
    const bool written = pv_fn_AutosaveCoveredByRecord();
    G_Project = keep;
    return written;
}

E_UNSAVED_WORK_FLAGS CL_MainWindow::pv_fn_UnsavedWork() const
{
    E_UNSAVED_WORK_FLAGS unsaved;
    if (projectState == PROJECT_MODIFIED || (projectState == PROJECT_LOADING && appliedUnsaved))
        unsaved |= UNSAVED_SETUP;
    if (sequenceDock != nullptr && !sequenceDock->saved)
        unsaved |= UNSAVED_ROWS;
    return unsaved;
}

bool CL_MainWindow::pv_fn_AutosaveCoveredByRecord()
{
    // When the record cannot gain what is unsaved, the autosave on the disk
    // stays as the record describes it.
    const E_UNSAVED_WORK_FLAGS unsaved = pv_fn_UnsavedWork();
    if (!unsavedRecord.pb_fn_Gain(unsaved))
        return false;
    // In place but not synced counts as written: the writer has logged it.
    const E_WRITE_RESULT written = saveProjectFile(G_AutosavePath);
    unsavedRecord.pb_fn_Lower(unsaved, written);
    return written != E_WRITE_RESULT::NotWritten;
}

void CL_MainWindow::pv_fn_CloseProcedure(QEvent *event)
{
    event->ignore();
    // The models could not be loaded: leave at once and keep the files of the
    // previous run as they are.
    if (fatalError) {
        event->accept();
        return;
    }
    if (projectState == PROJECT_SAVED) {
        if (CL_PopUpManager::pb_fn_PopUp(CL_Generic::pb_fn_GetText(E_TEXT_REALLY_EXIT),
                                         E_POPUP_QUESTION) == E_POPUP_ANSWER_YES_OK) {
            pv_fn_SaveOnExit();
            event->accept();
        }
        return;
    }
    const int answer = CL_PopUpManager::pb_fn_PopUp(
        CL_Generic::pb_fn_GetText(E_TEXT_WINDOW_SAVE_BEFORE_EXIT), E_POPUP_QUESTION_CANCEL);
    if (answer == E_POPUP_ANSWER_YES_OK) {
        if (!pv_sl_ExportSettings())
            return;
    } else if (answer != E_POPUP_ANSWER_NO) {
        return;
    }
    pv_fn_SaveOnExit();
    event->accept();
}
