/*
 * Dialog that edits the rotation of a pose either as three angles or as the nine cells of a 3x3
 * matrix, keeps the two in step, and writes the angles back to its caller. pb_fn_Open copies the
 * caller's fourth to sixth fields into the angle fields and fills the matrix from them. The left
 * arrow converts angles to matrix, and the right arrow converts matrix to angles. Every field is
 * registered with the shared CL_GuiManager under the dialog's object name, and that manager's
 * update signal records which side was edited last. Apply converts from that side, rejects a
 * matrix that is not a proper rotation, copies the angles to the caller and announces the change
 * once.
 */
#include "gui/cl_qdialog_rotationmatrix.h"

#include "core/appconfig.h"
#include "core/cl_math3d.h"
#include "gui/cl_custommatrix.h"
#include "gui/cl_generic.h"
#include "gui/cl_guimanager.h"
#include "gui/cl_popupmanager.h"
#include "ui_cl_qdialog_rotationmatrix.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {
// The angle fields are converted as degrees because CL_Math3D takes and returns radians; the two
// factors are inverses of each other.
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// MᵀM is compared with the identity to what six decimals can hold: a matrix
// copied out of a CAD program with six decimals (element errors up to 5e-7,
// so a few 1e-6 on MᵀM) passes; a scaled column or two equal columns do not.
constexpr double kOrthonormalTolerance = 1e-5;

// Owner tag for every field this dialog registers, and also the dialog's object name.
// pv_sl_ValuesChanged compares the two, so they must stay the same string.
const char *const kOwner = "MatrixEditor";
} // namespace

CL_QDialog_RotationMatrix::CL_QDialog_RotationMatrix(QWidget *parent)
    : QDialog(parent), ui(new Ui::CL_QDialog_RotationMatrix)
{
    ui->setupUi(this);
    // Filtering its own events lets eventFilter see LanguageChange and retranslate the titles.
    installEventFilter(this);
    setObjectName(QString::fromLatin1(kOwner));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    guiManager = CL_GuiManager::pb_fn_GetInstance();

    // Built while editable still holds its initial true. pb_fn_Open sets the real mode at each
    // opening.
    matrix = new CL_CustomMatrix(this, QString::fromLatin1(kOwner), editable);
    ui->gridLayout_Matrix->addWidget(matrix);

    angleFields = {ui->lineEdit_Rx, ui->lineEdit_Ry, ui->lineEdit_Rz};
    for (QLineEdit *field : qAsConst(angleFields))
        guiManager->pb_fn_AddLineEdit(field, QString::fromLatin1(kOwner), false, true, false, -1,
                                      true);

    // The manager reports updates of every registered field in the program, so the slot has to
    // filter out fields that belong to other windows.
    connect(guiManager, &CL_GuiManager::pb_sg_LineEdit_Updated, this,
            &CL_QDialog_RotationMatrix::pv_sl_ValuesChanged);
    connect(ui->toolButton_moveLeft, &QToolButton::clicked, this,
            &CL_QDialog_RotationMatrix::pv_sl_MoveLeft);
    connect(ui->toolButton_moveRight, &QToolButton::clicked, this,
            &CL_QDialog_RotationMatrix::pv_sl_MoveRight);
    connect(ui->pushButton_Ok, &QPushButton::clicked, this,
            &CL_QDialog_RotationMatrix::pv_sl_Apply);
    connect(ui->pushButton_Cancel, &QPushButton::clicked, this, &QDialog::close);

    ui->pushButton_Ok->setText(CL_Generic::pb_fn_GetText(E_TEXT_APPLY));
    ui->pushButton_Cancel->setText(CL_Generic::pb_fn_GetText(E_TEXT_CANCEL));
    for (QLabel *label : {ui->label_unitX, ui->label_unitY, ui->label_unitZ})
        label->setText(QStringLiteral("deg"));
}

CL_QDialog_RotationMatrix::~CL_QDialog_RotationMatrix()
{
    delete ui;
}

void CL_QDialog_RotationMatrix::pb_fn_Open(QList<QLineEdit *> callerFields, bool editable)
{
    this->callerFields = callerFields;
    this->editable = editable;
    ui->pushButton_Ok->setEnabled(editable);
    ui->toolButton_moveLeft->setEnabled(editable);
    ui->toolButton_moveRight->setEnabled(editable);
    matrix->pb_fn_SetEditable(editable);
    for (QLineEdit *field : qAsConst(angleFields))
        CL_GuiManager::pb_fn_SetLineEditStyle(field, false, editable, false);
    // The angle fields show the configured display unit; so do the labels.
    for (QLabel *label : {ui->label_unitX, ui->label_unitY, ui->label_unitZ})
        label->setText(G_AppConfig.Unit_rot);

    // With fewer than six caller fields the angles start at zero. Otherwise the caller's Rx, Ry,
    // Rz seed them, and the pv_sl_MoveLeft call below rewrites all nine cells, so no cells are
    // left over from an earlier opening.
    for (int i = 0; i < angleFields.size(); ++i) {
        const double angle = callerFields.size() >= 6
                                 ? guiManager->pb_fn_GetLineEditInfo(callerFields[3 + i]).value
                                 : 0.0;
        guiManager->pb_fn_SetLineEditValue(angleFields[i], angle, -1);
    }
    pv_sl_MoveLeft();
}

void CL_QDialog_RotationMatrix::pv_sl_ValuesChanged(QLineEdit *vectorMvt)
{
    if (vectorMvt == nullptr)
        return;
    const QList<QLineEdit *> cells = matrix->pb_fn_GetCells();
    if (!cells.contains(vectorMvt) && !angleFields.contains(vectorMvt))
        return; // another window's field
    if (guiManager->pb_fn_GetLineEditInfo(vectorMvt).owner != objectName())
        return;
    // Decides which side pv_sl_Apply converts from: the matrix if a cell was updated last, the
    // angles if an angle field was.
    if (cells.contains(vectorMvt))
        matrixEditedLast = true;
    else
        matrixEditedLast = false;
}

void CL_QDialog_RotationMatrix::pv_sl_MoveLeft()
{
    // Ends any edit still in progress so the stored values, not half-typed text, are read below.
    for (QLineEdit *field : qAsConst(angleFields))
        emit field->editingFinished();

    // The translation only completes the pose passed to CL_Math3D. Only the rotation part of the
    // result reaches the cells.
    double pose[6] = {0, 0, 0, 0, 0, 0};
    if (callerFields.size() >= 6)
        for (int i = 0; i < 3; ++i)
            pose[i] = guiManager->pb_fn_GetLineEditInfo(callerFields[i]).value;
    for (int i = 0; i < 3; ++i)
        pose[3 + i] = guiManager->pb_fn_GetLineEditInfo(angleFields[i]).value * kDegToRad;

    double transform[16];
    CL_Math3D::pb_fn_PoseToMatrixDouble(transform, pose);
    const QList<QLineEdit *> cells = matrix->pb_fn_GetCells();
    // Picks the first three elements of each of the first three groups of four in the 16-element
    // array, which is the 3x3 rotation block. Elements 3, 7, 11 and 12 to 15 are skipped.
    static const int kIndex[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; ++i)
        guiManager->pb_fn_SetLineEditValue(cells[i], transform[kIndex[i]], -1);
}

void CL_QDialog_RotationMatrix::pv_sl_MoveRight()
{
    pv_fn_MatrixToAngles();
}

bool CL_QDialog_RotationMatrix::pv_fn_MatrixToAngles()
{
    const QList<QLineEdit *> cells = matrix->pb_fn_GetCells();
    for (QLineEdit *cell : cells)
        emit cell->editingFinished();

    // Returns before any angle field is touched, so a rejected matrix leaves the angles as they
    // were.
    if (!pv_fn_IsOrthonormal())
        return false;

    // Translation and the remaining elements stay zero. Only the nine rotation entries feed the
    // conversion.
    double transform[16] = {0};
    static const int kIndex[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; ++i)
        transform[kIndex[i]] = guiManager->pb_fn_GetLineEditInfo(cells[i]).value;
    double pose[6];
    CL_Math3D::pb_fn_MatrixToPoseDouble(pose, transform);
    for (int i = 0; i < 3; ++i)
        guiManager->pb_fn_SetLineEditValue(angleFields[i], pose[3 + i] * kRadToDeg, -1);
    return true;
}

bool CL_QDialog_RotationMatrix::pv_fn_IsOrthonormal()
{
    const QList<QLineEdit *> cells = matrix->pb_fn_GetCells();
    double m[9];
    for (int i = 0; i < 9; ++i)
        m[i] = guiManager->pb_fn_GetLineEditInfo(cells[i]).value;
    double product[9];
    CL_Math3D::pb_fn_MultiplyMatrices(product, m, m, 3, 3, 3);

    // MᵀM = I also holds for a mirror: a rotation keeps its handedness.
    const double determinant = m[0] * (m[4] * m[8] - m[5] * m[7]) -
                               m[1] * (m[3] * m[8] - m[5] * m[6]) +
                               m[2] * (m[3] * m[7] - m[4] * m[6]);
    // Example: diag(1.001, 1, 1) gives a first product entry of 1.002001, which is 2e-3 away from
    // 1 and fails. diag(1, 1, -1) matches the identity but has determinant -1 and fails on the
    // first pass.
    for (int i = 0; i < 9; ++i) {
        const double target = (i == 0 || i == 4 || i == 8) ? 1.0 : 0.0;
        // Written as !(x <= tol) so that a NaN entry also fails. The determinant test sits inside
        // the loop, so a non-positive determinant is caught at i == 0.
        if (!(std::fabs(product[i] - target) <= kOrthonormalTolerance) || !(determinant > 0)) {
            CL_PopUpManager::pb_fn_PopUp(
                tr("The rotation matrix is not orthogonal.\nPlease verify that the three column "
                   "vectors have unit norm and define an orthonormal frame."),
                E_POPUP_WARNING);
            return false;
        }
    }
    return true;
}

void CL_QDialog_RotationMatrix::pv_sl_Apply()
{
    if (editable) {
        // If the matrix was edited last and is rejected, the dialog stays open with the caller
        // untouched. Otherwise the angles are current, and pv_sl_MoveLeft only ends pending edits
        // and refreshes the cells.
        if (matrixEditedLast) {
            if (!pv_fn_MatrixToAngles())
                return; // stays open, nothing written
        } else {
            pv_sl_MoveLeft();
        }
        if (callerFields.size() >= 6) {
            for (int i = 0; i < 3; ++i)
                guiManager->pb_fn_SetLineEditValue(
                    callerFields[3 + i], guiManager->pb_fn_GetLineEditInfo(angleFields[i]).value,
                    -1);
            // One announcement, as a reset does, so the owner checks and
            // shows the new pose instead of waiting for its next read.
            emit guiManager->pb_sg_LineEdit_Updated(callerFields[3], true);
        }
    }
    // In read-only mode nothing is written back, and the dialog simply closes as accepted.
    accept();
}

bool CL_QDialog_RotationMatrix::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::LanguageChange) {
        setWindowTitle(tr("Rotation matrix edition "));
        ui->groupBox->setTitle(QString());
        ui->pushButton_Ok->setText(CL_Generic::pb_fn_GetText(E_TEXT_APPLY));
        ui->pushButton_Cancel->setText(CL_Generic::pb_fn_GetText(E_TEXT_CANCEL));
    }
    return QDialog::eventFilter(watched, event);
}

void CL_QDialog_RotationMatrix::keyPressEvent(QKeyEvent *event)
{
    // No button is the default, so that Enter in a field only ends the edit.
    if (!CL_GuiManager::pb_fn_PressFocusedButton(this, event))
        QDialog::keyPressEvent(event);
}
