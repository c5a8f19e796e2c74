/*
 * Reads the box's text as numberBoxRead does with no decimals, so validation and the value share
 * one rule, and an unreadable text leaves the value the box already holds.
 */
#include "sequence/wholenumberspinbox.h"

#include "sequence/numberboxtext.h"

WholeNumberSpinBox::WholeNumberSpinBox(QWidget *parent) : QSpinBox(parent)
{
    // A readable part typed on the way (1 of 1e2) never becomes the value.
    setKeyboardTracking(false);
}

QValidator::State WholeNumberSpinBox::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    int value = 0;
    return pv_fn_Read(input, value);
}

int WholeNumberSpinBox::valueFromText(const QString &text) const
{
    int value = 0;
    return pv_fn_Read(text, value) == QValidator::Acceptable ? value : this->value();
}

void WholeNumberSpinBox::fixup(QString &input) const
{
    Q_UNUSED(input);
}

QValidator::State WholeNumberSpinBox::pv_fn_Read(const QString &text, int &value) const
{
    ST_NUMBER_BOX_FORMAT format;
    format.prefix = prefix();
    format.suffix = suffix();
    format.decimals = 0;
    format.minimum = minimum();
    format.maximum = maximum();
    double read = 0;
    const QValidator::State state = numberBoxRead(text, format, read);
    if (state == QValidator::Acceptable)
        value = static_cast<int>(read); // digits only, within the int range
    return state;
}
