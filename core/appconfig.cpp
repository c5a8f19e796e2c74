#include "core/appconfig.h"

#include "core/boundedread.h"
#include "core/settingsglobals.h"
#include "core/settingsmap.h"
#include "core/settingsreader.h"
#include "core/textiniformat.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace {

const QString kConfigFileName = QStringLiteral("config.ini");

// config.ini is edited by hand ("µm", "µrad"): read and write it as UTF-8.
// Escaped characters written without a codec still read the same.

QString configVersion()
{
    return QString::fromLatin1(CONFIG_VERSION);
}

// The 3D switches in the order they are read; keys match the field names
// without the leading underscore.
struct SwitchField
{
    const char *key;
    bool ST_APP_CONFIG::*field;
};

const SwitchField kReadOrder3D[] = {
    {"3D_Floor", &ST_APP_CONFIG::_3D_Floor},
    {"3D_MachineCS", &ST_APP_CONFIG::_3D_MachineCS},
    {"3D_PlatformCS", &ST_APP_CONFIG::_3D_PlatformCS},
    {"3D_UserCS", &ST_APP_CONFIG::_3D_UserCS},
    {"3D_ObjectCS", &ST_APP_CONFIG::_3D_ObjectCS},
    {"3D_MobilePlatform", &ST_APP_CONFIG::_3D_MobilePlatform},
    {"3D_FixedPlatform", &ST_APP_CONFIG::_3D_FixedPlatform},
    {"3D_Actuator", &ST_APP_CONFIG::_3D_Actuator},
    {"3D_PlayloadCOG", &ST_APP_CONFIG::_3D_PlayloadCOG},
    {"3D_GravityVct", &ST_APP_CONFIG::_3D_GravityVct},
    {"3D_Description", &ST_APP_CONFIG::_3D_Description},
    {"3D_ProjectParameters", &ST_APP_CONFIG::_3D_ProjectParameters},
    {"3D_Position", &ST_APP_CONFIG::_3D_Position},
};

const SwitchField kWriteOrder3D[] = {
    {"3D_Floor", &ST_APP_CONFIG::_3D_Floor},
    {"3D_FixedPlatform", &ST_APP_CONFIG::_3D_FixedPlatform},
    {"3D_MobilePlatform", &ST_APP_CONFIG::_3D_MobilePlatform},
    {"3D_Actuator", &ST_APP_CONFIG::_3D_Actuator},
    {"3D_PlayloadCOG", &ST_APP_CONFIG::_3D_PlayloadCOG},
    {"3D_GravityVct", &ST_APP_CONFIG::_3D_GravityVct},
    {"3D_MachineCS", &ST_APP_CONFIG::_3D_MachineCS},
    {"3D_PlatformCS", &ST_APP_CONFIG::_3D_PlatformCS},
    {"3D_UserCS", &ST_APP_CONFIG::_3D_UserCS},
    {"3D_ObjectCS", &ST_APP_CONFIG::_3D_ObjectCS},
    {"3D_Description", &ST_APP_CONFIG::_3D_Description},
    {"3D_ProjectParameters", &ST_APP_CONFIG::_3D_ProjectParameters},
    {"3D_Position", &ST_APP_CONFIG::_3D_Position},
};

} // namespace

void initConfig()
{
    // Without a screen (a core-only process) the desktop size stays unknown.
    QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr
                          ? QGuiApplication::primaryScreen()
                          : nullptr;
    if (screen != nullptr) {
        const QRect desktop = screen->virtualGeometry();
        G_DesktopSize =
            QSize(desktop.right() - desktop.left() + 1, desktop.bottom() - desktop.top() + 1);
    }
    loadConfig();
}

namespace {

// Reads every key into G_AppConfig; with writeBack on, repairs go back into
// settings (with the readers' warnings), else they are made in memory only.
void readConfig(SettingsMap &settings, bool writeBack)
{
    const ST_APP_CONFIG defaults;
    ST_APP_CONFIG &config = G_AppConfig;
    // Without write-back a missing key reads as invalid: take the default.
    const auto readValue = [&](const QString &key, const QVariant &defaultValue) {
        const QVariant value = readSettingValue(settings, key, defaultValue, writeBack);
        return value.isValid() ? value : defaultValue;
    };

    const QString version = readValue(QStringLiteral("Version"), configVersion()).toString();
    if (version != configVersion()) {
        qWarning() << QStringLiteral("Wrong version of '%1' file. Current : %2 / Expected : %3")
                          .arg(kConfigFileName, version, configVersion());
    }

    settings.beginGroup(QStringLiteral("HMI"));
    config.Language =
        findLanguage(readValue(QStringLiteral("Language"), defaults.Language).toString()).code;
    const QString unitTrans =
        readValue(QStringLiteral("Unit_trans"), defaults.Unit_trans).toString();
    if (G_LengthUnits.contains(unitTrans, Qt::CaseSensitive))
        config.Unit_trans = unitTrans;
    const QString unitRot = readValue(QStringLiteral("Unit_rot"), defaults.Unit_rot).toString();
    if (G_AngleUnits.contains(unitRot, Qt::CaseSensitive))
        config.Unit_rot = unitRot;
    config.Digit_trans = readSettingInt(settings, QStringLiteral("Digit_trans"),
                                        defaults.Digit_trans, 0, 20, writeBack);
    config.Digit_rot =
        readSettingInt(settings, QStringLiteral("Digit_rot"), defaults.Digit_rot, 0, 20, writeBack);
    settings.endGroup();

    settings.beginGroup(QStringLiteral("3D"));
    for (const SwitchField &entry : kReadOrder3D) {
        config.*entry.field =
            readValue(QString::fromLatin1(entry.key), defaults.*entry.field).toBool();
    }
    settings.endGroup();

    settings.beginGroup(QStringLiteral("Misc"));
    config.Debug = readValue(QStringLiteral("Debug"), defaults.Debug).toBool();
    config.mainWindowGeometry =
        readValue(QStringLiteral("mainWindowGeometry"), config.mainWindowGeometry).toByteArray();
    config.mainWindowState =
        readValue(QStringLiteral("mainWindowState"), config.mainWindowState).toByteArray();
    config.WindowSize = readValue(QStringLiteral("WindowSize"), config.WindowSize).toSize();
    settings.endGroup();
}

// Fills settings with the whole configuration.
void writeConfig(SettingsMap &settings, const ST_APP_CONFIG &config)
{
    settings.setValue(QStringLiteral("Version"), configVersion());

    settings.beginGroup(QStringLiteral("HMI"));
    settings.setValue(QStringLiteral("Language"), config.Language);
    settings.setValue(QStringLiteral("Unit_trans"), config.Unit_trans);
    settings.setValue(QStringLiteral("Unit_rot"), config.Unit_rot);
    settings.setValue(QStringLiteral("Digit_trans"), config.Digit_trans);
    settings.setValue(QStringLiteral("Digit_rot"), config.Digit_rot);
    settings.endGroup();

    settings.beginGroup(QStringLiteral("3D"));
    for (const SwitchField &entry : kWriteOrder3D)
        settings.setValue(QString::fromLatin1(entry.key), config.*entry.field);
    settings.endGroup();

    settings.beginGroup(QStringLiteral("Misc"));
    settings.setValue(QStringLiteral("Debug"), config.Debug);
    settings.setValue(QStringLiteral("mainWindowGeometry"), config.mainWindowGeometry);
    settings.setValue(QStringLiteral("mainWindowState"), config.mainWindowState);
    settings.setValue(QStringLiteral("WindowSize"), config.WindowSize);
    settings.endGroup();
}

// Set by loadConfig when a "config.ini" is there but could not be read: what
// it holds is unknown, so this run never replaces it.
bool s_configUnreadable = false;

// The whole of G_AppConfig in place of the file's content; the writer logs
// a failure or a failed sync with its reason.
E_WRITE_RESULT writeConfigFile()
{
    QDir().mkpath(QFileInfo(G_ConfigPath).absolutePath()); // as the settings library would
    SettingsMap settings;
    writeConfig(settings, G_AppConfig);
    return writeSettingsFile(G_ConfigPath, settings.toMap(), true, K_SETTINGS_MAX_BYTES);
}

} // namespace

void loadConfig()
{
    s_configUnreadable = false;
    QByteArray bytes;
    const E_READ_STATUS read = readRegularFile(G_ConfigPath, K_SETTINGS_MAX_BYTES, bytes);
    if (read == E_READ_MISSING) {
        // A first start: the defaults, without a warning per key.
        if (writeConfigFile() != E_WRITE_RESULT::NotWritten)
            qInfo().noquote() << QStringLiteral("File '%1' did not exist; it was written with "
                                                "the default values")
                                     .arg(G_ConfigPath);
        return;
    }
    if (read != E_READ_OK) {
        // A FIFO would block the start, a device never end, and a file we
        // cannot read may hold the user's settings: the defaults hold for
        // this run and the file is left alone, at exit too.
        s_configUnreadable = true;
        qWarning().noquote() << readProblemText(read, G_ConfigPath, K_SETTINGS_MAX_BYTES) +
                                    QStringLiteral("; the default settings apply for this run and "
                                                   "the file is left as it is");
        return;
    }

    // Repairs are made in the map and reach the file only through the one
    // checked write. A damaged text holds no key: it is repaired to the
    // defaults.
    QString problem;
    const QVariantMap before = textIniMapOf(bytes, true, &problem);
    if (!problem.isEmpty())
        qWarning().noquote() << QStringLiteral("File '%1' is read as damaged: %2; the default "
                                               "settings are written in its place")
                                    .arg(G_ConfigPath, problem);
    SettingsMap settings(before);
    readConfig(settings, true);
    if (settings.toMap() != before)
        writeSettingsFile(G_ConfigPath, settings.toMap(), true, K_SETTINGS_MAX_BYTES);
}

void saveConfig()
{
    if (s_configUnreadable) {
        qWarning().noquote() << QStringLiteral("Configuration file '%1' was not written: it could "
                                               "not be read at start and is left as it is")
                                    .arg(G_ConfigPath);
        return;
    }
    // Report a failure instead of losing the configuration silently; the
    // values stay in memory for the run. A file in place whose folder could
    // not be synced is written: the writer's warning says so.
    if (writeConfigFile() == E_WRITE_RESULT::NotWritten)
        qWarning() << QStringLiteral("Failed to write configuration file '%1'").arg(G_ConfigPath);
}
