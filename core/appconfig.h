// Application configuration: the program's own settings and "config.ini".
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// Fields named after their keys; the ones whose key starts with a digit carry
// a leading underscore (_3D_Floor is the key "3D_Floor").
struct ST_APP_CONFIG
{
    QString Language = QStringLiteral("en");
    QString Unit_trans = QStringLiteral("mm");
    QString Unit_rot = QStringLiteral("deg");
    int Digit_trans = 3;
    int Digit_rot = 3;
    bool _3D_Floor = false;
    bool _3D_MachineCS = false;
    bool _3D_PlatformCS = false;
    bool _3D_UserCS = true;
    bool _3D_ObjectCS = true;
    bool _3D_PlayloadCOG = true;
    bool _3D_FixedPlatform = true;
    bool _3D_MobilePlatform = true;
    bool _3D_Actuator = true;
    bool _3D_GravityVct = true;
    bool _3D_Description = false;
    bool _3D_ProjectParameters = true;
    bool _3D_Position = true;
    bool _3D_Advanced = false; // not stored: lives for the run only
    bool Debug = false;
    QByteArray mainWindowGeometry;
    QByteArray mainWindowState;
    QSize WindowSize = QSize(-1, -1);
    // From the standalone INI beside the program; never written to config.ini.
    int user = 0;
    QString ip;
    QString color = QStringLiteral("#FFFFFF");
};

extern ST_APP_CONFIG G_AppConfig; // defined with the other settings globals

// Version of the "config.ini" format.
inline const char *const CONFIG_VERSION = "1.1";

// Stores G_DesktopSize (needs the application object), then loadConfig().
void initConfig();
// Reads G_ConfigPath into G_AppConfig, repairing bad values in the file;
// writes a file with the current values when none exists (one info line).
// A file that is there but cannot be read (permissions, an I/O error, too
// large, not a regular file) leaves the defaults in memory with a warning,
// and is not written by this run at all, saveConfig included.
void loadConfig();
// Writes G_AppConfig to G_ConfigPath, replacing its whole content; logs a
// warning when the file cannot be written or is not to be written.
void saveConfig();
