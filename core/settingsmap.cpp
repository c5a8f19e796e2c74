#include "core/settingsmap.h"

namespace {

// As a settings object sees a key: "/" separates the levels, and empty
// levels (a leading, trailing or doubled "/") do not count. A key already in
// that form, as read keys are, is kept: it shares the reader's text rather
// than copy it.
QString normalizedKey(const QString &key)
{
    const QLatin1Char slash('/');
    if (!key.startsWith(slash) && !key.endsWith(slash) && !key.contains(QLatin1String("//")))
        return key;
    return key.split(slash, Qt::SkipEmptyParts).join(slash);
}

} // namespace

SettingsMap::SettingsMap(const QVariantMap &from)
{
    for (auto it = from.constBegin(); it != from.constEnd(); ++it) {
        const QString full = normalizedKey(it.key());
        if (!full.isEmpty())
            map.insert(full, it.value());
    }
}

QString SettingsMap::fullKey(const QString &key) const
{
    const QString level = group();
    return normalizedKey(level.isEmpty() ? key : level + QLatin1Char('/') + key);
}

QVariant SettingsMap::value(const QString &key, const QVariant &defaultValue) const
{
    return map.value(fullKey(key), defaultValue);
}

void SettingsMap::setValue(const QString &key, const QVariant &value)
{
    const QString full = fullKey(key);
    if (!full.isEmpty())
        map.insert(full, value);
}

void SettingsMap::remove(const QString &key)
{
    const QString full = fullKey(key);
    if (full.isEmpty()) {
        map.clear();
        return;
    }
    map.remove(full);
    const QString below = full + QLatin1Char('/');
    // The keys under it follow it in the map's order.
    auto it = map.lowerBound(below);
    while (it != map.end() && it.key().startsWith(below))
        it = map.erase(it);
}

bool SettingsMap::contains(const QString &key) const
{
    return map.contains(fullKey(key));
}

void SettingsMap::beginGroup(const QString &prefix)
{
    groups.append(fullKey(prefix));
}

void SettingsMap::endGroup()
{
    if (!groups.isEmpty())
        groups.removeLast();
}

QString SettingsMap::group() const
{
    return groups.isEmpty() ? QString() : groups.last();
}
