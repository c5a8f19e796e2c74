/*
 * Validation and the value both read the text through pv_fn_Read, which hands the box's prefix,
 * suffix, locale point, decimals and range to numberBoxRead, so the text typed and the value taken
 * are judged alike.
 */
#include "sequence/decimalspinbox.h"

#include "sequence/numberboxtext.h"

#include <QLocale>

DecimalSpinBox::DecimalSpinBox(QWidget *parent) : QDoubleSpinBox(parent)
{
    // A readable part typed on the way (12,5 of 12,5e1) never becomes the value.
    setKeyboardTracking(false);
}

QValidator::State DecimalSpinBox::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    double value = 0;
    return pv_fn_Read(input, value);
}

double DecimalSpinBox::valueFromText(const QString &text) const
{
    double value = 0;
    // An unreadable text yields the value the box already holds, so the box keeps it.
    return pv_fn_Read(text, value) == QValidator::Acceptable ? value : this->value();
}

void DecimalSpinBox::fixup(QString &input) const
{
    Q_UNUSED(input);
}

QValidator::State DecimalSpinBox::pv_fn_Read(const QString &text, double &value) const
{
    ST_NUMBER_BOX_FORMAT format;
    format.prefix = prefix();
    format.suffix = suffix();
    format.localePoint = locale().decimalPoint();
    format.decimals = decimals();
    format.minimum = minimum();
    format.maximum = maximum();
    return numberBoxRead(text, format, value);
}
