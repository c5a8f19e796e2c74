// Plain file access for tests that plant files or compare them byte for byte.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The whole file, or "<unreadable>" so that a missing file never equals an
// empty one.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline bool putFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}
