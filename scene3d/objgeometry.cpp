#include "scene3d/objgeometry.h"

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // One entry per vertex line: whether its coordinates are usable.
    QVector<bool> vertices;
    while (!file.atEnd()) {
        const QList<QByteArray> parts = file.readLine().simplified().split(' ');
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
