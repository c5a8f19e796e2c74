// Shows and edits the rotation of a pose as angles (Rx, Ry, Rz) or as the
// matrix R = Rz * Ry * Rx, and writes the angles back into the rotation
// fields of the position editor that opened it.
#pragma once

#include <QDialog>
#include <QList>

class QEvent;
class QKeyEvent;
class QLineEdit;
class CL_CustomMatrix;
class CL_GuiManager;

namespace Ui {
class CL_QDialog_RotationMatrix;
}

class CL_QDialog_RotationMatrix : public QDialog
{
    Q_OBJECT

public:
    explicit CL_QDialog_RotationMatrix(QWidget *parent = nullptr);
    ~CL_QDialog_RotationMatrix() override;

    // callerFields: the six fields Tx ... Rz of the opening editor.
    void pb_fn_Open(QList<QLineEdit *> callerFields, bool editable);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void pv_sl_ValuesChanged(QLineEdit *vectorMvt);
    void pv_sl_MoveLeft();
    void pv_sl_MoveRight();
    void pv_sl_Apply();

private:
    // Matrix to angles; false (with the warning) when the matrix is not orthonormal.
    bool pv_fn_MatrixToAngles();
    bool pv_fn_IsOrthonormal();

    Ui::CL_QDialog_RotationMatrix *ui;
    CL_GuiManager *guiManager;
    bool editable = true;
    bool matrixEditedLast = true;
    QList<QLineEdit *> angleFields;
    QList<QLineEdit *> callerFields;
    CL_CustomMatrix *matrix;
};
