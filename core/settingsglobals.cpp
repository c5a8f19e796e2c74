// The one translation unit that defines the settings globals. Within a
// translation unit objects are initialised in the order of their definitions,
// so the initialiser object at the end runs after every global it fills.
#include "core/settingsglobals.h"

#include "core/boundedread.h"
#include "core/platform.h"
#include "core/settingsmap.h"
#include "core/settingsreader.h"
#include "core/textiniformat.h"

#include <QDebug>
#include <QDir>

// Built ahead of the ordinary globals of other translation units, so that a
// global elsewhere may be built from these.
#if defined(__GNUC__)
#define HEX_EARLY_INIT __attribute__((init_priority(200)))
#else
#define HEX_EARLY_INIT
#endif

ST_APP_CONFIG G_AppConfig HEX_EARLY_INIT;
QList<ST_LANGUAGE> G_Languages HEX_EARLY_INIT;
QStringList G_LengthUnits HEX_EARLY_INIT;
QStringList G_AngleUnits HEX_EARLY_INIT;
QString G_DataFolder HEX_EARLY_INIT;
QString G_DataFolderProblem HEX_EARLY_INIT;
QString G_ConfigPath HEX_EARLY_INIT;
ST_PROJECT G_Project HEX_EARLY_INIT;
QString G_AutosavePath HEX_EARLY_INIT;
QSize G_DesktopSize HEX_EARLY_INIT(-1, -1);
float G_DisplayScale = 1.0f;

namespace {

struct SettingsGlobalsInitialiser
{
    SettingsGlobalsInitialiser() { initSettingsGlobals(); }
};

SettingsGlobalsInitialiser s_settingsGlobalsInitialiser HEX_EARLY_INIT;

QString company()
{
    return QStringLiteral("Corvane");
}
QString product()
{
    return QStringLiteral("Taloryn");
}
QString programVersion()
{
    return QStringLiteral("1.1");
}

} // namespace

ST_LANGUAGE findLanguage(const QString &key)
{
    for (const ST_LANGUAGE &language : qAsConst(G_Languages)) {
        if (language.code == key || language.windowsLcid == key)
            return language;
    }
    qWarning() << QStringLiteral("Error : couldn't find language from '%1'").arg(key);
    return G_Languages.isEmpty() ? ST_LANGUAGE() : G_Languages.first();
}

QString resolveProgramDataFolder(const QStringList &dataLocations,
                                 const QString &dataFolderOverride, ST_APP_CONFIG &config,
                                 QString *unreachable)
{
    // Other platforms may offer fewer locations than expected; fall back to
    // the per-user location rather than index past the end.
    QString base = dataLocations.value(1);
    if (base.isEmpty())
        base = dataLocations.value(0);
    if (base.isEmpty())
        base = platformUserDataLocation();
    const QString programFolder = dataLocations.value(2);

    QString folder = base + QStringLiteral("/") + company() + QStringLiteral("/") + product() +
                     QStringLiteral("/") + programVersion();

    if (programFolder.isEmpty()) {
        qWarning("Program folder unknown: standalone settings not read");
    } else {
        const QString iniPath = QStringLiteral("%1/%2.ini").arg(programFolder, product());
        // Read once, bounded, into a settings map; a repair reaches the file
        // only through the one checked write.
        QByteArray bytes;
        const E_READ_STATUS read = readRegularFile(iniPath, K_SETTINGS_MAX_BYTES, bytes);
        if (read != E_READ_OK && read != E_READ_MISSING) {
            qWarning().noquote() << readProblemText(read, iniPath, K_SETTINGS_MAX_BYTES);
        } else if (read == E_READ_OK) {
            QString problem;
            const QVariantMap before = textIniMapOf(bytes, true, &problem);
            if (!problem.isEmpty())
                qWarning().noquote()
                    << QStringLiteral("File '%1' is read as damaged: %2").arg(iniPath, problem);
            SettingsMap ini(before);
            if (readSettingValue(ini, QStringLiteral("standalone"), false, true).toBool())
                folder = programFolder + QStringLiteral("/_ProgramData");
            config.user = readSettingInt(ini, QStringLiteral("user"), 0, 0, 2, false);
            config.ip = readSettingValue(ini, QStringLiteral("ip"), QString(), false).toString();
            config.color =
                readSettingValue(ini, QStringLiteral("color"), QStringLiteral("#FFFFFF"), false)
                    .toString();
            if (ini.toMap() != before)
                writeSettingsFile(iniPath, ini.toMap(), true, K_SETTINGS_MAX_BYTES);
        }
    }

    // An explicit data folder for this run (tests, side-by-side installs).
    if (!dataFolderOverride.isEmpty())
        folder = dataFolderOverride;

    folder = QDir::cleanPath(QDir(QDir::fromNativeSeparators(folder)).absolutePath());

    // Only a missing folder is made. One that cannot be looked up or
    // searched holds the user's files out of reach: the reason is kept, so
    // that the start names the folder rather than each file in it.
    QString why;
    E_FOLDER_STATE state = platformFolderState(folder, &why);
    if (state == E_FOLDER_STATE::Missing) {
        qInfo() << QStringLiteral("Creating folder : %1").arg(folder);
        state = platformMakeFolder(folder, &why);
        if (state != E_FOLDER_STATE::Present)
            qCritical("Critical error: failed to create \"ProgramData\" directory !");
    }
    // A name in the way (a file where a folder should be) is no matter of
    // rights; its files are then reported one by one, as before.
    if (state == E_FOLDER_STATE::OutOfReach)
        qWarning().noquote()
            << QStringLiteral("The data folder '%1' cannot be reached: %2").arg(folder, why);
    if (unreachable != nullptr)
        *unreachable = why;
    return folder;
}

QString getProgramDataFolder()
{
    return resolveProgramDataFolder(platformGenericDataLocations(), platformDataFolderOverride(),
                                    G_AppConfig, &G_DataFolderProblem);
}

void initSettingsGlobals()
{
    static bool built = false;
    if (built)
        return;
    built = true;

    G_AppConfig = ST_APP_CONFIG();
    G_Languages = {
        {QStringLiteral("en"), QStringLiteral("1033"), QStringLiteral("English")},
        {QStringLiteral("fr"), QStringLiteral("1036"), QStringLiteral("Français")},
    };
    G_LengthUnits = QStringList{QStringLiteral("m"), QStringLiteral("mm"), QStringLiteral("µm")};
    G_AngleUnits =
        QStringList{QStringLiteral("rad"), QStringLiteral("mrad"), QStringLiteral("µrad"),
                    QStringLiteral("deg"), QStringLiteral("mdeg"), QStringLiteral("sec")};
    G_DataFolder = getProgramDataFolder();
    G_ConfigPath = G_DataFolder + QStringLiteral("/config.ini");
    G_Project = ST_PROJECT();
    G_AutosavePath = G_DataFolder + QStringLiteral("/") + QStringLiteral("project_autosave") +
                     QStringLiteral(".taloryn");
}
