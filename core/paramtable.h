// Field dictionary of model parameter files and the parameter set built from it.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

enum E_PARAM_TYPE
{
    E_PARAM_TYPE_INT = 0,    // "int32", "bool"
    E_PARAM_TYPE_DOUBLE = 1, // "dbl", "aMvt"
    E_PARAM_TYPE_TEXT = 2,   // "str16", "str256"
    E_PARAM_TYPE_NONE = 3    // group row, or an unknown type text
};

// One field definition with its values. Qt containers keep copies cheap
// (shared until written) and independent of the definition they came from.
struct ST_PARAM_DEF
{
    QString name;
    int id = -1;
    QString typeText;
    QString arraySizeText;
    QString defaultText;
    E_PARAM_TYPE type = E_PARAM_TYPE_NONE;
    int count = 0;
    int byteSize = 0;
    QStringList textValues;
    QVector<qint32> intData;
    QVector<double> dblData;
    QVariant value; // QStringList of value texts once read; invalid before
};

// A parameter set: every dictionary row, group rows included, in dictionary order.
struct ST_PARAM_TABLE
{
    QList<int> ids;
    QMap<int, ST_PARAM_DEF> defs;
};

// Dictionary text for a format version (only version 1 has one); empty otherwise.
QString getFormalismText(int version);
// Replaces the whole set with the rows of the dictionary text; an empty text leaves it as it was.
void parseFormalism(ST_PARAM_TABLE &set, const QString &text);
// Copy of the definition of id; for an unknown id: id -1, type 3, count 0.
ST_PARAM_DEF getParamDef(const ST_PARAM_TABLE &set, int id);
// Exactly count value texts ("0" texts when the stored list has another length);
// empty for an unknown id.
QStringList getParamValues(const ST_PARAM_TABLE &set, int id);
