// The INI settings format of the program's own files (project files,
// "config.ini", the standalone INI): Qt's INI syntax, but a value is only ever
// text, a list of texts or one of the plain forms our files hold (byte array,
// size, point, rectangle). Qt's own INI reader decodes "@Variant(...)" values
// from a stream, where one hand-edited line can ask for an allocation of any
// size; here such a value stays text and fails the key's validation.
#pragma once

#include <QSettings>

// utf8: read and write the file text as UTF-8 (as setIniCodec("UTF-8")),
// else as Latin-1 with escapes (Qt's INI format without a codec).
QSettings::Format textIniFormat(bool utf8);

// The same format for a settings object that must never write its file
// itself: its changes stay in memory, and the caller writes the text of
// settingsMapOf() through writeFileChecked.
QSettings::Format textIniReadOnlyFormat(bool utf8);

// The text the format writes for map; false when it could not be made whole.
bool textIniText(const QSettings::SettingsMap &map, bool utf8, QByteArray *text);

// Every key of settings (whatever its current group) with its value.
QSettings::SettingsMap settingsMapOf(QSettings &settings);

// The keys and values the format reads from text.
QSettings::SettingsMap textIniMapOf(const QByteArray &text, bool utf8);

// A settings file name of the read-only format for a settings object that
// lives in memory only: never created, never shared with another object.
QString inMemorySettingsPath();
