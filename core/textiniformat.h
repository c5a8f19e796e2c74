// The INI settings format of the program's own files (project files,
// "config.ini", the standalone INI): Qt's INI syntax, but a value is only ever
// text, a list of texts or one of the plain forms our files hold (byte array,
// size, point, rectangle). Qt's own INI reader decodes "@Variant(...)" values
// from a stream, where one hand-edited line can ask for an allocation of any
// size; here such a value stays text and fails the key's validation. The
// text is read by core/inireader and written by core/iniwriter.
#pragma once

#include <QSettings>

// utf8: read and write the file text as UTF-8 (as setIniCodec("UTF-8")),
// else as Latin-1 with escapes (Qt's INI format without a codec).
QSettings::Format textIniFormat(bool utf8);

// The same format for a settings object that must never write its file
// itself: its changes stay in memory, and the caller writes
// settingsMapOf() through writeSettingsFile.
QSettings::Format textIniReadOnlyFormat(bool utf8);

// The one way settings held in memory reach a file: the text of map, made in
// memory, put in place by writeFileChecked. A text longer than maxBytes, the
// bound the file's reader applies, is refused with a warning and the old
// file kept, so that the program never writes a file it would refuse to read.
bool writeSettingsFile(const QString &path, const QSettings::SettingsMap &map, bool utf8,
                       qint64 maxBytes);

// Sets every key of map in settings (at the top level).
void fillSettings(QSettings &settings, const QSettings::SettingsMap &map);

// Every key of settings (whatever its current group) with its value.
QSettings::SettingsMap settingsMapOf(QSettings &settings);

// The keys and values the format reads from text.
QSettings::SettingsMap textIniMapOf(const QByteArray &text, bool utf8);

// A settings file name of the read-only format for a settings object that
// lives in memory only: never created, never shared with another object.
QString inMemorySettingsPath();
