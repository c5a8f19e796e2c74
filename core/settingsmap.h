// The keys of a settings file held in memory: one flat map of "Group/Key" to
// value, read and changed through groups as a QSettings object would be, with
// no file behind it. textIniMapOf fills it and writeSettingsFile writes it.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class SettingsMap
{
public:
    SettingsMap() = default;
    // Every key of map, taken as setValue takes it.
    explicit SettingsMap(const QVariantMap &map);

    // key is relative to the current group, as are the keys below.
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    void setValue(const QString &key, const QVariant &value);
    // Removes key and every key under it; an empty key removes the group.
    void remove(const QString &key);
    bool contains(const QString &key) const;

    // Groups nest; a prefix may name several levels ("A/B").
    void beginGroup(const QString &prefix);
    void endGroup();
    QString group() const;

    // Every key, with its whole group, whatever the current group.
    const QVariantMap &toMap() const { return map; }

private:
    QString fullKey(const QString &key) const;

    QVariantMap map;
    QStringList groups; // each entry the whole prefix at that level
};
