// A check of Wavefront .obj files before they are handed to the mesh loader,
// which reports a file without geometry as ready and draws nothing.
#pragma once

#include <QString>

// True when the file holds at least one face whose corners all name vertices
// of the file with three finite coordinates.
bool objFileHasGeometry(const QString &path);
