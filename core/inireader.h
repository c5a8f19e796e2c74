// The reader of the INI text of the program's settings files (project files,
// "config.ini", the standalone INI). The rules it follows are at the top of
// inireader.cpp.
#pragma once

#include <QByteArray>
#include <QVariantMap>

// Reads into map the keys ("Section/key", a top-level key without a section)
// and values that text holds. utf8: the text is UTF-8 (as Qt's
// setIniCodec("UTF-8")), else Latin-1 with escapes; a text that starts with a
// UTF-8 byte-order mark is UTF-8 either way. A line the rules cannot read is
// skipped, so that the callers can repair what is left.
// What a read holds is bounded, not only the bytes it reads: every key holds
// its section's name, and all the keys read (a key read again counted again)
// may hold at most iniKeyCharsBound(text.size()) characters
// (core/filebounds.h). A text past it is damaged: false, and map left empty.
// Within it, a read costs memory and time in proportion to the text's size,
// the cost of a text of as many short keys at most. Qt's reader has no such
// bound.
bool readIniText(const QByteArray &text, bool utf8, QVariantMap &map);
