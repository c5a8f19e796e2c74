// Six-field pose editor (Tx, Ty, Tz, Rx, Ry, Rz) whose fields are registered
// with the entry-field registry, with a copy/paste/reset context menu.
#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

class QEvent;
class QLineEdit;
class QToolButton;
class CL_QDialog_RotationMatrix;

namespace Ui {
class CL_customPositionWidget;
}

class CL_customPositionWidget : public QWidget
{
    Q_OBJECT

public:
    CL_customPositionWidget(QWidget *parent, bool editable, bool showAddToSequence,
                            bool showRotationMatrix, bool showReset);
    ~CL_customPositionWidget() override;

    // Names the editor after owner and registers its six fields under it.
    void pb_fn_Init(QString owner);
    // Stored value of field 0 (Tx) ... 5 (Rz), in mm or degrees.
    double pb_fn_GetValue(int index);
    QList<QLineEdit *> pb_fn_GetLineEdits();
    void pb_fn_SetEditable(bool editable);
    void pb_fn_SetOptions(bool editable, bool showAddToSequence);

    // Copy and paste of values, shared by the pose editors and the sequence
    // generator. A copy is written in mm and degrees whatever the display
    // units; a paste of that same text reads it so, any other text as typed.
    // Puts text on the clipboard and remembers it as the last copy.
    static void pb_fn_CopyValuesText(const QString &text);
    // Whether a pasted text is the last copy made by pb_fn_CopyValuesText.
    static bool pb_fn_IsOwnCopy(const QString &text);
    // Text of one pasted value for a field of axis 0..5 (Tx..Rz): from an own
    // copy the value in display units with every digit; otherwise as pasted.
    static QString pb_fn_PastedValueText(const QString &entry, int axis, bool ownCopy);

signals:
    void pb_sg_RelativeMove(int index, double value, bool positive);

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void pv_sl_RelativeButtonClicked();
    void pv_sl_ShowContextMenu(QPoint pos);
    void pv_sl_CopyValues();
    void pv_sl_PasteValues();
    void pv_sl_ResetValues();
    void pv_sl_AddToSequence();
    void pv_sl_OpenRotationMatrix();

private:
    Ui::CL_customPositionWidget *ui;
    CL_QDialog_RotationMatrix *rotationDialog = nullptr; // borrowed from the main window
    bool editable;
    bool showAddToSequence;
    bool showReset;
    bool showRotationMatrix;
    QList<QLineEdit *> lineEdits;
    QList<QToolButton *> plusButtons;
    QList<QToolButton *> minusButtons;
};
