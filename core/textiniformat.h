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
