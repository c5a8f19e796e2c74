// The program's translation files beside the test program, where the
// program looks for them: laid out from the build's, or written by a case.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

inline QString hexLanguagesFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/languages");
}

inline QString hexFrenchQmPath()
{
    return hexLanguagesFolder() + QStringLiteral("/Taloryn_fr.qm");
}

// The French file as the build makes it.
inline QString hexBuiltFrenchQm()
{
    return QString::fromLocal8Bit(qgetenv("HEX_BINARY_DIR")) +
           QStringLiteral("/app/languages/Taloryn_fr.qm");
}

inline void hexRemoveLanguages()
{
    QDir(hexLanguagesFolder()).removeRecursively();
}

inline bool hexInstallFrenchFile()
{
    hexRemoveLanguages();
    QDir().mkpath(hexLanguagesFolder());
    return QFile::copy(hexBuiltFrenchQm(), hexFrenchQmPath());
}

inline bool hexWriteFrenchFile(const QByteArray &bytes)
{
    hexRemoveLanguages();
    QDir().mkpath(hexLanguagesFolder());
    QFile file(hexFrenchQmPath());
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
