#pragma once

#include <QString>

// Models delivered with an installed program. "cmake --install" lays them out
// like the data folder under <prefix>/share/taloryn ("models/*.vqm",
// "objects/<model>/*.obj"), beside <prefix>/bin.

// <program folder>/../share/taloryn; empty when the program folder is unknown.
QString sharedDataFolder();

// Run at every start, under the data folder's lock and after the sweep of
// what cut writes left (core/temporaryfiles.h), which takes the folders of
// a copy that was killed. When the data folder has no "models" folder yet,
// makes it from the shared folder's models; and adds each "objects/<model>"
// folder of the shared folder that the data folder lacks, so a copy that
// failed or was cut short is made again at the next start. Each folder is
// built under a temporary name with the program's mark beside its place
// and renamed into place only once every file in it has been written and
// synced, and only while the name is free; a failed copy leaves nothing
// behind. The copied folders and files get the modes the program gives its
// other data-folder entries (0777 and 0666 less the umask). Returns false
// (with the reason logged) when a copy failed, and then puts the first
// failed copy's bare reason (the system's words where it gave them, as "No
// space left on device") in firstReason when given; true when everything
// is in place or there is nothing to copy.
bool fillDataFolderFromShared(const QString &dataFolder, const QString &sharedFolder,
                              QString *firstReason = nullptr);
