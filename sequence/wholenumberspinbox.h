#pragma once

#include <QSpinBox>

// A whole-number box read by the same rule as DecimalSpinBox, with no
// decimals: 1,5, 2.5 or 1e2 is not a number of it. Such a text stays as
// typed and the box goes back, when the edit ends, to the value it had
// before; QSpinBox would refuse the "," and read 1,5 as 15.
class WholeNumberSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit WholeNumberSpinBox(QWidget *parent = nullptr);

    QValidator::State validate(QString &input, int &pos) const override;
    int valueFromText(const QString &text) const override;
    // Nothing is "corrected" out of an unreadable text (QSpinBox would drop
    // the group separator): the box goes back to its last value instead.
    void fixup(QString &input) const override;

private:
    QValidator::State pv_fn_Read(const QString &text, int &value) const;
};
