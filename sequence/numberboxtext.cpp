#include "sequence/numberboxtext.h"

#include <QStringView>

QValidator::State numberBoxRead(const QString &text, const ST_NUMBER_BOX_FORMAT &format,
                                double &value)
{
    QStringView number(text);
    if (!format.prefix.isEmpty() && number.startsWith(format.prefix))
        number = number.mid(format.prefix.size());
    if (!format.suffix.isEmpty() && number.endsWith(format.suffix))
        number.chop(format.suffix.size());
    number = number.trimmed();

    QString plain; // the number as QString::toDouble reads it
    int index = 0;
    if (!number.isEmpty() &&
        (number.at(0) == QLatin1Char('-') || number.at(0) == QLatin1Char('+'))) {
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
            // Decimals are counted as they come, so 1.234 with 2 decimals is Intermediate at its
            // fourth digit.
            if (point && ++decimalDigits > format.decimals)
                return QValidator::Intermediate;
        } else if (format.decimals > 0 && !point &&
                   (c == QLatin1Char('.') || c == QLatin1Char(',') || c == format.localePoint)) {
            point = true;
            plain += QLatin1Char('.');
        } else {
            return QValidator::Intermediate;
        }
    }
    // A text of only a sign or a point, such as "-" or ",", holds no digit.
    if (digits == 0)
        return QValidator::Intermediate;
    bool ok = false;
    const double read = plain.toDouble(&ok);
    if (!ok || read < format.minimum || read > format.maximum)
        return QValidator::Intermediate;
    // Adding 0.0 turns the -0 read from "-0" or "-0,0" into +0.
    value = read + 0.0; // -0 shown as 0
    return QValidator::Acceptable;
}
