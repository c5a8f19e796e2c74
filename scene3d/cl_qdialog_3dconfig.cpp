/*
 * Keeps fourteen display switches of the global application config in step with fourteen check
 * boxes, through k_Options, a table of member pointers that pairs each config field with its check
 * box. Every toggle builds a fresh config from the boxes and hands it to the scene modifier as a
 * preview. Hiding the dialog then either reverts the boxes from G_AppConfig or writes them into
 * it, as revertOnHide says. pb_fn_Open arms the revert, and only "Ok" clears it before hiding.
 */
#include "scene3d/cl_qdialog_3dconfig.h"

#include "app/cl_mainwindow.h"
#include "core/appconfig.h"
#include "gui/cl_guimanager.h"
#include "scene3d/cl_scenemodifier.h"
#include "ui_cl_qdialog_3dconfig.h"

#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

namespace {
// Set only by tests that have no main window.
CL_SceneModifier *g_testSceneModifier = nullptr;

// One display switch of ST_APP_CONFIG and its check box, in record order.
struct ST_OPTION
{
    // Pointer to a bool member of ST_APP_CONFIG, applied with .* to a config object.
    bool ST_APP_CONFIG::*field;
    // Pointer to a check box member of the generated form, applied with ->* to ui.
    QCheckBox *Ui_CL_QDialog_3Dconfig::*box;
};

// The load, preview and commit loops all walk this table, so a new switch needs only a new row
// here.
const ST_OPTION k_Options[] = {
    {&ST_APP_CONFIG::_3D_Floor, &Ui_CL_QDialog_3Dconfig::checkBox_Floor},
    {&ST_APP_CONFIG::_3D_MachineCS, &Ui_CL_QDialog_3Dconfig::checkBox_machCoorSys},
    {&ST_APP_CONFIG::_3D_PlatformCS, &Ui_CL_QDialog_3Dconfig::checkBox_platfCoorSys},
    {&ST_APP_CONFIG::_3D_UserCS, &Ui_CL_QDialog_3Dconfig::checkBox_UserCoorSys},
    {&ST_APP_CONFIG::_3D_ObjectCS, &Ui_CL_QDialog_3Dconfig::checkBox_ObjCoorSys},
    {&ST_APP_CONFIG::_3D_PlayloadCOG, &Ui_CL_QDialog_3Dconfig::checkBox_PayloadCoG},
    {&ST_APP_CONFIG::_3D_FixedPlatform, &Ui_CL_QDialog_3Dconfig::checkBox_FixedPlatform},
    {&ST_APP_CONFIG::_3D_MobilePlatform, &Ui_CL_QDialog_3Dconfig::checkBox_MobilePlatform},
    {&ST_APP_CONFIG::_3D_Actuator, &Ui_CL_QDialog_3Dconfig::checkBox_Actuators},
    {&ST_APP_CONFIG::_3D_GravityVct, &Ui_CL_QDialog_3Dconfig::checkBox_gravityVector},
    {&ST_APP_CONFIG::_3D_Description, &Ui_CL_QDialog_3Dconfig::checkBox_Texts},
    {&ST_APP_CONFIG::_3D_ProjectParameters, &Ui_CL_QDialog_3Dconfig::checkBox_ProjectParameters},
    {&ST_APP_CONFIG::_3D_Position, &Ui_CL_QDialog_3Dconfig::checkBox_Position},
    {&ST_APP_CONFIG::_3D_Advanced, &Ui_CL_QDialog_3Dconfig::checkBox_Advanced},
};
} // namespace

CL_SceneModifier *dialogSceneModifier()
{
    // The main window's modifier wins whenever an instance exists; the test modifier is used only
    // while pb_fn_GetInstance returns null.
    if (CL_MainWindow *window = CL_MainWindow::pb_fn_GetInstance())
        return window->pb_fn_GetSceneModifier();
    return g_testSceneModifier;
}

void setDialogSceneModifierForTest(CL_SceneModifier *modifier)
{
    g_testSceneModifier = modifier;
}

CL_QDialog_3Dconfig::CL_QDialog_3Dconfig(QWidget *parent)
    : QDialog(parent), ui(new Ui_CL_QDialog_3Dconfig)
{
    ui->setupUi(this);

    // Filtering its own events lets eventFilter see this dialog's Hide and LanguageChange events.
    installEventFilter(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);

    // The Advanced box is hidden but stays in the table, so its state is still loaded, previewed
    // and committed.
    ui->checkBox_Advanced->hide();

    // checkBoxes is still empty here and no toggled signal is connected yet, so the only preview
    // is the one pv_fn_LoadOptions runs at its end.
    pv_fn_LoadOptions(false);

    for (const ST_OPTION &option : k_Options) {
        QCheckBox *box = ui->*option.box;
        checkBoxes.append(box);
        connect(box, &QCheckBox::toggled, this, &CL_QDialog_3Dconfig::pb_sl_Update3D);
    }

    connect(ui->pushButton_restore, &QPushButton::clicked, this,
            &CL_QDialog_3Dconfig::pv_sl_RestoreDefault);
    connect(ui->pushButton_ok, &QPushButton::clicked, this,
            &CL_QDialog_3Dconfig::pv_sl_ApplyOptions);
    // Cancel only hides; the revert to G_AppConfig then happens in eventFilter, because
    // revertOnHide is still true.
    connect(ui->pushButton_cancel, &QPushButton::clicked, this, &QDialog::hide);
}

CL_QDialog_3Dconfig::~CL_QDialog_3Dconfig()
{
    delete ui;
}

void CL_QDialog_3Dconfig::pb_fn_Open()
{
    revertOnHide = true;
    ui->pushButton_cancel->setFocus();
}

void CL_QDialog_3Dconfig::pb_sl_Update3D()
{
    // Fields outside k_Options keep the values of a default-constructed ST_APP_CONFIG; only the
    // tabled fields follow the boxes.
    ST_APP_CONFIG config;
    for (const ST_OPTION &option : k_Options)
        config.*option.field = (ui->*option.box)->isChecked();

    CL_SceneModifier *modifier = dialogSceneModifier();
    // No preview is sent while there is no modifier or no model is loaded.
    if (modifier != nullptr && modifier->modelLoaded)
        modifier->pb_fn_ApplyDisplayConfig(config);
}

void CL_QDialog_3Dconfig::pv_sl_ApplyOptions()
{
    // The preview is queued instead of run now; hide() runs first, and because revertOnHide is
    // already false its Hide event copies the boxes into G_AppConfig.
    QTimer::singleShot(0, this, &CL_QDialog_3Dconfig::pb_sl_Update3D);
    revertOnHide = false;
    hide();
}

void CL_QDialog_3Dconfig::pv_sl_RestoreDefault()
{
    pv_fn_LoadOptions(true);
}

void CL_QDialog_3Dconfig::pv_fn_LoadOptions(bool useDefaults)
{
    // Muted while set, so that loading gives one preview and not fourteen.
    for (QCheckBox *box : qAsConst(checkBoxes))
        box->blockSignals(true);

    // Restoring takes a default-constructed config and does not touch G_AppConfig, which changes
    // only when the dialog is hidden after "Ok".
    const ST_APP_CONFIG config = useDefaults ? ST_APP_CONFIG() : G_AppConfig;
    for (const ST_OPTION &option : k_Options)
        (ui->*option.box)->setChecked(config.*option.field);

    for (QCheckBox *box : qAsConst(checkBoxes))
        box->blockSignals(false);

    pb_sl_Update3D();
}

bool CL_QDialog_3Dconfig::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        // A spontaneous hide (the main window minimised) is no closing.
        if (event->type() == QEvent::Hide && !event->spontaneous()) {
            // Closing without "Ok": the boxes are reloaded from G_AppConfig, which also previews
            // the stored config again.
            if (revertOnHide) {
                pv_fn_LoadOptions(false);
            } else {
                // Closing after "Ok": the boxes become the stored config.
                for (const ST_OPTION &option : k_Options)
                    G_AppConfig.*option.field = (ui->*option.box)->isChecked();
            }
        } else if (event->type() == QEvent::LanguageChange) {
            ui->retranslateUi(this);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CL_QDialog_3Dconfig::keyPressEvent(QKeyEvent *event)
{
    // No button is the default, so that Enter in a field only ends the edit.
    if (!CL_GuiManager::pb_fn_PressFocusedButton(this, event))
        QDialog::keyPressEvent(event);
}
