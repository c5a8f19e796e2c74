#pragma once

#include <QByteArray>
#include <QString>

class QTranslator;

// Compiled translation catalogues (.qm). QTranslator accepts a damaged file
// and then reads past its buffers while translating, so a catalogue is read
// and checked here before a translator gets it.

// Reads a catalogue file: a regular file (or a link to one) of at most
// K_QM_MAX_BYTES, read whole. False, with the reason in *why when why is
// given, when the path names no such file or it cannot be read.
bool readQmFile(const QString &path, QByteArray &bytes, QString *why = nullptr);

// True when the bytes form a catalogue the translator can use safely: the
// magic number, then blocks that each fit in the file; in the messages block
// every record is a run of known tags whose lengths and texts stay inside the
// block, ended by its end tag inside the block; every entry of the hash
// table points at the start of a record; the context table, when present,
// stays inside its block; and no block asks for other catalogues to be
// loaded. Otherwise *why, when given, says what was found and where.
bool checkQmCatalogue(const QByteArray &bytes, QString *why = nullptr);

// Reads and checks the catalogue at path and loads it into translator. The
// translator reads the bytes in place, so on success they are kept in
// storage (which the translator must not outlive); on failure neither
// storage nor the translator's state is relied on and *why says why.
bool loadQmCatalogue(const QString &path, QTranslator &translator, QByteArray &storage,
                     QString *why = nullptr);
