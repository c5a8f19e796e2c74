// Validating readers of INI settings: each reads one key of an open settings
// object (already in the key's group), repairs missing or bad values and, with
// write-back on, stores the repaired value and logs a warning.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

QVariant readSettingValue(QSettings &settings, const QString &key, const QVariant &defaultValue,
                          bool writeBack);
double readSettingDouble(QSettings &settings, const QString &key, double defaultValue,
                         double minimum, double maximum, bool writeBack);
int readSettingInt(QSettings &settings, const QString &key, int defaultValue, int minimum,
                   int maximum, bool writeBack);
QStringList readSettingNumberList(QSettings &settings, const QString &key,
                                  const QStringList &defaultList, bool checkNumbers,
                                  bool writeBack);

// minimum <= value <= maximum; false for NaN.
bool isInRange(double value, double minimum, double maximum);
bool isInRangeInt(int value, int minimum, int maximum);
