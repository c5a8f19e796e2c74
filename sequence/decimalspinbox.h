#pragma once

#include <QDoubleSpinBox>

// A number box that reads "." and "," alike as the decimal point, whatever
// the locale, and takes no group separator: 0,5 and 0.5 are both half a unit,
// as in the sequence table's cells. It shows its value as QDoubleSpinBox does.
// A text it cannot read whole (see numberBoxRead) stays as typed, and the box
// takes its value only when the edit ends: until then it keeps the value it
// had before, and goes back to it if the text is still unreadable.
class DecimalSpinBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit DecimalSpinBox(QWidget *parent = nullptr);

    QValidator::State validate(QString &input, int &pos) const override;
    double valueFromText(const QString &text) const override;
    // A text left unfinished is not "corrected" by removing the locale's group
    // separator, which may be the comma typed as a decimal point: the box
    // goes back to its last value instead.
    void fixup(QString &input) const override;

private:
    QValidator::State pv_fn_Read(const QString &text, double &value) const;
};
