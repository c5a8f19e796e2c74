#include "core/appconfig.h"

#include "core/boundedread.h"
#include "core/checkedwrite.h"
#include "core/settingsglobals.h"
#include "core/settingsreader.h"
#include "core/textiniformat.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryFile>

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
void readConfig(QSettings &settings, bool writeBack)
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
void writeConfig(QSettings &settings, const ST_APP_CONFIG &config)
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

// The keys of a complete "config.ini", without their groups.
QStringList allConfigKeys()
{
    QStringList keys{QStringLiteral("Version"),     QStringLiteral("Language"),
                     QStringLiteral("Unit_trans"),  QStringLiteral("Unit_rot"),
                     QStringLiteral("Digit_trans"), QStringLiteral("Digit_rot")};
    for (const SwitchField &entry : kWriteOrder3D)
        keys << QString::fromLatin1(entry.key);
    keys << QStringLiteral("Debug") << QStringLiteral("mainWindowGeometry")
         << QStringLiteral("mainWindowState") << QStringLiteral("WindowSize");
    return keys;
}

// The settings library does not notice a short write (a full disk): it
// reports success for a file cut off in the middle. Each key sits at the
// start of its own line and every line ends with a line feed, so a cut text
// lacks a key or its last line end.
bool isWholeIniText(const QByteArray &text, const QStringList &keys)
{
    if (!text.endsWith('\n'))
        return false;
    const QByteArray lines = '\n' + text;
    for (const QString &key : keys) {
        if (!lines.contains('\n' + key.toUtf8() + '='))
            return false;
    }
    return true;
}

} // namespace

void loadConfig()
{
    const E_READ_STATUS kind = checkRegularFile(G_ConfigPath);
    if (kind == E_READ_MISSING) {
        saveConfig();
        return;
    }

    // Repairs are made in a staging copy and put in place only when it was
    // written whole, so a failed write-back leaves the file as it was.
    QByteArray before;
    const E_READ_STATUS read = readRegularFile(G_ConfigPath, K_SETTINGS_MAX_BYTES, before);
    if (read == E_READ_NOT_REGULAR || read == E_READ_TOO_LARGE) {
        // A FIFO would block the start and a device never end: no
        // configuration, so the defaults hold and the file is left alone.
        qWarning().noquote() << readProblemText(read, G_ConfigPath, K_SETTINGS_MAX_BYTES);
        return;
    }

    QTemporaryFile staging(G_ConfigPath + QStringLiteral(".XXXXXX"));
    if (!staging.open() || staging.write(before) != before.size() || !staging.flush()) {
        // No room beside the file: repair in memory only and leave the file
        // untouched rather than risk writing half of it.
        QSettings settings(G_ConfigPath, textIniFormat(true));
        readConfig(settings, false);
        return;
    }
    const QString stagingPath = staging.fileName();
    staging.close();
    {
        QSettings settings(stagingPath, textIniFormat(true));
        readConfig(settings, true);
    }
    QFile stagedFile(stagingPath);
    if (!stagedFile.open(QIODevice::ReadOnly))
        return;
    const QByteArray after = stagedFile.readAll();
    if (after != before && isWholeIniText(after, allConfigKeys()))
        writeFileChecked(G_ConfigPath, after);
}

void saveConfig()
{
    // The configuration is written to a staging file beside "config.ini",
    // checked, then put in place through a temporary file and a rename: a
    // failed write leaves the old file whole.
    bool written = false;
    QDir().mkpath(QFileInfo(G_ConfigPath).absolutePath()); // as the settings library would
    {
        QTemporaryFile staging(G_ConfigPath + QStringLiteral(".XXXXXX"));
        if (staging.open()) {
            const QString stagingPath = staging.fileName();
            staging.close();
            QSettings::Status status = QSettings::AccessError;
            {
                QSettings settings(stagingPath, textIniFormat(true));
                settings.clear();
                writeConfig(settings, G_AppConfig);
                settings.sync();
                status = settings.status();
            }
            QByteArray text;
            QFile stagedFile(stagingPath);
            if (status == QSettings::NoError && stagedFile.open(QIODevice::ReadOnly))
                text = stagedFile.readAll();
            if (isWholeIniText(text, allConfigKeys()))
                written = writeFileChecked(G_ConfigPath, text);
        }
    }
    // Report a failure instead of losing the configuration silently; the
    // values stay in memory for the run.
    if (!written)
        qWarning() << QStringLiteral("Failed to write configuration file '%1'").arg(G_ConfigPath);
}
