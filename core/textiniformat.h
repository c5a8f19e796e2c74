// The INI settings files of the program (project files, "config.ini", the
// standalone INI) as text to map and back: keys "Section/key" (a top-level key
// without a section) and their values. A value is only ever text, a list of
// texts or one of the plain forms our files hold (byte array, size, point,
// rectangle): Qt's own INI reader decodes "@Variant(...)" values from a
// stream, where one hand-edited line can ask for an allocation of any size;
// here such a value stays text and fails the key's validation. The text is
// read by core/inireader and written by core/iniwriter; core/settingsmap
// holds the keys while the readers check them.
#pragma once

#include "core/checkedwrite.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// The one way settings held in memory reach a file: the text of map, made in
// memory, put in place by writeFileChecked, whose result it gives. A text
// longer than maxBytes, the bound the file's reader applies, is refused with
// a warning and the old file kept (NotWritten), so that the program never
// writes a file it would refuse to read. utf8: the text is UTF-8, else
// Latin-1 with escapes. reason, when given, gets the bare reason of a
// refusal, a failure or a failed sync, for a message to the user.
E_WRITE_RESULT writeSettingsFile(const QString &path, const QVariantMap &map, bool utf8,
                                 qint64 maxBytes, QString *reason = nullptr);

// The keys and values the format reads from text. A damaged text reads as no
// key: one larger than any file of ours, or whose keys would hold more than
// the reader's bound (inireader.h); problem, when given, then says why, and
// is empty otherwise.
QVariantMap textIniMapOf(const QByteArray &text, bool utf8, QString *problem = nullptr);
