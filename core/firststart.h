#pragma once

#include <QString>

// Models delivered with an installed program. "cmake --install" lays them out
// like the data folder under <prefix>/share/taloryn ("models/*.vqm",
// "objects/<model>/*.obj"), beside <prefix>/bin.

// <program folder>/../share/taloryn; empty when the program folder is unknown.
QString sharedDataFolder();

// When the data folder has no "models" folder yet, makes it from the shared
// folder's models, and adds each "objects/<model>" folder the data folder
// lacks. Each folder is built under a temporary name, every copied byte is
// read back, and only then is it renamed into place, so a failed copy leaves
// nothing behind. Returns false (with the reason logged) when a copy failed;
// true when the folder was filled or nothing had to be done.
bool fillDataFolderFromShared(const QString &dataFolder, const QString &sharedFolder);
