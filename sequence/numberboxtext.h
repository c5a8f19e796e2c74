#pragma once

#include <QChar>
#include <QString>
#include <QValidator>

// How the number boxes of the sequence dock read what is typed in them.
struct ST_NUMBER_BOX_FORMAT
{
    QString prefix;
    QString suffix;
    QChar localePoint; // read as a decimal point beside "." and ","
    int decimals = 0;  // none: whole numbers, without a point
    double minimum = 0;
    double maximum = 0;
};

// Acceptable, with the value, when the whole text is a sign, digits and at
// most one decimal point ("." or ",") with no more decimals than the box
// shows, within the box's range; spaces around it and the prefix and suffix
// are left out. Any other text is Intermediate, never Invalid: a refused key
// would let the keys after it make another number (1,5 becoming 15). The
// box goes back to its last value when an edit ends on such a text.
QValidator::State numberBoxRead(const QString &text, const ST_NUMBER_BOX_FORMAT &format,
                                double &value);
