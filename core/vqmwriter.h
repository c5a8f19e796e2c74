// Model parameter file writer, CRC-32 checksums, parameter text export/import
// and byte helpers.
#pragma once

#include "core/checkedwrite.h"
#include "core/paramtable.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QVariant>

// Writes the set as a parameter file through writeFileChecked, with its
// results and warnings; an empty set is NotWritten, with a warning.
E_WRITE_RESULT writeVqmFile(const ST_PARAM_TABLE &set, const QString &path);
// One record: id and size (little-endian), then size / 4 integers, size / 8
// doubles or size bytes from data. data must hold that many. False on a write error.
bool writeInt32Record(QIODevice &file, quint32 id, quint32 size, const qint32 *data);
bool writeDoubleRecord(QIODevice &file, quint32 id, quint32 size, const double *data);
bool writeByteRecord(QIODevice &file, quint32 id, quint32 size, const char *data);

QString paramTableToText(const ST_PARAM_TABLE &set);
void paramTableFromText(ST_PARAM_TABLE &set, const QString &text);
// 0 set, -1 not set.
int setParamValue(ST_PARAM_TABLE &set, int id, const QVariant &values);

// CRC-32 (IEEE 802.3, same as zlib's crc32). crc 0 starts a new checksum.
quint32 crc32Update(quint32 crc, const void *bytes, quint32 length);
// 0, or -1 on a read error.
int crc32OfStream(QIODevice &stream, quint32 &crc);
// 0, or -1 on a read error or when the stream is shorter than its 4-byte trailer.
int crc32OfStreamWithTrailer(QIODevice &stream, quint32 &crc, quint32 &stored);
// 0, or -1 when the file cannot be opened or read.
int crc32OfFile(quint32 &crc, const QByteArray &localPath);
// Appends the CRC of the file's bytes through writeFileChecked. 0 once the
// whole file is in place, also when its folder could not be synced (the
// writer's warning says so); -1 when the file cannot be read or written.
int appendCrc32ToFile(quint32 &crc, const QByteArray &localPath);
// 0, or -1 when the file cannot be opened or read or has no trailer.
int crc32OfFileWithTrailer(quint32 &crc, quint32 &stored, const QByteArray &localPath);

// Byte helpers.
void copyBytes(void *destination, const void *source, int n, bool reverse);
int swapBytes16(quint16 value);
quint32 swapBytes32(quint32 value);
double swapBytesDouble(double value);
int copy4Bytes(const void *source, void *destination);
int copy8Bytes(const void *source, void *destination);
int copyInt32Array(qint32 *destination, const qint32 *source, int n);
int copyDoubleArray(double *destination, const double *source, int n);
