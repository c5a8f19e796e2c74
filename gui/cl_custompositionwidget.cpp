/*
 * Implements a six-field pose editor, three translations and three rotations, whose fields are
 * registered with the GUI manager once pb_fn_Init names the owner, showing mm and deg until then.
 * Each field's context menu copies, pastes, resets, adds the pose to a sequence or opens the
 * rotation-matrix dialog borrowed from the main window; plus and minus buttons emit a relative
 * move for one axis. A copy is kept in a process-wide last-copied text, so a paste of that exact
 * text is turned from mm and degrees into the display units, while any other text is read as
 * typed.
 */
#include "gui/cl_custompositionwidget.h"

#include "app/cl_mainwindow.h"
#include "core/appconfig.h"
#include "gui/cl_generic.h"
#include "gui/cl_guimanager.h"
#include "gui/cl_qdialog_rotationmatrix.h"
#include "ui_cl_custompositionwidget.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace {

// The last text a pose editor or the sequence generator copied. It is written in mm and degrees
// whatever the display units; a paste of that same text reads it so, any other text is read as
// typed, in the display units.
QString &lastCopiedText()
{
    // Function-local static: one string for every editor in the process, empty until the first
    // copy.
    static QString text;
    return text;
}

} // namespace

CL_customPositionWidget::CL_customPositionWidget(QWidget *parent, bool editable,
                                                 bool showAddToSequence, bool showRotationMatrix,
                                                 bool showReset)
    : QWidget(parent),
      ui(new Ui::CL_customPositionWidget),
      editable(editable),
      showAddToSequence(showAddToSequence),
      showReset(showReset),
      showRotationMatrix(showRotationMatrix)
{
    ui->setupUi(this);

    // Fixed order Tx, Ty, Tz, Rx, Ry, Rz; indices 0 to 2 are translations, which pb_fn_Init and
    // pb_fn_PastedValueText rely on. The button lists use the same order.
    lineEdits = {ui->lineEdit_tx, ui->lineEdit_ty, ui->lineEdit_tz,
                 ui->lineEdit_rx, ui->lineEdit_ry, ui->lineEdit_rz};
    plusButtons = {ui->toolButton_plus_tx, ui->toolButton_plus_ty, ui->toolButton_plus_tz,
                   ui->toolButton_plus_rx, ui->toolButton_plus_ry, ui->toolButton_plus_rz};
    minusButtons = {ui->toolButton_min_tx, ui->toolButton_min_ty, ui->toolButton_min_tz,
                    ui->toolButton_min_rx, ui->toolButton_min_ry, ui->toolButton_min_rz};

    for (QLineEdit *field : qAsConst(lineEdits)) {
        field->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(field, &QLineEdit::customContextMenuRequested, this,
                &CL_customPositionWidget::pv_sl_ShowContextMenu);
    }
    for (int i = 0; i < plusButtons.size(); ++i) {
        // Buttons start hidden; every click goes to one slot, which finds the axis from the
        // sender.
        plusButtons[i]->hide();
        minusButtons[i]->hide();
        connect(plusButtons[i], &QToolButton::clicked, this,
                &CL_customPositionWidget::pv_sl_RelativeButtonClicked);
        connect(minusButtons[i], &QToolButton::clicked, this,
                &CL_customPositionWidget::pv_sl_RelativeButtonClicked);
    }

    // Placeholders until pb_fn_Init puts in the configured units.
    for (QLabel *label : {ui->label_unit_Tx, ui->label_unit_Ty, ui->label_unit_Tz})
        label->setText(QStringLiteral("mm"));
    for (QLabel *label : {ui->label_unit_Rx, ui->label_unit_Ry, ui->label_unit_Rz})
        label->setText(QStringLiteral("deg"));
}

CL_customPositionWidget::~CL_customPositionWidget()
{
    // The rotation dialog is the main window's and only lent to us: Qt would
    // delete it with its last parent, so hand it back before going. Looked up
    // among the children so that a dialog already gone is never touched.
    const auto dialogs =
        findChildren<CL_QDialog_RotationMatrix *>(QString(), Qt::FindDirectChildrenOnly);
    for (CL_QDialog_RotationMatrix *dialog : dialogs)
        dialog->setParent(nullptr, dialog->windowFlags());
    delete ui;
}

void CL_customPositionWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
}

void CL_customPositionWidget::pb_fn_Init(QString owner)
{
    setObjectName(owner);
    // The registered fields show the configured display units; so do the labels.
    for (QLabel *label : {ui->label_unit_Tx, ui->label_unit_Ty, ui->label_unit_Tz})
        label->setText(G_AppConfig.Unit_trans);
    for (QLabel *label : {ui->label_unit_Rx, ui->label_unit_Ry, ui->label_unit_Rz})
        label->setText(G_AppConfig.Unit_rot);
    CL_GuiManager *guiManager = CL_GuiManager::pb_fn_GetInstance();
    for (int i = 0; i < lineEdits.size(); ++i) {
        // Each field starts at "0" before it is registered; the third argument is true for the
        // three translation fields only.
        lineEdits[i]->setText(QStringLiteral("0"));
        guiManager->pb_fn_AddLineEdit(lineEdits[i], owner, i < 3, true, false, -1, editable);
    }
}

double CL_customPositionWidget::pb_fn_GetValue(int index)
{
    // An index outside 0 to 5 gives 0 with a warning.
    if (index < 0 || index >= lineEdits.size()) {
        qWarning("Wrong field asked from customWidget ! Returned 0");
        return 0;
    }
    // The value comes from the manager's registry, not from parsing the field's text.
    return CL_GuiManager::pb_fn_GetInstance()->pb_fn_GetLineEditInfo(lineEdits[index]).value;
}

QList<QLineEdit *> CL_customPositionWidget::pb_fn_GetLineEdits()
{
    return lineEdits;
}

void CL_customPositionWidget::pb_fn_SetEditable(bool editable)
{
    this->editable = editable;
    for (QLineEdit *field : qAsConst(lineEdits))
        CL_GuiManager::pb_fn_SetLineEditStyle(field, false, editable, false);
}

void CL_customPositionWidget::pb_fn_SetOptions(bool editable, bool showAddToSequence)
{
    this->editable = editable;
    // Only stores the flags; the context menu reads them when it is next opened.
    this->showAddToSequence = showAddToSequence;
}

void CL_customPositionWidget::pb_fn_CopyValuesText(const QString &text)
{
    lastCopiedText() = text;
    CL_GuiManager::pb_fn_CopyToClipboard(text);
}

bool CL_customPositionWidget::pb_fn_IsOwnCopy(const QString &text)
{
    // An empty text never counts as our own copy, though the stored text is empty before any copy.
    return !text.isEmpty() && text == lastCopiedText();
}

// Own copy, axis 1, entry "10": converted with E_UNIT_MM_TO_DISPLAY and printed with 17
// significant digits so nothing is lost. The entry "abc", or any text not from our copy, comes
// back unchanged.
QString CL_customPositionWidget::pb_fn_PastedValueText(const QString &entry, int axis, bool ownCopy)
{
    bool number = false;
    const double value = entry.toDouble(&number);
    // Anything but a number is left for the field to refuse, as typed text.
    if (!ownCopy || !number)
        return entry;
    return QString::number(CL_GuiManager::pb_fn_ConvertUnit(
                               value, axis < 3 ? E_UNIT_MM_TO_DISPLAY : E_UNIT_DEG_TO_DISPLAY),
                           'g', 17);
}

void CL_customPositionWidget::pv_sl_RelativeButtonClicked()
{
    CL_GuiManager *guiManager = CL_GuiManager::pb_fn_GetInstance();
    // Text typed but not yet committed is taken in first, so the value emitted is the one the
    // field shows.
    for (QLineEdit *field : qAsConst(lineEdits))
        guiManager->pb_fn_UpdateLineEditFromText(field, -1);

    QObject *button = sender();
    // i is the axis index; false means minus and true plus. A sender matching no button emits
    // nothing.
    for (int i = 0; i < lineEdits.size(); ++i) {
        if (button == minusButtons[i]) {
            emit pb_sg_RelativeMove(i, pb_fn_GetValue(i), false);
            return;
        }
        if (button == plusButtons[i]) {
            emit pb_sg_RelativeMove(i, pb_fn_GetValue(i), true);
            return;
        }
    }
}

void CL_customPositionWidget::pv_sl_ShowContextMenu(QPoint pos)
{
    auto *field = qobject_cast<QWidget *>(sender());
    if (field == nullptr)
        field = this;

    // The QPointer turns null if the menu goes with this widget during exec, so deleteLater is
    // never called on a freed menu.
    QPointer<QMenu> menu = new QMenu(this);
    QAction *copy = menu->addAction(CL_Generic::pb_fn_GetText(E_TEXT_COPY_VALUES), this,
                                    &CL_customPositionWidget::pv_sl_CopyValues);
    QAction *paste = menu->addAction(CL_Generic::pb_fn_GetText(E_TEXT_PASTE_VALUES), this,
                                     &CL_customPositionWidget::pv_sl_PasteValues);
    QAction *reset = menu->addAction(CL_Generic::pb_fn_GetText(E_TEXT_RESET_VALUES), this,
                                     &CL_customPositionWidget::pv_sl_ResetValues);
    menu->addSeparator();
    QAction *add = menu->addAction(CL_Generic::pb_fn_GetText(E_TEXT_ADD_TO_SEQUENCE), this,
                                   &CL_customPositionWidget::pv_sl_AddToSequence);
    menu->addSeparator();
    QAction *rotation = menu->addAction(CL_Generic::pb_fn_GetText(E_TEXT_SHOW_ROTATION_MATRIX),
                                        this, &CL_customPositionWidget::pv_sl_OpenRotationMatrix);
    copy->setObjectName(QStringLiteral("actionCopy"));
    paste->setObjectName(QStringLiteral("actionPaste"));
    reset->setObjectName(QStringLiteral("actionReset"));
    add->setObjectName(QStringLiteral("actionAddToSequence"));
    rotation->setObjectName(QStringLiteral("actionRotationMatrix"));

    // Paste and reset need an editable widget; reset, add and rotation show only as the flags
    // allow.
    paste->setEnabled(editable);
    reset->setEnabled(editable);
    reset->setVisible(showReset);
    add->setVisible(showAddToSequence);
    rotation->setVisible(showRotationMatrix);

    menu->exec(field->mapToGlobal(pos));
    if (menu)
        menu->deleteLater();
}

void CL_customPositionWidget::pv_sl_CopyValues()
{
    CL_GuiManager *guiManager = CL_GuiManager::pb_fn_GetInstance();
    QStringList values;
    for (QLineEdit *field : qAsConst(lineEdits))
        values << guiManager->pb_fn_GetLineEditValueText(field);
    // Six values, one per line, recorded as the last own copy as they go to the clipboard.
    pb_fn_CopyValuesText(values.join(QLatin1Char('\n')));
}

void CL_customPositionWidget::pv_sl_PasteValues()
{
    const QString text = CL_GuiManager::pb_fn_GetClipboardText();
    if (text.isEmpty())
        return;

    const QStringList lines = CL_GuiManager::pb_fn_SplitLines(text);
    QStringList entries;
    // Three forms: no lines, and the whole text is split as one line; six lines or more, and the
    // first six are taken whole, decimal commas becoming points; fewer, and only the first line is
    // split into items.
    if (lines.isEmpty()) {
        entries = CL_GuiManager::pb_fn_SplitLine(text, true);
    } else if (lines.size() >= 6) {
        for (int i = 0; i < 6; ++i)
            entries << QString(lines[i]).replace(QLatin1Char(','), QLatin1Char('.'));
    } else {
        entries = CL_GuiManager::pb_fn_SplitLine(lines.first(), true);
    }

    // Fewer than six entries leaves every field as it was; entries past the sixth are ignored.
    if (entries.size() < 6) {
        qWarning("Error : not enought lines to fill the values!");
        return;
    }

    // Read exactly like typed text, in the display units. An editor's own
    // copy holds mm and degrees: turned into the display units first, with
    // every digit, so that copy then paste gives the same pose in any unit.
    const bool ownCopy = pb_fn_IsOwnCopy(text);
    CL_GuiManager *guiManager = CL_GuiManager::pb_fn_GetInstance();
    for (int i = 0; i < lineEdits.size(); ++i) {
        lineEdits[i]->setText(pb_fn_PastedValueText(entries[i], i, ownCopy));
        // Each field is committed just after its text is set.
        guiManager->pb_fn_UpdateLineEditFromText(lineEdits[i], -1);
    }
}

void CL_customPositionWidget::pv_sl_ResetValues()
{
    CL_GuiManager *guiManager = CL_GuiManager::pb_fn_GetInstance();
    bool anyChanged = false;
    // Taken before any field is zeroed; once one non-zero value is found, no more are asked for.
    for (QLineEdit *field : qAsConst(lineEdits))
        anyChanged = anyChanged || guiManager->pb_fn_GetLineEditInfo(field).value != 0;
    // Tx's shown text is read now, before the reset.
    const QString shownTx = guiManager->pb_fn_GetLineEditInfo(lineEdits[0]).text;
    // Tx, index 0, is left out here: it is set by its text below.
    for (int i = 1; i < lineEdits.size(); ++i)
        guiManager->pb_fn_SetLineEditValue(lineEdits[i], 0, -1);
    // One announcement for the whole reset. The registry counts a text that
    // differs from the one it showed as a change: with zero decimals and Tx
    // already shown as "0", "0.0" tells the owner that the others changed.
    const bool sameText = shownTx == QLatin1String("0");
    lineEdits[0]->setText(anyChanged && sameText ? QStringLiteral("0.0") : QStringLiteral("0"));
    // editingFinished makes the registry take Tx's text as if it were typed.
    emit lineEdits[0]->editingFinished();
}

void CL_customPositionWidget::pv_sl_AddToSequence()
{
    CL_GuiManager *guiManager = CL_GuiManager::pb_fn_GetInstance();
    QStringList values;
    for (QLineEdit *field : qAsConst(lineEdits))
        values << guiManager->pb_fn_GetLineEditInfo(field).text;
    guiManager->pb_fn_AddToSequence(values);
}

void CL_customPositionWidget::pv_sl_OpenRotationMatrix()
{
    CL_MainWindow *mainWindow = CL_MainWindow::pb_fn_GetInstance();
    // The dialog is looked up once and kept; with no main window it stays null.
    if (rotationDialog == nullptr && mainWindow != nullptr)
        rotationDialog = mainWindow->rotationMatrixDialog;
    if (rotationDialog == nullptr) {
        qWarning("Rotation matrix dialog is not available");
        return;
    }

    // Centered on the main window, then opened on this editor's fields. Reparenting makes it a
    // dialog window over this widget, exec blocks until it closes, and the destructor hands it
    // back.
    CL_GuiManager::pb_fn_CenterOnWidget(rotationDialog, mainWindow);
    rotationDialog->pb_fn_Open(lineEdits, editable);
    rotationDialog->setParent(this, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    rotationDialog->exec();
}
