// The writer of the INI text of the program's settings files (project files,
// "config.ini", the standalone INI). The rules it follows are at the top of
// iniwriter.cpp.
#pragma once

#include <QByteArray>
#include <QVariantMap>

// The text of map (keys "Section/key", a top-level key without a section),
// byte for byte what Qt's QSettings(IniFormat) writes for it; utf8: as with
// setIniCodec("UTF-8"), else Latin-1 with escapes. False, and text left as
// it was, when a value has a type our files never hold.
bool writeIniText(const QVariantMap &map, bool utf8, QByteArray &text);
