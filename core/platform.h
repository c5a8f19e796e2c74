// Small platform layer: the few things the program asks of the operating
// system while its globals are built (before any application object exists).
#pragma once

#include <QString>
#include <QStringList>

// Generic data locations in the order the data-folder resolution expects:
//   [0] the per-user writable data location,
//   [1] the base folder of the data folder (per-user writable data location:
//       $XDG_DATA_HOME or ~/.local/share),
//   [2] the folder that holds the program file.
// Entries that cannot be determined are left out, so the list may be shorter.
QStringList platformGenericDataLocations();

// Data folder forced through $TALORYN_DATA_DIR (empty when unset or empty).
// When set it is used as the data folder itself, in place of
// base + "/Corvane/Taloryn/1.1".
QString platformDataFolderOverride();

// Per-user writable data location ($XDG_DATA_HOME, else ~/.local/share);
// never empty.
QString platformUserDataLocation();

// Folder of the running executable, from /proc/self/exe; works without an
// application object. Empty when it cannot be determined.
QString platformExecutableFolder();

// Name of the user: $USERNAME, else $USER, else $LOGNAME (empty values are
// skipped); empty when none is set.
QString platformUserName();

// What is at a folder's path.
enum class E_FOLDER_STATE
{
    Present,   // a folder that may be searched
    Missing,   // nothing, or a file, where it or a folder on the way should be
    OutOfReach // the system cannot look it up or search it
};

// Whether the folder is there and may be searched. For OutOfReach, why
// (when given) gets the system's reason.
E_FOLDER_STATE platformFolderState(const QString &folder, QString *why = nullptr);

// Makes the folder and the missing folders above it: Present when it is
// there afterwards; Missing when a name that is no folder is in the way;
// OutOfReach when a step failed for another reason (no right to write, a
// read-only file system), with the system's reason in why when given.
E_FOLDER_STATE platformMakeFolder(const QString &folder, QString *why = nullptr);

// The system's words for an errno code ("No space left on device").
QString platformErrorText(int code);

// The name of the account with that user id in the system's user database;
// the id's number where the database has none.
QString platformAccountName(uint uid);
