// One way for every file the program writes to reach the disk.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

// Puts content in place of the file at path. True only once every byte has
// been written and flushed to the disk; the old file is replaced only then.
// On any failure the old file is left byte for byte, nothing is left beside
// it, and a warning naming path and reason is logged (the caller shows its
// own message). A path that is, or links to, anything but a regular file (a
// FIFO, a device, a folder, a link to nothing) is never written or followed.
// permissions, when given, are set on the new file before it takes the old
// one's place, never on a file the call did not write.
bool writeFileChecked(const QString &path, const QByteArray &content,
                      std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// Empty when path is missing or a regular file (or a link to one), else why
// the program must not replace what is there.
QString nonRegularFileReason(const QString &path);

// A write past a file-size limit then fails with an error that the writer
// reports, instead of the signal ending the process.
void ignoreFileSizeLimitSignal();
