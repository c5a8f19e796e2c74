// Modeless "Sequence generator" window: writes travel-range, resolution and
// repeatability sequences as sequence text and hands them to the sequence dock.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class CL_customPositionWidget;
class QEvent;
class QKeyEvent;
class QLineEdit;
class QPoint;
class QSpinBox;
class Ui_CL_QDialog_GenerateSeq;

// One level of the cumulated travel-range nest.
struct ST_AXIS_LOOP
{
    double minimum = 0;
    double maximum = 0;
    double step = 0;
    int count = 0;
    int index = 0;
    double currentValue = 0;
    QString currentText;
};

class CL_QDialog_GenerateSeq : public QDialog
{
    Q_OBJECT

public:
    explicit CL_QDialog_GenerateSeq(QWidget *parent);
    ~CL_QDialog_GenerateSeq() override;

    // Called by the dock before it shows the dialog; the values stay as they are.
    void pb_fn_Refresh();

signals:
    // Generated text (mm, degrees); append true for Add, false for New.
    void pb_sg_GeneratedSeq(QString sequence, bool saved, bool append, bool afterSelection = false);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void pv_sl_ShowContextMenu(const QPoint &pos);
    void pv_sl_CopyValues();
    void pv_sl_PasteValues();
    void pv_sl_ResetValues();
    void pv_sl_SelectMode(int index);
    void pv_sl_GenerateSequence();
    void pv_sl_ValuesChanged(QLineEdit *lineEdit, bool changed);
    void pv_sl_LimitChanged();
    void pv_sl_StepChanged();
    QString pv_sl_TravelRange_Single();
    QString pv_sl_TravelRange_Cumulated();
    QString pv_sl_Resolution();
    QString pv_sl_Repeatability_Accuracy();
    // The axis combos: the fields of that page follow the axis kind.
    void pv_sl_AxisChanged();

private:
    QString pv_fn_GetSeparator(int column);
    void pv_fn_GenerateCumulated(QString &text, int axis);

    double pv_fn_Value(QLineEdit *lineEdit) const;
    // Decimals the field's text shows.
    static int pv_fn_ShownDecimals(QLineEdit *lineEdit);
    void pv_fn_WriteLine(QString &text, const QString (&fields)[6]);
    // Initial position line with one field replaced by value.
    void pv_fn_WriteAxisLine(QString &text, const QString (&initial)[6], int axis, double value);
    void pv_fn_ReadInitialPosition(double (&values)[6], QString (&texts)[6]);
    void pv_fn_SetFieldKind(QLineEdit *lineEdit, bool isTranslation);

    Ui_CL_QDialog_GenerateSeq *ui = nullptr;
    CL_customPositionWidget *positionWidget = nullptr;
    QList<QLineEdit *> minEdits;
    QList<QLineEdit *> maxEdits;
    QList<QSpinBox *> stepSpinBoxes;
    int lineCounter = 0;
    ST_AXIS_LOOP axisLoops[6];
    // Set while fields are registered again, so their update is no user edit.
    bool changingFieldKind = false;
};
