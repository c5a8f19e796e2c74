#include "core/textiniformat.h"

#include "core/boundedread.h"
#include "core/checkedwrite.h"
#include "core/inireader.h"
#include "core/iniwriter.h"

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QUuid>

// Text to map and back.

bool writeSettingsFile(const QString &path, const QSettings::SettingsMap &map, bool utf8,
                       qint64 maxBytes)
{
    QByteArray text;
    if (!writeIniText(map, utf8, text)) {
        qWarning().noquote()
            << QStringLiteral("File '%1' was not written: a value has a form the file cannot hold")
                   .arg(path);
        return false;
    }
    // Re-escaping can make the text longer than the file it came from; a
    // file the reader would then refuse must not take the old one's place.
    if (text.size() > maxBytes) {
        qWarning().noquote()
            << QStringLiteral("File '%1' was not written: its text of %2 bytes is larger than "
                              "the %3 bytes the program reads; the file is left as it was")
                   .arg(path)
                   .arg(text.size())
                   .arg(maxBytes);
        return false;
    }
    return writeFileChecked(path, text);
}

QSettings::SettingsMap textIniMapOf(const QByteArray &text, bool utf8)
{
    // No INI file of ours is larger: such a text reads as nothing, as it
    // does from a device.
    if (text.size() > K_PROJECT_MAX_BYTES)
        return {};
    return readIniText(text, utf8);
}

// Settings objects of the format.

namespace {

bool readDevice(QIODevice &device, QSettings::SettingsMap &map, bool utf8)
{
    // An endless device put in a file's place must not fill the memory.
    QByteArray text;
    if (readAtMost(device, K_PROJECT_MAX_BYTES, text) != E_READ_OK)
        return false;
    const QSettings::SettingsMap read = readIniText(text, utf8);
    for (auto it = read.constBegin(); it != read.constEnd(); ++it)
        map.insert(it.key(), it.value());
    return true;
}

bool writeDevice(QIODevice &device, const QSettings::SettingsMap &map, bool utf8)
{
    QByteArray text;
    return writeIniText(map, utf8, text) && device.write(text) == text.size();
}

bool readLatin1(QIODevice &device, QSettings::SettingsMap &map)
{
    return readDevice(device, map, false);
}

bool writeLatin1(QIODevice &device, const QSettings::SettingsMap &map)
{
    return writeDevice(device, map, false);
}

bool readUtf8(QIODevice &device, QSettings::SettingsMap &map)
{
    return readDevice(device, map, true);
}

bool writeUtf8(QIODevice &device, const QSettings::SettingsMap &map)
{
    return writeDevice(device, map, true);
}

// Reads as the format does, but never writes: a settings object of it
// keeps its changes in memory.
bool refuseWrite(QIODevice &, const QSettings::SettingsMap &)
{
    return false;
}

} // namespace

QSettings::Format textIniFormat(bool utf8)
{
    // Registered on first use; the standalone INI is read during static
    // initialisation, so no global may hold these.
    static const QSettings::Format latin1 =
        QSettings::registerFormat(QStringLiteral("ini"), readLatin1, writeLatin1);
    static const QSettings::Format utf8Format =
        QSettings::registerFormat(QStringLiteral("ini"), readUtf8, writeUtf8);
    return utf8 ? utf8Format : latin1;
}

QSettings::Format textIniReadOnlyFormat(bool utf8)
{
    static const QSettings::Format latin1 =
        QSettings::registerFormat(QStringLiteral("ini"), readLatin1, refuseWrite);
    static const QSettings::Format utf8Format =
        QSettings::registerFormat(QStringLiteral("ini"), readUtf8, refuseWrite);
    return utf8 ? utf8Format : latin1;
}

void fillSettings(QSettings &settings, const QSettings::SettingsMap &map)
{
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        settings.setValue(it.key(), it.value());
}

QSettings::SettingsMap settingsMapOf(QSettings &settings)
{
    QSettings::SettingsMap map;
    const QString group = settings.group();
    while (!settings.group().isEmpty())
        settings.endGroup();
    for (const QString &key : settings.allKeys())
        map.insert(key, settings.value(key));
    if (!group.isEmpty())
        settings.beginGroup(group);
    return map;
}

QString inMemorySettingsPath()
{
    // In a folder that does not exist, so that nothing is ever created there;
    // a name of its own each time, so that no settings object shares another
    // one's unwritten changes.
    return QDir::tempPath() + QStringLiteral("/.taloryn-in-memory-%1/settings.ini")
                                  .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
}
