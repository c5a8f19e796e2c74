// Plain file access for tests that plant files or compare them byte for byte.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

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

// A path in folder that a save to it refuses before any byte, for the kind
// of a refusal table: "missing folder" (name in a folder that is not
// there), "fifo" or "folder" (that entry at name), "long name" (a name of
// 300 bytes, name's first letter and extension). Empty when it cannot be
// made; any other kind gives name in folder as it is.
inline QString plantRefusedTarget(const QString &folder, const QString &name, const QString &kind)
{
    const QString path = folder + QLatin1Char('/') + name;
    if (kind == QLatin1String("missing folder"))
        return folder + QStringLiteral("/gone/") + name;
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path) ? path : QString();
    if (kind == QLatin1String("long name")) {
        const QString extension = QLatin1Char('.') + QFileInfo(name).suffix();
        return folder + QLatin1Char('/') + QString(300 - extension.size(), name.at(0)) + extension;
    }
    return path;
}
