// Process-wide settings globals: data folder, languages, display units.
// All are built before main() runs, in one translation unit, in this order:
// G_AppConfig, G_Languages, G_LengthUnits, G_AngleUnits, G_DataFolder,
// G_DataFolderProblem, G_ConfigPath, G_Project, G_AutosavePath; ahead of ordinary globals of other
// translation units, which may therefore be built from them.
#pragma once

#include "core/appconfig.h"
#include "core/projectrecord.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

struct ST_LANGUAGE
{
    QString code;        // "en"
    QString windowsLcid; // "1033"
    QString displayName; // "English"
};

extern QList<ST_LANGUAGE> G_Languages; // ("en","1033","English"), ("fr","1036","Français")
extern QStringList G_LengthUnits;      // "m", "mm", "µm"
extern QStringList G_AngleUnits;       // "rad", "mrad", "µrad", "deg", "mdeg", "sec"
extern QString G_DataFolder;           // absolute, "/" separators, no trailing separator
extern QString G_DataFolderProblem;    // why G_DataFolder cannot be reached, in the system's
                                       // words ("Permission denied"); empty when it can
extern QString G_ConfigPath;           // G_DataFolder + "/config.ini"
// In the data folder: the sequence dock's autosave, and the mark a clean
// exit leaves.
inline constexpr char K_SEQUENCE_AUTOSAVE_NAME[] = "sequence_autosave.txt";
inline constexpr char K_CLEAN_EXIT_NAME[] = "clean_exit.txt";
extern QSize G_DesktopSize;            // (-1, -1) until initConfig()
extern float G_DisplayScale;           // logical DPI / 96; 1.0 at start

// The language whose code or Windows LCID equals key (exact); else entry 0
// with a warning.
ST_LANGUAGE findLanguage(const QString &key);

// Resolves the data folder (reads the standalone INI into G_AppConfig),
// creates it when missing, and puts why it cannot be reached, if so, in
// G_DataFolderProblem.
QString getProgramDataFolder();

// The resolution behind getProgramDataFolder with the platform's answers
// passed in: dataLocations as platformGenericDataLocations() gives them,
// dataFolderOverride as platformDataFolderOverride(); user, ip and color of
// the standalone INI go into config. unreachable, when given, gets why the
// folder cannot be reached (its lookup fails otherwise than for a missing
// name, it may not be searched, or it could not be made for such a
// reason), in the system's words; else it is emptied.
QString resolveProgramDataFolder(const QStringList &dataLocations,
                                 const QString &dataFolderOverride, ST_APP_CONFIG &config,
                                 QString *unreachable = nullptr);

// Builds the globals above in their order. Runs once, during static
// initialisation.
void initSettingsGlobals();
