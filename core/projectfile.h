#pragma once

#include <QString>

// Project file (INI text, ".taloryn") holding G_Project.

#include "core/checkedwrite.h"

// Writes the whole of G_Project to path before returning, with the writer's
// result (NotWritten for a path refused before the write); the caller acts
// on it as core/checkedwrite.h says. The record itself is not changed.
// reason, when given, gets the bare reason of a refusal, a failure or a
// failed sync, for a message to the user; the log has it either way.
E_WRITE_RESULT saveProjectFile(const QString &path, QString *reason = nullptr);

// Reads path into G_Project, repairing bad values in the file on the way.
// A missing file is read as all defaults (and created with them). A file
// that is there but cannot be read (it may not be opened, the read fails, a
// folder on the way may not be searched) is refused with a warning pop-up
// that gives the system's reason, unless sayUnreadable is false (the start
// has already named it). Anything else that is no project (a file without
// a top-level "Version", one larger than a project can be, a folder or a
// FIFO) is refused with the invalid-project pop-up. A refusal leaves
// G_Project unchanged (result false).
bool loadProjectFile(const QString &path, bool sayUnreadable = true);
