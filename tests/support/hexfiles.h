// Plain file access for tests that plant files or compare them byte for byte.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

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

// Every entry under folder, hidden ones too, as relative paths; links are
// listed, never followed.
inline QStringList fileTree(const QString &folder)
{
    QStringList out;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        out << entry.fileName();
        if (entry.isDir() && !entry.isSymLink()) {
            for (const QString &inner : fileTree(entry.absoluteFilePath()))
                out << entry.fileName() + QLatin1Char('/') + inner;
        }
    }
    return out;
}
