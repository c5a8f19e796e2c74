// What a settings or project file holds, read from its bytes by the program's
// own reader. A QSettings keeps one parsed copy per path in the process and
// misses a rewrite of the same size within the same millisecond, so tests
// never read back a file the program wrote through one.
#pragma once

#include "core/textiniformat.h"
#include "hexfiles.h"

#include <QFile>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// Project files are Latin-1 with escapes; config.ini and the standalone INI
// are UTF-8.
// A missing or unreadable file holds no key.
inline QVariantMap storedIni(const QString &path, bool utf8)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QVariantMap();
    return textIniMapOf(file.readAll(), utf8);
}

// key as "Group/Key"; a top-level key has no group.
inline QVariant storedIniValue(const QString &path, const QString &key, bool utf8)
{
    return storedIni(path, utf8).value(key);
}

// Plants a file holding map, written as the program writes its settings files.
inline bool writeStoredIni(const QString &path, const QVariantMap &map, bool utf8)
{
    return writeSettingsFile(path, map, utf8, qint64(1) << 40) == E_WRITE_RESULT::Done;
}

// Sets one key of the file, the others kept.
inline bool setStoredIniValue(const QString &path, const QString &key, const QVariant &value,
                              bool utf8)
{
    QVariantMap map = storedIni(path, utf8);
    map.insert(key, value);
    return writeStoredIni(path, map, utf8);
}
