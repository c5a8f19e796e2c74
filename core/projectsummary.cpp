/*
 * Turns the main values of the project record into a text block, one labelled line per group of
 * values. Each value follows its label after a semicolon. Numbers use at most six significant
 * digits, flags become the words true or false, and fixed-size arrays are written out in index
 * order.
 */
#include "core/projectsummary.h"

#include "core/projectrecord.h"

#include <array>

namespace {

// Shortest form with at most six significant digits: 0.1234567 gives "0.123457", 1234567 gives
// "1.23457e+06" and 2.0 gives "2".
QString g6(double value)
{
    return QString::number(value, 'g', 6);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// One text per array element, in index order, so a six-element array yields six values.
template <std::size_t N>
QStringList g6List(const std::array<double, N> &values)
{
    QStringList list;
    for (double value : values)
        list << g6(value);
    return list;
}

// Label, then each value after a ";", then CR LF: line("Date", {"x"}) gives "Date;x" and CR LF.
// With no values only the label and CR LF remain, as for the two frame lines.
QString line(const QString &label, const QStringList &values = {})
{
    QString text = label;
    for (const QString &value : values)
        text += QLatin1Char(';') + value;
    return text + QStringLiteral("\r\n");
}

} // namespace

QString getParametersSummary()
{
    // Works on one copy of G_Project, so every line comes from the same snapshot of the record.
    const ST_PROJECT p = G_Project;
    QString text;
    text += line(QStringLiteral("<Parameters>"));
    text += line(QStringLiteral("Version"), {p.Version});
    text += line(QStringLiteral("Editor"), {p.Editor});
    text += line(QStringLiteral("Date"), {p.Date});
    text += line(QStringLiteral("Operator"), {p.Operator});
    text += line(QStringLiteral("Note"), {p.Note});
    text += line(QStringLiteral("Model name"), {p.Model});
    text += line(QStringLiteral("Payload mass"), {g6(p.Payload_Mass)});
    text += line(QStringLiteral("Playload centre of gravity {x,y,z}"), g6List(p.Payload_CoG));
    text += line(QStringLiteral("Mounting mode"), {QString::number(p.Mounting_Mode)});
    text += line(QStringLiteral("Mounting gravity vector {x,y,z}"), g6List(p.Mounting_GravityVct));
    // Written as value, value, min, min, max, max, which is not the order the fields are declared
    // in the record.
    text += line(
        QStringLiteral("Speed {value trans, value rot, min trans, min rot, max trans, max rot}"),
        {g6(p.Speed_Trans), g6(p.Speed_Rot), g6(p.Speed_Trans_Min), g6(p.Speed_Rot_Min),
         g6(p.Speed_Trans_Max), g6(p.Speed_Rot_Max)});
    text += line(QStringLiteral("Acceleration {value, min, max}"),
                 {g6(p.TA), g6(p.TA_Min), g6(p.TA_Max)});
    text += line(QStringLiteral("User coordinate system {Tx,Ty,Tz,Rx,Ry,Rz}"), g6List(p.CS_User));
    text +=
        line(QStringLiteral("Object coordinate system {Tx,Ty,Tz,Rx,Ry,Rz}"), g6List(p.CS_Object));
    // Thirteen values: the enable flag, then the six minima, then the six maxima, in the order the
    // label's brace list gives.
    text += line(
        QStringLiteral("Machine limits {enabled,Tx-,Ty-,Tz-,Rx-,Ry-,Rz-,Tx+,Ty+,Tz+,Rx+,Ry+,Rz+}"),
        QStringList{boolText(p.LimitEnable_Machine)} + g6List(p.Limit_Machine_Min) +
            g6List(p.Limit_Machine_Max));
    text += line(
        QStringLiteral("User limits {enabled,Tx-,Ty-,Tz-,Rx-,Ry-,Rz-,Tx+,Ty+,Tz+,Rx+,Ry+,Rz+}"),
        QStringList{boolText(p.LimitEnable_User)} + g6List(p.Limit_User_Min) +
            g6List(p.Limit_User_Max));
    text += line(
        QStringLiteral(
            "Motor control options {automatic control on, automatic control off, delay}"),
        {boolText(p.Control_Automated_On), boolText(p.Control_Automated_Off), g6(p.Control_Delay)});
    text += line(QStringLiteral("Stall current {percentage}"), {QString::number(p.StallCurrent)});
    text += line(QStringLiteral("Backlash compensation movement {axis,value}"),
                 {QString::number(p.Backlash_Axis), g6(p.Backlash_Value)});
    text += line(QStringLiteral("</Parameters>"));
    return text;
}
