// The reader of the INI text of the program's settings files (project files,
// "config.ini", the standalone INI). The rules it follows are at the top of
// inireader.cpp.
#pragma once

#include <QByteArray>
#include <QVariantMap>

// The keys ("Section/key", a top-level key without a section) and values
// that text holds. utf8: the text is UTF-8 (as Qt's setIniCodec("UTF-8")),
// else Latin-1 with escapes; a text that starts with a UTF-8 byte-order mark
// is UTF-8 either way. A line the rules cannot read is skipped, so that the
// callers can repair what is left.
QVariantMap readIniText(const QByteArray &text, bool utf8);
