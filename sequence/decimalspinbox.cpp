#include "sequence/decimalspinbox.h"

#include <QLocale>

DecimalSpinBox::DecimalSpinBox(QWidget *parent) : QDoubleSpinBox(parent) {}

QValidator::State DecimalSpinBox::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    double value = 0;
    return pv_fn_Read(input, value);
}

double DecimalSpinBox::valueFromText(const QString &text) const
{
    double value = 0;
    return pv_fn_Read(text, value) == QValidator::Acceptable ? value : this->value();
}

void DecimalSpinBox::fixup(QString &input) const
{
    Q_UNUSED(input);
}

// A sign, digits and at most one decimal point ("." or ","), with no more
// decimals than the box shows; spaces around it and the prefix and suffix
// are left out.
QValidator::State DecimalSpinBox::pv_fn_Read(const QString &text, double &value) const
{
    QStringView number(text);
    if (!prefix().isEmpty() && number.startsWith(prefix()))
        number = number.mid(prefix().size());
    if (!suffix().isEmpty() && number.endsWith(suffix()))
        number.chop(suffix().size());
    number = number.trimmed();

    const QChar localePoint = locale().decimalPoint();
    QString plain; // the number as QString::toDouble reads it
    int index = 0;
    if (!number.isEmpty() &&
        (number.at(0) == QLatin1Char('-') || number.at(0) == QLatin1Char('+'))) {
        const bool negative = number.at(0) == QLatin1Char('-');
        if (negative ? minimum() >= 0 : maximum() < 0)
            return QValidator::Invalid;
        plain += number.at(0);
        index = 1;
    }
    int digits = 0;
    int decimalDigits = 0;
    bool point = false;
    for (; index < number.size(); ++index) {
        const QChar c = number.at(index);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            plain += c;
            ++digits;
            if (point && ++decimalDigits > decimals())
                return QValidator::Invalid;
        } else if (c == QLatin1Char('.') || c == QLatin1Char(',') || c == localePoint) {
            if (point)
                return QValidator::Invalid;
            point = true;
            plain += QLatin1Char('.');
        } else {
            return QValidator::Invalid;
        }
    }
    if (digits == 0)
        return QValidator::Intermediate; // nothing yet, or only a sign or a point
    bool ok = false;
    value = plain.toDouble(&ok);
    if (!ok)
        return QValidator::Invalid;
    // More digits only take a number further from zero.
    if (value > maximum())
        return value > 0 ? QValidator::Invalid : QValidator::Intermediate;
    if (value < minimum())
        return value < 0 ? QValidator::Invalid : QValidator::Intermediate;
    return QValidator::Acceptable;
}
