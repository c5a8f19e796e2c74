// Temporary files a write cut short (the program killed, the machine down)
// leaves beside the files the program keeps in its data folder.
#pragma once

#include <QString>
#include <QStringList>

// Removes the writer's temporary files left in dataFolder and its models/
// folder: regular files (never links, folders or anything else) named after
// a file the program writes there, a dot and six ASCII letters or digits
// ("config.ini.Xy12Ab", "models/NOVA.vqm.abcdef"). The data folder's own
// files are project_autosave.taloryn, sequence_autosave.txt,
// unsaved_work.txt, clean_exit.txt, config.ini and the
// copies of recovered work (project_autosave.recovered[-N].taloryn,
// sequence_autosave.recovered[-N].txt); in models/ an installed
// model is a name without a dot and ".vqm". Every other name is kept. Only
// the instance that holds the single-instance lock may call it, before it
// writes: another one's write in progress would lose its file. Each removal
// is logged, as is a file that could not be removed. Returns the paths
// removed.
QStringList removeWriteLeftovers(const QString &dataFolder);
