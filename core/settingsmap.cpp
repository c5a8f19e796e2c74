#include "core/settingsmap.h"

namespace {

// As a settings object sees a key: "/" separates the levels, and empty
// levels (a leading, trailing or doubled "/") do not count.
QString normalizedKey(const QString &key)
{
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

} // namespace

SettingsMap::SettingsMap(const QVariantMap &map)
{
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        setValue(it.key(), it.value());
}

QString SettingsMap::fullKey(const QString &key) const
{
    return normalizedKey(group() + QLatin1Char('/') + key);
}

QVariant SettingsMap::value(const QString &key, const QVariant &defaultValue) const
{
    return m_map.value(fullKey(key), defaultValue);
}

void SettingsMap::setValue(const QString &key, const QVariant &value)
{
    const QString full = fullKey(key);
    if (!full.isEmpty())
        m_map.insert(full, value);
}

void SettingsMap::remove(const QString &key)
{
    const QString full = fullKey(key);
    if (full.isEmpty()) {
        m_map.clear();
        return;
    }
    m_map.remove(full);
    const QString below = full + QLatin1Char('/');
    // The keys under it follow it in the map's order.
    auto it = m_map.lowerBound(below);
    while (it != m_map.end() && it.key().startsWith(below))
        it = m_map.erase(it);
}

bool SettingsMap::contains(const QString &key) const
{
    return m_map.contains(fullKey(key));
}

void SettingsMap::beginGroup(const QString &prefix)
{
    m_groups.append(fullKey(prefix));
}

void SettingsMap::endGroup()
{
    if (!m_groups.isEmpty())
        m_groups.removeLast();
}

QString SettingsMap::group() const
{
    return m_groups.isEmpty() ? QString() : m_groups.last();
}
