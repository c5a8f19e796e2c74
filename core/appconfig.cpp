#include "core/appconfig.h"

#include "core/settingsglobals.h"
#include "core/settingsreader.h"

#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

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
        G_DesktopSize = QSize(desktop.right() - desktop.left() + 1, desktop.bottom() - desktop.top() + 1);
    }
    loadConfig();
}

void loadConfig()
{
    if (!QFileInfo::exists(G_ConfigPath)) {
        saveConfig();
        return;
    }

    const ST_APP_CONFIG defaults;
    ST_APP_CONFIG &config = G_AppConfig;
    QSettings settings(G_ConfigPath, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");

    const QString version = readSettingValue(settings, QStringLiteral("Version"), configVersion(), true).toString();
    if (version != configVersion()) {
        qWarning() << QStringLiteral("Wrong version of '%1' file. Current : %2 / Expected : %3")
                          .arg(kConfigFileName, version, configVersion());
    }

    settings.beginGroup(QStringLiteral("HMI"));
    config.Language = findLanguage(readSettingValue(settings, QStringLiteral("Language"), defaults.Language, true).toString()).code;
    const QString unitTrans = readSettingValue(settings, QStringLiteral("Unit_trans"), defaults.Unit_trans, true).toString();
    if (G_LengthUnits.contains(unitTrans, Qt::CaseSensitive))
        config.Unit_trans = unitTrans;
    const QString unitRot = readSettingValue(settings, QStringLiteral("Unit_rot"), defaults.Unit_rot, true).toString();
    if (G_AngleUnits.contains(unitRot, Qt::CaseSensitive))
        config.Unit_rot = unitRot;
    config.Digit_trans = readSettingInt(settings, QStringLiteral("Digit_trans"), defaults.Digit_trans, 0, 20, true);
    config.Digit_rot = readSettingInt(settings, QStringLiteral("Digit_rot"), defaults.Digit_rot, 0, 20, true);
    settings.endGroup();

    settings.beginGroup(QStringLiteral("3D"));
    for (const SwitchField &entry : kReadOrder3D) {
        config.*entry.field =
            readSettingValue(settings, QString::fromLatin1(entry.key), defaults.*entry.field, true).toBool();
    }
    settings.endGroup();

    settings.beginGroup(QStringLiteral("Misc"));
    config.Debug = readSettingValue(settings, QStringLiteral("Debug"), defaults.Debug, true).toBool();
    config.mainWindowGeometry =
        readSettingValue(settings, QStringLiteral("mainWindowGeometry"), config.mainWindowGeometry, true).toByteArray();
    config.mainWindowState =
        readSettingValue(settings, QStringLiteral("mainWindowState"), config.mainWindowState, true).toByteArray();
    config.WindowSize = readSettingValue(settings, QStringLiteral("WindowSize"), config.WindowSize, true).toSize();
    settings.endGroup();
}

void saveConfig()
{
    const ST_APP_CONFIG &config = G_AppConfig;
    QSettings settings(G_ConfigPath, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.clear();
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

    // The settings library writes through a temporary file; report a failure
    // instead of losing the configuration silently.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qWarning() << QStringLiteral("Failed to write configuration file '%1'").arg(G_ConfigPath);
}
