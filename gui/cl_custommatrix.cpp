/*
 * Builds a 3 x 3 grid of entry fields registered with the GUI manager, each with a context menu to
 * copy the nine values to the clipboard as tab- and newline-separated rows, paste nine numbers
 * back, or reset to the identity. Values pass through the manager, which holds each field's value;
 * a paste or reset ends with an edit announced on the first cell.
 */
#include "gui/cl_custommatrix.h"

#include "gui/cl_generic.h"
#include "gui/cl_guimanager.h"
#include "ui_cl_custommatrix.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include <cmath>

CL_CustomMatrix::CL_CustomMatrix(QWidget *parent, QString name, bool editable)
    : QWidget(parent),
      ui(new Ui::CL_CustomMatrix),
      guiManager(CL_GuiManager::pb_fn_GetInstance()),
      editable(editable)
{
    ui->setupUi(this);
    setObjectName(name);
    // Row-major: the cell at row r and column c is cells[3 * r + c].
    cells = {ui->lineEdit_1, ui->lineEdit_2, ui->lineEdit_3, ui->lineEdit_4, ui->lineEdit_5,
             ui->lineEdit_6, ui->lineEdit_7, ui->lineEdit_8, ui->lineEdit_9};
    for (QLineEdit *cell : qAsConst(cells)) {
        cell->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(cell, &QLineEdit::customContextMenuRequested, this,
                &CL_CustomMatrix::pv_sl_ShowContextMenu);
        // Each cell is registered under the widget's name, with the editable flag given here.
        guiManager->pb_fn_AddLineEdit(cell, name, false, false, false, 9, editable);
    }
}

CL_CustomMatrix::~CL_CustomMatrix()
{
    delete ui;
}

QList<QLineEdit *> CL_CustomMatrix::pb_fn_GetCells()
{
    return cells;
}

void CL_CustomMatrix::pb_fn_SetEditable(bool editable)
{
    this->editable = editable;
    for (QLineEdit *cell : qAsConst(cells))
        CL_GuiManager::pb_fn_SetLineEditStyle(cell, false, editable, false);
}

void CL_CustomMatrix::pv_sl_ShowContextMenu(QPoint pos)
{
    auto *cell = qobject_cast<QWidget *>(sender());
    if (cell == nullptr)
        cell = this;

    // The QPointer turns null if the menu goes with this widget while exec runs, so deleteLater is
    // never called on a freed menu.
    QPointer<QMenu> menu = new QMenu(this);
    QAction *copy = menu->addAction(CL_Generic::pb_fn_GetText(E_TEXT_COPY_VALUES), this,
                                    &CL_CustomMatrix::pv_sl_CopyValues);
    QAction *paste = menu->addAction(CL_Generic::pb_fn_GetText(E_TEXT_PASTE_VALUES), this,
                                     &CL_CustomMatrix::pv_sl_PasteValues);
    QAction *reset = menu->addAction(CL_Generic::pb_fn_GetText(E_TEXT_RESET_VALUES), this,
                                     &CL_CustomMatrix::pv_sl_ResetValues);
    copy->setObjectName(QStringLiteral("actionCopy"));
    paste->setObjectName(QStringLiteral("actionPaste"));
    reset->setObjectName(QStringLiteral("actionReset"));
    // Copy stays available on a read-only matrix; paste and reset do not.
    paste->setEnabled(editable);
    reset->setEnabled(editable);

    menu->exec(cell->mapToGlobal(pos));
    if (menu)
        menu->deleteLater();
}

void CL_CustomMatrix::pv_sl_CopyValues()
{
    QStringList rows;
    for (int row = 0; row < 3; ++row) {
        QStringList values;
        for (int column = 0; column < 3; ++column)
            values << guiManager->pb_fn_GetLineEditValueText(cells[3 * row + column]);
        rows << values.join(QLatin1Char('\t'));
    }
    CL_GuiManager::pb_fn_CopyToClipboard(rows.join(QLatin1Char('\n')));
}

void CL_CustomMatrix::pv_sl_PasteValues()
{
    const QString text = CL_GuiManager::pb_fn_GetClipboardText();
    if (text.isEmpty())
        return;

    QStringList elements;
    const QStringList lines = CL_GuiManager::pb_fn_SplitLines(text);
    for (const QString &line : lines)
        elements << CL_GuiManager::pb_fn_SplitLine(line, true);
    for (QString &element : elements)
        element.replace(QLatin1Char(','), QLatin1Char('.'));

    // Any count but nine leaves every cell unchanged.
    if (elements.size() != cells.size()) {
        qWarning("Error : failed to parse matrix string");
        return;
    }
    for (int i = 0; i < cells.size(); ++i) {
        // "nan" and "inf" are no numbers either: they become 0 like a word.
        const double value = elements[i].toDouble();
        guiManager->pb_fn_SetLineEditValue(cells[i], std::isfinite(value) ? value : 0.0, -1);
    }

    // Announce the paste like an edit of the first cell, so the owner knows
    // the matrix was the last thing edited. The text is unchanged, so the
    // registry stores nothing new.
    guiManager->pb_fn_UpdateLineEditFromText(cells[0], -1);
}

void CL_CustomMatrix::pv_sl_ResetValues()
{
    // Indices 0, 4 and 8 are the diagonal. Cell 0 is set by its text and editingFinished instead,
    // so the reset reaches the registry as one edit of the first cell, as a paste does.
    for (int i = 0; i < cells.size(); ++i)
        guiManager->pb_fn_SetLineEditValue(cells[i], (i == 4 || i == 8) ? 1 : 0, -1);
    cells[0]->setText(QStringLiteral("1"));
    emit cells[0]->editingFinished();
}
