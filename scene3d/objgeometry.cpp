#include "scene3d/objgeometry.h"

#include "core/boundedread.h"

#include <QDebug>
#include <QFile>
#include <QVector>

#include <cmath>

namespace {

bool finiteNumber(const QByteArray &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

} // namespace

bool objFileHasGeometry(const QString &path)
{
    // The mesh loader reads the file whole once it is accepted here: a FIFO,
    // a device or an oversized file must never reach it.
    QFile file;
    const E_READ_STATUS opened = openRegularFile(path, file);
    const qint64 size = opened == E_READ_OK ? file.size() : -1;
    if (opened != E_READ_OK || size > K_MESH_MAX_BYTES) {
        if (opened != E_READ_OPEN_FAILED && opened != E_READ_MISSING)
            qWarning().noquote() << readProblemText(opened == E_READ_OK ? E_READ_TOO_LARGE : opened,
                                                    path, K_MESH_MAX_BYTES);
        return false;
    }
    // One entry per vertex line: whether its coordinates are usable.
    QVector<bool> vertices;
    while (!file.atEnd()) {
        const QList<QByteArray> parts =
            file.readLine(K_MESH_MAX_LINE_BYTES).simplified().split(' ');
        const QByteArray &tag = parts.first();
        if (tag == "v") {
            vertices.append(parts.size() >= 4 && finiteNumber(parts.at(1)) &&
                            finiteNumber(parts.at(2)) && finiteNumber(parts.at(3)));
        } else if (tag == "f" && parts.size() >= 4) {
            bool usable = true;
            for (int i = 1; i < parts.size() && usable; ++i) {
                // "v", "v/vt", "v//vn" or "v/vt/vn"; negative counts back.
                bool ok = false;
                int index = parts.at(i).split('/').first().toInt(&ok);
                if (ok && index < 0)
                    index += vertices.size() + 1;
                usable = ok && index >= 1 && index <= vertices.size() && vertices.at(index - 1);
            }
            if (usable)
                return true;
        }
    }
    return false;
}
