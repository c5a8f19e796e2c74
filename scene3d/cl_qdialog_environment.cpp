/*
 * Edits two user objects of the scene, the environment object and the payload object. Each is held
 * in the dialog as a file path, a colour, flag widgets and a six-field pose widget, and is stored
 * in the project as a 14-text ST_SCENE_OBJECT_PARAMS. pv_fn_SetParameters fills the widgets from
 * such a list and pv_fn_GetParameters builds one back. Each widget change goes through
 * pv_fn_RefreshObject, which pushes the current state to the scene modifier as a preview. "Ok"
 * writes both lists into G_Project, while "Cancel" reloads them from G_Project and applies them to
 * the scene again, undoing the preview.
 */
#include "scene3d/cl_qdialog_environment.h"

#include "core/projectrecord.h"
#include "core/settingsglobals.h"
#include "gui/cl_custompositionwidget.h"
#include "gui/cl_filemanager.h"
#include "gui/cl_guimanager.h"
#include "gui/cl_popupmanager.h"
#include "scene3d/cl_qdialog_3dconfig.h"
#include "scene3d/cl_scenemodifier.h"
#include "ui_cl_qdialog_environment.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <cmath>

namespace {
// The same text is the dialog's object name and the owner given to both pose widgets;
// pv_sl_ValuesChanged compares a field's owner with objectName(), so the two must stay equal.
const QString k_Owner = QStringLiteral("Environment");

// Integer of a stored item; anything else than a number reads as 0.
int itemInt(const ST_SCENE_OBJECT_PARAMS &list, int index)
{
    // toInt gives 0 for any text that is not an integer. at() needs a valid index, which
    // pv_fn_SetParameters ensures by replacing lists of the wrong size first.
    return list.at(index).trimmed().toInt();
}

double itemNumber(const ST_SCENE_OBJECT_PARAMS &list, int index)
{
    bool ok = false;
    // For example " 12.5 " reads as 12.5, while "abc" reads as 0.0.
    const double value = list.at(index).trimmed().toDouble(&ok);
    // "nan" and "inf" parse, but a pose cannot hold them.
    return ok && std::isfinite(value) ? value : 0.0;
}
} // namespace

CL_QDialog_Environment::CL_QDialog_Environment(QWidget *parent)
    : QDialog(parent),
      ui(new Ui_CL_QDialog_Environment),
      enviColor(0, 255, 0, 255),
      payloadColor(0, 255, 0, 255)
{
    ui->setupUi(this);

    // The object name is the owner of the pose fields in the registry.
    setObjectName(k_Owner);
    installEventFilter(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);

    enviPositionWidget = new CL_customPositionWidget(this, true, false, true, true);
    // Both pose widgets share one owner; pv_sl_ValuesChanged later tells them apart by their line
    // edits.
    enviPositionWidget->pb_fn_Init(k_Owner);
    ui->verticalLayout_Envi->addWidget(enviPositionWidget);
    payloadPositionWidget = new CL_customPositionWidget(this, true, false, true, true);
    payloadPositionWidget->pb_fn_Init(k_Owner);
    ui->verticalLayout_Payload->addWidget(payloadPositionWidget);

    // These widgets have their signals blocked while pv_fn_SetParameters fills them, so a load
    // does not send one scene refresh per widget.
    mutedWidgets = {ui->checkBox_EnviTrans,           ui->checkBox_EnviVisible,
                    ui->checkBox_PayloadTrans,        ui->checkBox_PayloadVisible,
                    ui->radioButton_Machine,          ui->radioButton_User,
                    ui->radioButton_PayloadPlateform, ui->radioButton_PayloadObject};
    // The path fields only show file names; they change only through the file buttons.
    ui->lineEdit_EnviPath->setEnabled(false);
    ui->lineEdit_PayloadPath->setEnabled(false);

    // Pose edits arrive through the GUI manager's shared line-edit signal rather than a connection
    // on each field.
    connect(CL_GuiManager::pb_fn_GetInstance(), &CL_GuiManager::pb_sg_LineEdit_Updated, this,
            &CL_QDialog_Environment::pv_sl_ValuesChanged);
    connect(ui->pushButton_Ok, &QPushButton::clicked, this, &CL_QDialog_Environment::pv_sl_Apply);
    connect(ui->pushButton_Cancel, &QPushButton::clicked, this,
            &CL_QDialog_Environment::pv_sl_Close);
    connect(ui->pushButton_Default, &QPushButton::clicked, this,
            &CL_QDialog_Environment::pv_sl_Default);
    connect(ui->pushButton_EnviPath, &QPushButton::clicked, this,
            &CL_QDialog_Environment::pv_sl_ChooseFile);
    connect(ui->pushButton_PayloadPath, &QPushButton::clicked, this,
            &CL_QDialog_Environment::pv_sl_ChooseFile);
    connect(ui->toolButton_EnviColor, &QToolButton::clicked, this,
            &CL_QDialog_Environment::pv_sl_ChooseColor);
    connect(ui->toolButton_PayloadColor, &QToolButton::clicked, this,
            &CL_QDialog_Environment::pv_sl_ChooseColor);
    // pv_sl_RefreshObject picks the object from the sender's object name, so these widgets must
    // keep "payload" in their names only when they belong to the payload.
    for (QAbstractButton *button :
         {static_cast<QAbstractButton *>(ui->checkBox_EnviTrans),
          static_cast<QAbstractButton *>(ui->checkBox_EnviVisible),
          static_cast<QAbstractButton *>(ui->checkBox_PayloadTrans),
          static_cast<QAbstractButton *>(ui->checkBox_PayloadVisible),
          static_cast<QAbstractButton *>(ui->radioButton_Machine),
          static_cast<QAbstractButton *>(ui->radioButton_PayloadPlateform)})
        connect(button, &QAbstractButton::toggled, this,
                &CL_QDialog_Environment::pv_sl_RefreshObject);
}

CL_QDialog_Environment::~CL_QDialog_Environment()
{
    delete ui;
}

// Only fills the widgets; nothing reaches the scene until pb_fn_ApplyObjects.
void CL_QDialog_Environment::pb_fn_LoadParameters()
{
    pv_fn_SetParameters(G_Project.Environment_Params, false);
    pv_fn_SetParameters(G_Project.Payload_Params, true);
}

void CL_QDialog_Environment::pb_fn_ApplyObjects()
{
    // With no scene modifier, the files are not loaded and both refreshes below return at once.
    if (CL_SceneModifier *scene = dialogSceneModifier()) {
        scene->pb_fn_LoadEnvironmentObject(enviFile, false);
        scene->pb_fn_LoadEnvironmentObject(payloadFile, true);
    }
    pv_fn_RefreshObject(false);
    pv_fn_RefreshObject(true);
}

void CL_QDialog_Environment::pv_fn_RefreshObject(bool isPayload)
{
    CL_SceneModifier *scene = dialogSceneModifier();
    if (scene == nullptr)
        return;

    CL_customPositionWidget *pose = isPayload ? payloadPositionWidget : enviPositionWidget;
    // The frame flag is true when the machine frame, for the environment, or the platform frame,
    // for the payload, is selected.
    const bool firstFrame = isPayload ? ui->radioButton_PayloadPlateform->isChecked()
                                      : ui->radioButton_Machine->isChecked();
    const bool visible = isPayload ? ui->checkBox_PayloadVisible->isChecked()
                                   : ui->checkBox_EnviVisible->isChecked();
    const bool transparent =
        isPayload ? ui->checkBox_PayloadTrans->isChecked() : ui->checkBox_EnviTrans->isChecked();
    // Pose values 0 to 5 are passed in the typedef's order Tx, Ty, Tz, Rx, Ry, Rz, narrowed from
    // double to float.
    scene->pb_fn_SetEnvironmentObject(
        float(pose->pb_fn_GetValue(0)), float(pose->pb_fn_GetValue(1)),
        float(pose->pb_fn_GetValue(2)), float(pose->pb_fn_GetValue(3)),
        float(pose->pb_fn_GetValue(4)), float(pose->pb_fn_GetValue(5)), firstFrame, visible,
        transparent, isPayload ? payloadColor : enviColor, isPayload);
}

ST_SCENE_OBJECT_PARAMS CL_QDialog_Environment::pv_fn_GetParameters(bool isPayload)
{
    CL_customPositionWidget *pose = isPayload ? payloadPositionWidget : enviPositionWidget;
    const QColor &color = isPayload ? payloadColor : enviColor;
    const bool transparent =
        isPayload ? ui->checkBox_PayloadTrans->isChecked() : ui->checkBox_EnviTrans->isChecked();
    const bool visible = isPayload ? ui->checkBox_PayloadVisible->isChecked()
                                   : ui->checkBox_EnviVisible->isChecked();
    const bool firstFrame = isPayload ? ui->radioButton_PayloadPlateform->isChecked()
                                      : ui->radioButton_Machine->isChecked();

    ST_SCENE_OBJECT_PARAMS list;
    // The items follow the typedef's order; the flags are written as "1" or "0" and the colour as
    // four integers.
    list << (isPayload ? payloadFile : enviFile) << QString::number(transparent ? 1 : 0)
         << QString::number(visible ? 1 : 0) << QString::number(color.red())
         << QString::number(color.green()) << QString::number(color.blue())
         << QString::number(color.alpha()) << QString::number(firstFrame ? 1 : 0);
    // The pose is written with nine fixed decimals, so 12.5 becomes "12.500000000".
    for (int i = 0; i < 6; ++i)
        list << QString::number(pose->pb_fn_GetValue(i), 'f', 9);
    return list;
}

void CL_QDialog_Environment::pv_fn_SetParameters(ST_SCENE_OBJECT_PARAMS list, bool isPayload)
{
    const ST_PROJECT defaults;
    // Only the size is checked: a list of the wrong size is replaced whole by that object's
    // defaults, while a list of the right size with bad texts keeps going and its bad items read
    // as 0.
    if (list.size() != defaults.Environment_Params.size()) {
        qWarning("Invalid 3D objects parameters: using default");
        list = isPayload ? defaults.Payload_Params : defaults.Environment_Params;
    }

    for (QWidget *widget : qAsConst(mutedWidgets))
        widget->blockSignals(true);

    // The full path is kept in the member, and only the file name is shown.
    const QString &file = list.at(0);
    (isPayload ? payloadFile : enviFile) = file;
    (isPayload ? ui->lineEdit_PayloadPath : ui->lineEdit_EnviPath)
        ->setText(CL_FileManager::pb_fn_GetFileName(file));

    (isPayload ? ui->checkBox_PayloadTrans : ui->checkBox_EnviTrans)
        ->setChecked(itemInt(list, 1) == 1);
    (isPayload ? ui->checkBox_PayloadVisible : ui->checkBox_EnviVisible)
        ->setChecked(itemInt(list, 2) == 1);

    // Out-of-range components give an invalid colour, which the scene takes as is.
    (isPayload ? payloadColor : enviColor) =
        QColor(itemInt(list, 3), itemInt(list, 4), itemInt(list, 5), itemInt(list, 6));

    // A frame flag of 1 selects Machine or PayloadPlateform; any other value selects User or
    // PayloadObject.
    if (itemInt(list, 7) == 1)
        (isPayload ? ui->radioButton_PayloadPlateform : ui->radioButton_Machine)->setChecked(true);
    else
        (isPayload ? ui->radioButton_PayloadObject : ui->radioButton_User)->setChecked(true);

    const QList<QLineEdit *> fields =
        (isPayload ? payloadPositionWidget : enviPositionWidget)->pb_fn_GetLineEdits();
    // Items 8 to 13 go to the first six fields; a widget with fewer fields takes fewer values.
    for (int i = 0; i < 6 && i < fields.size(); ++i)
        CL_GuiManager::pb_fn_GetInstance()->pb_fn_SetLineEditValue(fields.at(i),
                                                                   itemNumber(list, 8 + i), -1);

    for (QWidget *widget : qAsConst(mutedWidgets))
        widget->blockSignals(false);
}

void CL_QDialog_Environment::pv_sl_ChooseFile()
{
    // Both file buttons share this slot, and the sender tells which object is meant.
    const bool isPayload = sender() == ui->pushButton_PayloadPath;
    const QString defaultFolder = G_DataFolder + QStringLiteral("/objects");
    const QString &objectFile = isPayload ? payloadFile : enviFile;

    QString path;
    // The browser starts at the last file chosen for either object, then at this object's own
    // file, then at the default folder, skipping any that no longer exist.
    if (!lastChosenFile.isEmpty() && QFileInfo::exists(lastChosenFile))
        path = lastChosenFile;
    else if (!objectFile.isEmpty() && QFileInfo::exists(objectFile))
        path = objectFile;
    else
        path = defaultFolder;

    // A false return leaves the file, the scene and lastChosenFile unchanged.
    if (!CL_FileManager::pb_fn_GetOpenFileName(this, tr("Object file"), {QStringLiteral(".obj")},
                                               &path, defaultFolder))
        return;

    // The test is a substring match, so it accepts any path that contains ".obj" anywhere.
    if (path.isEmpty() || !path.contains(QStringLiteral(".obj"))) {
        CL_PopUpManager::pb_fn_PopUp(tr("File path does not refer to an object file!"),
                                     E_POPUP_WARNING);
        return;
    }

    CL_SceneModifier *scene = dialogSceneModifier();
    // An empty result, or no scene modifier, is taken as failure: the object keeps its previous
    // file, and lastChosenFile becomes empty so the next browse starts from the object's own file.
    lastChosenFile =
        scene != nullptr ? scene->pb_fn_LoadEnvironmentObject(path, isPayload) : QString();
    if (!lastChosenFile.isEmpty()) {
        (isPayload ? payloadFile : enviFile) = lastChosenFile;
        (isPayload ? ui->lineEdit_PayloadPath : ui->lineEdit_EnviPath)
            ->setText(CL_FileManager::pb_fn_GetFileName(lastChosenFile));
    }
    // With Ok focused, Enter presses it through keyPressEvent.
    ui->pushButton_Ok->setFocus();
}

void CL_QDialog_Environment::pv_sl_ChooseColor()
{
    const bool isPayload = sender() == ui->toolButton_PayloadColor;
    QColor &color = isPayload ? payloadColor : enviColor;
    const QColor chosen =
        QColorDialog::getColor(color, this, QString(), QColorDialog::ColorDialogOptions());
    // A cancelled colour dialog returns an invalid colour, and the current colour is then kept.
    if (!chosen.isValid())
        return;
    color = chosen;
    pv_fn_RefreshObject(isPayload);
}

void CL_QDialog_Environment::pv_sl_RefreshObject()
{
    const QObject *source = sender();
    // Any sender whose object name contains "payload" in any case refreshes the payload; every
    // other sender, and a null sender, refreshes the environment object.
    const bool isPayload = source != nullptr && source->objectName().contains(
                                                    QStringLiteral("payload"), Qt::CaseInsensitive);
    pv_fn_RefreshObject(isPayload);
}

void CL_QDialog_Environment::pv_sl_ValuesChanged(QLineEdit *lineEdit, bool changed)
{
    if (!changed)
        return;
    const ST_LINEEDIT_INFO info =
        CL_GuiManager::pb_fn_GetInstance()->pb_fn_GetLineEditInfo(lineEdit);
    // Line edits of other owners raise the same signal and are ignored here.
    if (info.lineEdit == nullptr || info.owner != objectName())
        return;
    // A field that is not one of the payload's line edits is taken as an environment field.
    pv_fn_RefreshObject(payloadPositionWidget->pb_fn_GetLineEdits().contains(lineEdit));
}

void CL_QDialog_Environment::pv_sl_Apply()
{
    // The scene already shows these values from the previews, so only the project record changes
    // here.
    G_Project.Environment_Params = pv_fn_GetParameters(false);
    G_Project.Payload_Params = pv_fn_GetParameters(true);
    hide();
}

void CL_QDialog_Environment::pv_sl_Close()
{
    // Cancel undoes the previews by reloading both objects from G_Project and loading their files
    // into the scene again.
    pb_fn_LoadParameters();
    pb_fn_ApplyObjects();
    hide();
}

void CL_QDialog_Environment::pv_sl_Default()
{
    // The defaults are shown and applied to the scene, but reach G_Project only through a later
    // "Ok".
    const ST_PROJECT defaults;
    pv_fn_SetParameters(defaults.Environment_Params, false);
    pv_fn_SetParameters(defaults.Payload_Params, true);
    pb_fn_ApplyObjects();
}

bool CL_QDialog_Environment::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    return QDialog::eventFilter(watched, event);
}

void CL_QDialog_Environment::keyPressEvent(QKeyEvent *event)
{
    // No button is the default, so that Enter in a field only ends the edit.
    if (!CL_GuiManager::pb_fn_PressFocusedButton(this, event))
        QDialog::keyPressEvent(event);
}
