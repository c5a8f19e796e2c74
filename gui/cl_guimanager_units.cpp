// Static unit, number and table-text services of CL_GuiManager. They need no
// instance, so the core may use them before any widget exists.
#include "gui/cl_guimanager.h"

#include "core/appconfig.h"

#include <QDebug>

#include <cmath>
#include <limits>

namespace {

// Conversion factors: degrees to radians (pi/180), its inverse, one turn per minute in rad/s
// (2*pi/60), and a full turn in radians.
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kTurnsPerMinuteToRadPerSecond = 0.10471975511965977;
constexpr double kTwoPi = 6.283185307179586;

// Field-dictionary unit names are matched without case, so "MM" and "mm" both count as
// millimetres.
bool unitIs(const QString &unit, const QString &name)
{
    return unit.compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

// The display units are read from G_AppConfig at each call, so a change of Unit_trans or Unit_rot
// takes effect on the next conversion. Names are compared exactly, with case, and an unknown name
// converts nothing. Example: with Unit_rot "mrad", 90 degrees to display gives 90 * pi/180 * 1000
// ≈ 1570.8, and the reverse direction gives 90 back.
double CL_GuiManager::pb_fn_ConvertUnit(double value, int direction)
{
    const QString &trans = G_AppConfig.Unit_trans;
    const QString &rot = G_AppConfig.Unit_rot;
    switch (direction) {
    case E_UNIT_MM_TO_DISPLAY:
        if (trans == QStringLiteral("m"))
            return value / 1000;
        if (trans == QStringLiteral("µm"))
            return value * 1000;
        return value;
    case E_UNIT_DEG_TO_DISPLAY:
        if (rot == QStringLiteral("rad"))
            return value * kDegToRad;
        if (rot == QStringLiteral("mrad"))
            return value * kDegToRad * 1000;
        if (rot == QStringLiteral("µrad"))
            return value * kDegToRad * 1000000;
        if (rot == QStringLiteral("mdeg"))
            return value * 1000;
        if (rot == QStringLiteral("sec"))
            return value * 3600;
        return value;
    case E_UNIT_DISPLAY_TO_MM:
        if (trans == QStringLiteral("m"))
            return value * 1000;
        if (trans == QStringLiteral("µm"))
            return value / 1000;
        return value;
    case E_UNIT_DISPLAY_TO_DEG:
        if (rot == QStringLiteral("rad"))
            return value * kRadToDeg;
        if (rot == QStringLiteral("mrad"))
            return value * kRadToDeg / 1000;
        if (rot == QStringLiteral("µrad"))
            return value * kRadToDeg / 1000000;
        if (rot == QStringLiteral("mdeg"))
            return value / 1000;
        if (rot == QStringLiteral("sec"))
            return value / 3600;
        return value;
    default:
        return value;
    }
}

double CL_GuiManager::pb_fn_ConvertToSI(double value, QString unit, bool toSI)
{
    if (unitIs(unit, QStringLiteral("mm")) || unitIs(unit, QStringLiteral("mm/s")) ||
        unitIs(unit, QStringLiteral("mm/s²")))
        return toSI ? value / 1000 : value * 1000;
    if (unitIs(unit, QStringLiteral("µm")))
        return toSI ? value / 1000000 : value * 1000000;
    if (unitIs(unit, QStringLiteral("deg")) || unitIs(unit, QStringLiteral("deg/s")) ||
        unitIs(unit, QStringLiteral("deg/s²")))
        return toSI ? value * kDegToRad : value / kDegToRad;
    if (unitIs(unit, QStringLiteral("tr/min")))
        return toSI ? value * kTurnsPerMinuteToRadPerSecond : value / kTurnsPerMinuteToRadPerSecond;
    if (unitIs(unit, QStringLiteral("cts/µm")))
        return toSI ? value * 1000000 : value / 1000000;
    if (unitIs(unit, QStringLiteral("cts/tr")))
        return toSI ? value / kTwoPi : value * kTwoPi;
    if (unitIs(unit, QStringLiteral("kW")))
        return toSI ? value * 1000 : value / 1000;
    return value;
}

double CL_GuiManager::pb_fn_ToDouble(QString text)
{
    if (text.contains(QStringLiteral("nan"), Qt::CaseInsensitive))
        return std::numeric_limits<double>::quiet_NaN();
    return text.toDouble();
}

bool CL_GuiManager::pb_fn_IsValidNumber(QString text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!std::isfinite(value))
        return false;
    for (const char *refused : {"inf", "-inf", ".", ",", "-"}) {
        if (text.compare(QLatin1String(refused), Qt::CaseInsensitive) == 0)
            return false;
    }
    if (text.isEmpty() || text == QStringLiteral(" "))
        return false;
    return ok;
}

// Only text holding a decimal separator is trimmed, so "1200" keeps its zeros. "0.000" loses its
// zeros and then its point, giving "0".
QString CL_GuiManager::pb_fn_RemoveTrailingZeros(QString text)
{
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char(',')))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char(',')))
        text.chop(1);
    return text;
}

QString CL_GuiManager::pb_fn_NumberToString(double value)
{
    return pb_fn_RemoveTrailingZeros(QString::number(value, 'f', 9));
}

// The separator is chosen once for the whole line, by priority. Example: "1,5;2" is split on ";"
// into "1,5" and "2", and with commaToPoint these become "1.5" and "2". A line with no separator
// is logged and gives an empty list.
QStringList CL_GuiManager::pb_fn_SplitLine(QString line, bool commaToPoint)
{
    QChar separator;
    if (line.contains(QLatin1Char('\t')))
        separator = QLatin1Char('\t');
    else if (line.contains(QLatin1Char(';')))
        separator = QLatin1Char(';');
    else if (line.contains(QLatin1Char(' ')))
        separator = QLatin1Char(' ');
    else {
        qWarning("Failed to parse line as multiple elements !");
        return QStringList();
    }

    QStringList elements = line.split(separator, Qt::SkipEmptyParts);
    if (commaToPoint) {
        for (QString &element : elements)
            element.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    return elements;
}

// Text containing CRLF is split on the pair, so no line keeps a trailing "\r". Text with no LF is
// split as one line of elements, with commas turned into points.
QStringList CL_GuiManager::pb_fn_SplitLines(QString text)
{
    if (text.contains(QStringLiteral("\r\n")))
        return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (!text.contains(QLatin1Char('\n'))) {
        qWarning("Failed to parse content as multiple lines !");
        return pb_fn_SplitLine(text, true);
    }
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Parts at the same position are compared as numbers, over the shorter list only. Example: "1.10"
// against "1.9" gives false because 10 > 9, and "1.2.3" against "1.2" gives true.
bool CL_GuiManager::pb_fn_IsVersionNotGreater(QString first, QString second)
{
    if (first.isEmpty() || second.isEmpty())
        return true;
    const QStringList a = first.split(QLatin1Char('.'));
    const QStringList b = second.split(QLatin1Char('.'));
    const int common = qMin(a.size(), b.size());
    for (int i = 0; i < common; ++i) {
        if (a.at(i).toDouble() > b.at(i).toDouble())
            return false;
    }
    return true;
}
