#pragma once

#include <QString>

// Project file (INI text, ".taloryn") holding G_Project.

#include "core/checkedwrite.h"

// Writes the whole of G_Project to path before returning; true when the file
// was written and its folder synced. result, when given, receives the
// writer's result (NotWritten for a path refused before the write). The
// record itself is not changed.
bool saveProjectFile(const QString &path, E_WRITE_RESULT *result = nullptr);

// Reads path into G_Project, repairing bad values in the file on the way.
// A missing file is read as all defaults (and created with them); an
// existing file without a top-level "Version" is refused with a warning
// pop-up and leaves G_Project unchanged (result false).
bool loadProjectFile(const QString &path);
