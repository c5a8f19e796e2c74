// 3 x 3 grid of registered entry fields for a rotation matrix, with a
// copy/paste/reset context menu.
#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

class QLineEdit;
class CL_GuiManager;

namespace Ui {
class CL_CustomMatrix;
}

class CL_CustomMatrix : public QWidget
{
    Q_OBJECT

public:
    CL_CustomMatrix(QWidget *parent, QString name, bool editable);
    ~CL_CustomMatrix() override;

    // The nine cells, row-major.
    QList<QLineEdit *> pb_fn_GetCells();
    void pb_fn_SetEditable(bool editable);

private slots:
    void pv_sl_ShowContextMenu(QPoint pos);
    void pv_sl_CopyValues();
    void pv_sl_PasteValues();
    void pv_sl_ResetValues();

private:
    Ui::CL_CustomMatrix *ui;
    CL_GuiManager *guiManager;
    bool editable;
    QList<QLineEdit *> cells;
};
