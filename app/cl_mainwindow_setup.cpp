// Machine set-up: mounting, gravity, payload and frames.
#include "app/cl_mainwindow.h"

#include "core/cl_math3d.h"
#include "core/cl_simulationmode.h"
#include "core/projectrecord.h"
#include "gui/cl_custompositionwidget.h"
#include "gui/cl_guimanager.h"
#include "gui/cl_popupmanager.h"
#include "gui/ctkrangeslider.h"
#include "scene3d/cl_scenemodifier.h"
#include "sequence/cl_subwin_sequence.h"
#include "ui_cl_mainwindow.h"

#include <QIcon>
#include <QLineEdit>
#include <QRadioButton>
#include <QVector3D>

#include <algorithm>
#include <cmath>

// Reads new user and object frames from the fields and applies them without moving the machine,
// then always returns true. In advanced mode each frame takes all six values of its own widget. In
// simplified mode both frames get the three pivot values as translation and zero rotation, so the
// two frames coincide.
bool CL_MainWindow::pv_fn_ApplyFrameChange(bool advanced)
{
    // Zero-initialised so the rotations (indices 3 to 5) stay zero in simplified mode, where only
    // the translations are filled.
    float newUser[6] = {0, 0, 0, 0, 0, 0};
    float newObject[6] = {0, 0, 0, 0, 0, 0};
    if (advanced) {
        for (int i = 0; i < 6; ++i) {
            newUser[i] = float(userFrameWidget->pb_fn_GetValue(i));
            newObject[i] = float(objectFrameWidget->pb_fn_GetValue(i));
        }
    } else {
        QLineEdit *pivot[3] = {ui->lineEdit_pivot_x, ui->lineEdit_pivot_y, ui->lineEdit_pivot_z};
        for (int i = 0; i < 3; ++i)
            newUser[i] = newObject[i] = float(guiManager->pb_fn_GetLineEditInfo(pivot[i]).value);
    }
    // Captured by reference and called in every branch only after any pose conversion has run.
    auto applyFrames = [&]() {
        setUserCoordinateSystem(newUser[0], newUser[1], newUser[2], newUser[3], newUser[4],
                                newUser[5]);
        setObjectCoordinateSystem(newObject[0], newObject[1], newObject[2], newObject[3],
                                  newObject[4], newObject[5]);
    };
    // Writes a pose into the shared state's current pose, element by element.
    auto setCurrentPose = [](const ST_KINEMATIC_POSE &pose) {
        for (int i = 0; i < 6; ++i)
            G_HexapodState.currentPose[i] = pose[i];
    };

    // The machine stays where it is: the commanded pose, or else the current
    // one, is re-expressed in the new frames.
    CL_KinematicCalcul *engine = CL_KinematicCalcul::pb_fn_GetInstance();
    // The commanded pose is tried first and is used only if the position check returns status 0.
    float cmd[6];
    for (int i = 0; i < 6; ++i)
        cmd[i] = float(commandWidget->pb_fn_GetValue(i));
    if (pb_fn_CheckPosition(cmd[0], cmd[1], cmd[2], cmd[3], cmd[4], cmd[5], false).status == 0) {
        const ST_KINEMATIC_POSE conv = engine->pb_fn_ConvertPoseBetweenCS(cmd, newUser, newObject);
        // The command fields are rewritten with the converted pose so they show the same position
        // in the new frames. The size bound guards against a list shorter than six.
        for (int i = 0; i < 6 && i < commandEdits.size(); ++i)
            guiManager->pb_fn_SetLineEditValue(commandEdits.at(i), conv[i], -1);
        applyFrames();
        setCurrentPose(conv);
    } else {
        // Fallback to the state's current pose, checked the same way. The command fields are left
        // unchanged on this path.
        float current[6];
        for (int i = 0; i < 6; ++i)
            current[i] = float(G_HexapodState.currentPose[i]);
        if (pb_fn_CheckPosition(current[0], current[1], current[2], current[3], current[4],
                                current[5], false)
                .status == 0) {
            const ST_KINEMATIC_POSE conv =
                engine->pb_fn_ConvertPoseBetweenCS(current, newUser, newObject);
            applyFrames();
            setCurrentPose(conv);
        } else {
            // Neither pose checks as valid: the frames are still applied, and the current pose
            // becomes what the engine returns for the all-zero machine pose.
            applyFrames();
            setCurrentPose(engine->pb_fn_MachinePoseToCommandPose(0, 0, 0, 0, 0, 0));
        }
    }
    // Runs after the new frames are in place on every path, so the limits follow them.
    engine->pb_fn_UpdateLimitsInUserCS();
    return true;
}

// Sends the three centre-of-gravity fields to the payload as floats and always returns true.
bool CL_MainWindow::pv_fn_ApplyCentreOfGravity()
{
    setPayloadCentreOfGravity(float(guiManager->pb_fn_GetLineEditInfo(ui->lineEdit_cog_tx).value),
                              float(guiManager->pb_fn_GetLineEditInfo(ui->lineEdit_cog_ty).value),
                              float(guiManager->pb_fn_GetLineEditInfo(ui->lineEdit_cog_tz).value));
    return true;
}

// Passes the mass field value straight to the payload and always returns true.
bool CL_MainWindow::pv_fn_ApplyMass()
{
    setPayloadMass(guiManager->pb_fn_GetLineEditInfo(ui->lineEdit_mass).value);
    return true;
}

// Stores the gravity vector from the three fields in the project and shows its direction in the 3D
// scene.
bool CL_MainWindow::pv_fn_ApplyGravity()
{
    const double x = guiManager->pb_fn_GetLineEditInfo(ui->lineEdit_ga_x).value;
    const double y = guiManager->pb_fn_GetLineEditInfo(ui->lineEdit_ga_y).value;
    const double z = guiManager->pb_fn_GetLineEditInfo(ui->lineEdit_ga_z).value;
    // Normalised in double: a direction does not depend on its length.
    const QVector3D n = CL_Math3D::pb_fn_GravityDirection(x, y, z);
    // An all-zero vector has no direction, so z is written as -1 and the project then stores (0,
    // 0, -1).
    if (x == 0 && y == 0 && z == 0)
        guiManager->pb_fn_SetLineEditValue(ui->lineEdit_ga_z, -1, -1);
    // Read back from the fields rather than taken from x, y and z, so the -1 written above is what
    // gets stored.
    G_Project.Mounting_GravityVct = {{guiManager->pb_fn_GetLineEditInfo(ui->lineEdit_ga_x).value,
                                      guiManager->pb_fn_GetLineEditInfo(ui->lineEdit_ga_y).value,
                                      guiManager->pb_fn_GetLineEditInfo(ui->lineEdit_ga_z).value}};
    // The scene may not exist yet. When it does, it receives the direction rather than the raw
    // field values.
    if (pv_sceneModifier != nullptr)
        pv_sceneModifier->pb_fn_SetGravityVector(n.x(), n.y(), n.z());
    return true;
}

// Switches the mounting mode, which sets the gravity vector shown in the fields, the 3D gravity
// and whether the free-vector group is editable. Horizontal gives (-1, 0, 0), and vertical gives
// (0, 0, -1). It then refreshes the travel ranges or rechecks the position, marks the project
// modified and invalidates the sequence.
void CL_MainWindow::pv_fn_SetMountingMode(int mode)
{
    const int old = G_Project.Mounting_Mode;
    // Gravity straight down is the default for vertical mounting and the fallback for the other
    // modes.
    double g[3] = {0, 0, -1};
    bool freeVector = false;
    if (mode == E_MOUNTING_HORIZONTAL) {
        g[0] = -1;
        g[2] = 0;
    } else {
        // Free mounting starts from the vector stored in the project. A vector with a non-zero x
        // or y is kept as it is, and the group is enabled here.
        if (mode == E_MOUNTING_FREE) {
            for (int i = 0; i < 3; ++i)
                g[i] = G_Project.Mounting_GravityVct[i];
            if (g[0] != 0 || g[1] != 0) {
                ui->groupBox_gravityAxis->setEnabled(true);
                freeVector = true;
            }
        }
        // Reached only when x and y are zero, so only an all-zero vector is replaced. For example,
        // a stored (0, 0, 0) becomes (0, 0, -1), while (0, 0, 2) stays.
        if (!freeVector && g[2] == 0) {
            g[0] = g[1] = 0;
            g[2] = -1;
        }
    }
    // freeVector is false for every non-free mode and for a free vector along z. The save of the
    // fields must happen here, before the writes below overwrite them.
    if (!freeVector) {
        ui->groupBox_gravityAxis->setEnabled(mode == E_MOUNTING_FREE);
        // The project keeps the free vector while another mounting is used.
        if (old == E_MOUNTING_FREE && mode != E_MOUNTING_FREE)
            G_Project.Mounting_GravityVct = {
                {guiManager->pb_fn_GetLineEditInfo(ui->lineEdit_ga_x).value,
                 guiManager->pb_fn_GetLineEditInfo(ui->lineEdit_ga_y).value,
                 guiManager->pb_fn_GetLineEditInfo(ui->lineEdit_ga_z).value}};
    }
    // The fields always end up showing the vector of the new mode.
    guiManager->pb_fn_SetLineEditValue(ui->lineEdit_ga_x, g[0], -1);
    guiManager->pb_fn_SetLineEditValue(ui->lineEdit_ga_y, g[1], -1);
    guiManager->pb_fn_SetLineEditValue(ui->lineEdit_ga_z, g[2], -1);
    // Stored only after the fields are written. The previous mode was read into old at the start.
    G_Project.Mounting_Mode = mode;

    // Vertical and horizontal use the scene's fixed settings. Free mode and any other value pass
    // the direction of g.
    if (pv_sceneModifier != nullptr) {
        if (mode == E_MOUNTING_VERTICAL) {
            pv_sceneModifier->pb_fn_SetGravityDown();
        } else if (mode == E_MOUNTING_HORIZONTAL) {
            pv_sceneModifier->pb_fn_SetGravitySide();
        } else {
            const QVector3D n = CL_Math3D::pb_fn_GravityDirection(g[0], g[1], g[2]);
            pv_sceneModifier->pb_fn_SetGravityVector(n.x(), n.y(), n.z());
        }
    }
    // Skipped while a model is loading.
    if (!modelLoading && commandWidget != nullptr) {
        if (pv_fn_IsModelShown()) {
            // The ranges of the old gravity would stay on the sliders: check
            // and search again, as a payload change does. The search writes
            // the sliders; that must not reach the drag handler.
            bool wasBlocked[6];
            // The previous blocked states are saved and restored rather than simply unblocked, so
            // a block set by a caller stays in effect.
            for (int i = 0; i < sliderRows.size() && i < 6; ++i)
                wasBlocked[i] = sliderRows.at(i)->rangeSlider->blockSignals(true);
            pv_fn_UpdateTravelRanges();
            for (int i = 0; i < sliderRows.size() && i < 6; ++i)
                sliderRows.at(i)->rangeSlider->blockSignals(wasBlocked[i]);
        } else {
            // Without a shown model no ranges are searched, and the command widget's pose is only
            // rechecked.
            pb_fn_CheckPosition(
                float(commandWidget->pb_fn_GetValue(0)), float(commandWidget->pb_fn_GetValue(1)),
                float(commandWidget->pb_fn_GetValue(2)), float(commandWidget->pb_fn_GetValue(3)),
                float(commandWidget->pb_fn_GetValue(4)), float(commandWidget->pb_fn_GetValue(5)),
                true);
        }
    }
    // Only a saved project becomes modified. A loading or other state is left as it is.
    if (projectState == PROJECT_SAVED)
        projectState = PROJECT_MODIFIED;
    // The change notice is held back during a model load, unlike the state change above.
    if (!modelLoading)
        pv_fn_NoteProjectChange();
    if (sequenceDock != nullptr)
        sequenceDock->pb_fn_InvalidateSequence();
}

// Handles the mounting radio buttons: the sender's index in mountingButtons is the mode. A toggle
// to unchecked is ignored, so each switch acts once. A sender not in the list gives -1 and is also
// ignored.
void CL_MainWindow::pv_sl_MountingChanged(bool enabled)
{
    if (!enabled)
        return;
    const int index = mountingButtons.indexOf(qobject_cast<QRadioButton *>(sender()));
    if (index >= 0)
        pv_fn_SetMountingMode(index);
}

namespace {

// Equal to within a relative 1e-12; against 0 only 0 itself is equal.
bool sameValue(double a, double b)
{
    // For example, 1 and 1.0000000000001 give 1e-13 * 1e12 = 0.1 <= 1, so they count as equal. 1
    // and 1.001 give 1e9 > 1, so they do not.
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

} // namespace

// Switches between simplified pivot entry and advanced entry with two six-value frames. Values are
// copied across so the frames survive where possible. It then updates the button and the groups,
// and if apply is set it pushes the values through the shared change handler.
void CL_MainWindow::pv_fn_SetAdvancedCSMode(bool advanced, bool apply)
{
    // A copy, so the checks and copies below use the values from before CS_Advanced changes.
    const ST_PROJECT project = G_Project;
    QLineEdit *pivot[3] = {ui->lineEdit_pivot_x, ui->lineEdit_pivot_y, ui->lineEdit_pivot_z};
    const QList<QLineEdit *> userEdits = userFrameWidget->pb_fn_GetLineEdits();
    const QList<QLineEdit *> objectEdits = objectFrameWidget->pb_fn_GetLineEdits();

    // A project being applied keeps its frames as loaded.
    if (project.CS_Advanced != advanced && projectState != PROJECT_LOADING) {
        // Into advanced mode: the pivot becomes the translation of both frames with zero rotation.
        // For example, pivot (10, 0, 5) gives (10, 0, 5, 0, 0, 0) in each frame.
        if (advanced) {
            for (int i = 0; i < 6; ++i) {
                const double v = i < 3 ? project.CS_PivotPoint[i] : 0.0;
                guiManager->pb_fn_SetLineEditValue(userEdits.at(i), v, -1);
                guiManager->pb_fn_SetLineEditValue(objectEdits.at(i), v, -1);
            }
        } else {
            // The frames fit a pivot only if the user rotation is zero and the two frames match in
            // all six values. Otherwise the user must confirm the loss, and a refusal returns
            // before anything changes.
            bool asPivot = true;
            for (int i = 3; i < 6; ++i)
                asPivot = asPivot && sameValue(project.CS_User[i], 0.0);
            for (int i = 0; i < 6; ++i)
                asPivot = asPivot && sameValue(project.CS_User[i], project.CS_Object[i]);
            if (!asPivot &&
                CL_PopUpManager::pb_fn_PopUp(
                    tr("User and Object frames parameters will be lost when you switch to "
                       "simplified mode. Do you confirm the modification?"),
                    E_POPUP_QUESTION) != E_POPUP_ANSWER_YES_OK)
                return;
            // The user translation becomes the pivot.
            for (int i = 0; i < 3; ++i)
                guiManager->pb_fn_SetLineEditValue(pivot[i], project.CS_User[i], -1);
        }
    }
    // Set even when the copying above is skipped, during a load or when the mode is unchanged.
    G_Project.CS_Advanced = advanced;

    static const QString iconPattern =
        QStringLiteral("://resources/windows/sub_win_3d_view/%1.png");
    ui->toolButton_AdvancedCS->setIcon(QIcon(iconPattern.arg(
        advanced ? QStringLiteral("Double_Up_32px") : QStringLiteral("Double_Down_32px"))));
    // The tooltip names the mode that a press will switch to, since the press handler toggles the
    // mode.
    ui->toolButton_AdvancedCS->setToolTip(advanced ? tr("Simplified") : tr("Advanced"));
    ui->groupBox_Pivot->setVisible(!advanced);
    ui->groupBox_ObjectCS->setVisible(advanced);
    ui->groupBox_UserCS->setVisible(advanced);

    // The first field of the now-visible group is passed to the shared change handler as the
    // source of the change.
    if (apply)
        pv_sl_ValuesChanged(advanced ? userEdits.first() : pivot[0], true);
}

// Toggles the project's mode and applies it at once.
void CL_MainWindow::pv_sl_Advanced_Pressed()
{
    pv_fn_SetAdvancedCSMode(!G_Project.CS_Advanced, true);
}

// Zeroes the pivot and both frames whichever mode is shown, then reports a change from the first
// field of the active group.
void CL_MainWindow::pv_sl_Reset_CS()
{
    for (QLineEdit *edit : {ui->lineEdit_pivot_x, ui->lineEdit_pivot_y, ui->lineEdit_pivot_z})
        guiManager->pb_fn_SetLineEditValue(edit, 0, -1);
    const QList<QLineEdit *> userEdits = userFrameWidget->pb_fn_GetLineEdits();
    const QList<QLineEdit *> objectEdits = objectFrameWidget->pb_fn_GetLineEdits();
    for (int i = 0; i < 6; ++i) {
        guiManager->pb_fn_SetLineEditValue(userEdits.at(i), 0, -1);
        guiManager->pb_fn_SetLineEditValue(objectEdits.at(i), 0, -1);
    }
    pv_sl_ValuesChanged(G_Project.CS_Advanced ? userEdits.first() : ui->lineEdit_pivot_x, true);
}

// Writes the direction from the gravity fields back into them. An all-zero input writes zeros,
// since a default QVector3D is (0, 0, 0).
void CL_MainWindow::pv_sl_NormalizeGravity()
{
    const double x = guiManager->pb_fn_GetLineEditInfo(ui->lineEdit_ga_x).value;
    const double y = guiManager->pb_fn_GetLineEditInfo(ui->lineEdit_ga_y).value;
    const double z = guiManager->pb_fn_GetLineEditInfo(ui->lineEdit_ga_z).value;
    const QVector3D n =
        (x == 0 && y == 0 && z == 0) ? QVector3D() : CL_Math3D::pb_fn_GravityDirection(x, y, z);
    guiManager->pb_fn_SetLineEditValue(ui->lineEdit_ga_x, n.x(), -1);
    guiManager->pb_fn_SetLineEditValue(ui->lineEdit_ga_y, n.y(), -1);
    guiManager->pb_fn_SetLineEditValue(ui->lineEdit_ga_z, n.z(), -1);
    // The change is pushed only in free mode. In the other modes the fields are rewritten without
    // being applied.
    if (G_Project.Mounting_Mode == E_MOUNTING_FREE)
        pv_sl_ValuesChanged(ui->lineEdit_ga_x, true);
}

// Clamps the mass field to between 0 and the first value of parameter 124, then reports the
// change. An empty parameter reads as 0, because QList::value returns a default QVariant out of
// range.
void CL_MainWindow::pv_fn_ClampMassToPayloadMax()
{
    const ST_PARAM_TABLE table = CL_KinematicCalcul::pb_fn_GetInstance()->parameterFile.paramTable;
    const double maximum = getParamValues(table, 124).value(0).toDouble();
    guiManager->pb_fn_ClampLineEdit(ui->lineEdit_mass, 0.0, maximum);
    pv_sl_ValuesChanged(ui->lineEdit_mass, true);
}
