// Validating readers of INI settings: each reads one key of a settings map
// (already in the key's group), repairs missing or bad values and, with
// write-back on, stores the repaired value and logs a warning.
#pragma once

#include "core/settingsmap.h"

#include <QString>
#include <QStringList>
#include <QVariant>

QVariant readSettingValue(SettingsMap &settings, const QString &key, const QVariant &defaultValue,
                          bool writeBack);
double readSettingDouble(SettingsMap &settings, const QString &key, double defaultValue,
                         double minimum, double maximum, bool writeBack);
int readSettingInt(SettingsMap &settings, const QString &key, int defaultValue, int minimum,
                   int maximum, bool writeBack);
QStringList readSettingNumberList(SettingsMap &settings, const QString &key,
                                  const QStringList &defaultList, bool checkNumbers,
                                  bool writeBack);

// minimum <= value <= maximum; false for NaN.
bool isInRange(double value, double minimum, double maximum);
bool isInRangeInt(int value, int minimum, int maximum);
