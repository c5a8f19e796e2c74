/*
 * Reads one key of a SettingsMap at a time and decides whether the stored value stands, takes the
 * default or is clamped into a range. The int and double readers share readBoundedNumber, which
 * converts through the lambda each passes in. With writeBack on, a replaced value goes back into
 * the map through setValue and a warning is logged; otherwise the map is left as it was.
 */
#include "core/settingsreader.h"

#include <QDebug>

#include <cmath>

namespace {

void logInvalid(const QString &key)
{
    qWarning() << QStringLiteral("Value of '%1' is invalid and has been set to default").arg(key);
}

bool isFiniteNumberText(const QString &text)
{
    // Empty text is refused before conversion is tried, and a text that converts to infinity or
    // NaN counts as no number.
    if (text.isEmpty())
        return false;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

} // namespace

QVariant readSettingValue(SettingsMap &settings, const QString &key, const QVariant &defaultValue,
                          bool writeBack)
{
    const QVariant stored = settings.value(key);
    // A value equal to the default returns as read. Without writeBack a missing key gives back the
    // invalid QVariant itself, not defaultValue, and the caller's conversion decides.
    if (stored == defaultValue)
        return stored;

    QString reason;
    if (!stored.isValid())
        reason = QStringLiteral("invalid");
    else if (stored.isNull())
        reason = QStringLiteral("null");

    if (reason.isEmpty() || !writeBack)
        return stored;

    settings.setValue(key, defaultValue);
    qWarning()
        << QStringLiteral("Value of '%1' is '%2' and has been set to default").arg(key, reason);
    return defaultValue;
}

namespace {

// Shared by the double and integer readers: a missing, empty or non-finite
// value takes the default, a number outside the range the nearest bound.
template <typename T, typename Convert>
T readBoundedNumber(SettingsMap &settings, const QString &key, T defaultValue, T minimum, T maximum,
                    bool writeBack, Convert convert)
{
    const QVariant stored = settings.value(key);
    bool converted = false;
    T value = convert(stored, &converted);
    bool changed = false;

    // A missing, null or empty value, or a double that is not finite, takes the default; it then
    // counts as converted and as changed, so write-back stores it.
    if (!stored.isValid() || stored.isNull() || stored.toString().isEmpty() ||
        !std::isfinite(static_cast<double>(value))) {
        value = defaultValue;
        converted = true;
        changed = true;
    }

    // The default passes through the clamp too. Example: text "5" read with range 0 to 2 converts
    // to 5 and is set to 2; with writeBack, 2 is stored and the warning logged.
    bool clamped = false;
    if (value < minimum) {
        value = minimum;
        clamped = true;
    } else if (value > maximum) {
        value = maximum;
        clamped = true;
    }

    if (writeBack && (clamped || changed || !converted)) {
        settings.setValue(key, value);
        logInvalid(key);
    }
    return value;
}

} // namespace

double readSettingDouble(SettingsMap &settings, const QString &key, double defaultValue,
                         double minimum, double maximum, bool writeBack)
{
    return readBoundedNumber<double>(settings, key, defaultValue, minimum, maximum, writeBack,
                                     [](const QVariant &v, bool *ok) { return v.toDouble(ok); });
}

int readSettingInt(SettingsMap &settings, const QString &key, int defaultValue, int minimum,
                   int maximum, bool writeBack)
{
    return readBoundedNumber<int>(settings, key, defaultValue, minimum, maximum, writeBack,
                                  [](const QVariant &v, bool *ok) { return v.toInt(ok); });
}

QStringList readSettingNumberList(SettingsMap &settings, const QString &key,
                                  const QStringList &defaultList, bool checkNumbers, bool writeBack)
{
    const QVariant stored = settings.value(key);
    const QStringList list = stored.toStringList();

    // A list counts only when it has as many items as the default. With checkNumbers, each item
    // must also be finite number text, and the first one that is not ends the check.
    bool accepted = stored.isValid() && !stored.isNull() && list.size() == defaultList.size();
    if (accepted && checkNumbers) {
        for (const QString &item : list) {
            if (!isFiniteNumberText(item)) {
                accepted = false;
                break;
            }
        }
    }

    if (accepted || !writeBack)
        return list;

    logInvalid(key);
    settings.setValue(key, defaultList);
    return defaultList;
}

bool isInRange(double value, double minimum, double maximum)
{
    return minimum <= value && value <= maximum; // false for NaN
}

bool isInRangeInt(int value, int minimum, int maximum)
{
    return minimum <= value && value <= maximum;
}
