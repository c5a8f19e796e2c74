/*
 * Turns a parameter table into a binary file of records, each an id and a byte size as
 * little-endian 32-bit words followed by that many bytes of integers, doubles or text, composed in
 * a QBuffer and handed whole to writeFileChecked. The same table also goes to and from a text form
 * of one tab-separated line per parameter, where setParamValue parses each value list into the
 * parameter's typed storage. A table-driven CRC-32 runs over memory, streams and files, and
 * appendCrc32ToFile adds a four-byte little-endian trailer that crc32OfFileWithTrailer later keeps
 * apart from the body. The rest are plain byte copy and swap helpers.
 */
#include "core/vqmwriter.h"

#include "core/checkedwrite.h"

#include <QBuffer>
#include <QFile>
#include <QVector>
#include <QtEndian>

#include <array>
#include <cstdio>
#include <cstring>

namespace {

// A zero size succeeds without calling write, so empty records and zero padding need no device
// call and data is not read.
bool writeAll(QIODevice &file, const char *data, qint64 size)
{
    return size == 0 || file.write(data, size) == size;
}

// Eight bytes: id, then size, each as four little-endian bytes; id 7 and size 12 give 07 00 00 00
// 0C 00 00 00.
bool writeRecordHeader(QIODevice &file, quint32 id, quint32 size)
{
    char head[8];
    qToLittleEndian<quint32>(id, head);
    qToLittleEndian<quint32>(size, head + 4);
    return writeAll(file, head, 8);
}

// Bytes of size that whole elements do not cover are written as zeros, so the
// data always matches the size in the header.
bool writePadding(QIODevice &file, quint32 bytes)
{
    // Callers pass size % 4 or size % 8, so at most seven bytes are asked for and eight zeros
    // always suffice.
    static const char zeros[8] = {};
    return writeAll(file, zeros, bytes);
}

// Returns exactly n elements (none when n is negative): data's first ones, then zeros. Data {5, 6}
// with n 3 gives {5, 6, 0}; data {5, 6, 7, 8} with n 2 gives {5, 6}. The record writers can thus
// read size / 4 or size / 8 elements whatever the parameter holds.
template <typename T>
QVector<T> paddedCopy(const QVector<T> &data, int n)
{
    QVector<T> out(qMax(n, 0), T(0));
    std::copy(data.cbegin(), data.cbegin() + qMin(data.size(), out.size()), out.begin());
    return out;
}

// Byte table for the reflected CRC-32 named in the header: entry n is n after eight shift steps,
// each xoring in the polynomial when the bit shifted out is set.
std::array<quint32, 256> makeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
        table[n] = c;
    }
    return table;
}

void reportReadError()
{
    std::fputs("error reading file\n", stderr);
}

// Chunk size read by the CRC stream functions into a stack buffer.
constexpr qint64 CRC_CHUNK = 8192;

} // namespace

// Size 10 writes the header, two integers (8 bytes) and two zero bytes, so exactly ten bytes
// follow the header, as its size says.
bool writeInt32Record(QIODevice &file, quint32 id, quint32 size, const qint32 *data)
{
    if (!writeRecordHeader(file, id, size))
        return false;
    for (quint32 i = 0; i < size / 4; ++i) {
        char raw[4];
        qToLittleEndian<qint32>(data[i], raw);
        if (!writeAll(file, raw, 4))
            return false;
    }
    return writePadding(file, size % 4);
}

// memcpy moves the double's bit pattern unchanged into an integer, which is then stored
// little-endian; size 20 writes two doubles and four zero bytes.
bool writeDoubleRecord(QIODevice &file, quint32 id, quint32 size, const double *data)
{
    if (!writeRecordHeader(file, id, size))
        return false;
    for (quint32 i = 0; i < size / 8; ++i) {
        quint64 bits = 0;
        std::memcpy(&bits, &data[i], 8);
        char raw[8];
        qToLittleEndian<quint64>(bits, raw);
        if (!writeAll(file, raw, 8))
            return false;
    }
    return writePadding(file, size % 8);
}

// data must hold size bytes; no padding is added here.
bool writeByteRecord(QIODevice &file, quint32 id, quint32 size, const char *data)
{
    return writeRecordHeader(file, id, size) && writeAll(file, data, size);
}

E_WRITE_RESULT writeVqmFile(const ST_PARAM_TABLE &set, const QString &path)
{
    if (set.ids.isEmpty()) {
        qWarning("Error: Failed to write file: structure empty");
        return E_WRITE_RESULT::NotWritten;
    }
    // Composed in memory, then written beside the target and renamed over it:
    // a failed write keeps the old file.
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);

    // Records follow the order of set.ids; an id without a definition is skipped, and a parameter
    // of type none writes no record at all.
    for (const int id : set.ids) {
        const auto it = set.defs.constFind(id);
        if (it == set.defs.constEnd())
            continue;
        const ST_PARAM_DEF &def = it.value();
        // A negative byteSize counts as zero, giving a record that is a header only.
        const quint32 size = quint32(qMax(def.byteSize, 0));
        bool ok = true;
        switch (def.type) {
        case E_PARAM_TYPE_TEXT: {
            // All text values are joined with no separator in the local 8-bit encoding, then cut
            // or zero-filled to exactly size bytes: "abc" in a 5-byte field becomes a b c 0 0.
            QByteArray bytes = def.textValues.join(QString()).toLocal8Bit();
            bytes = bytes.left(int(size));
            bytes.append(QByteArray(int(size) - bytes.size(), '\0'));
            ok = writeByteRecord(file, quint32(def.id), size, bytes.constData());
            break;
        }
        case E_PARAM_TYPE_INT: {
            const QVector<qint32> data = paddedCopy(def.intData, int(size / 4));
            ok = writeInt32Record(file, quint32(def.id), size, data.constData());
            break;
        }
        case E_PARAM_TYPE_DOUBLE: {
            const QVector<double> data = paddedCopy(def.dblData, int(size / 8));
            ok = writeDoubleRecord(file, quint32(def.id), size, data.constData());
            break;
        }
        case E_PARAM_TYPE_NONE:
            break;
        }
        // The first record that fails ends the write; nothing is put in place and the composed
        // bytes are dropped.
        if (!ok)
            return E_WRITE_RESULT::NotWritten;
    }
    file.close();
    return writeFileChecked(QString::fromLocal8Bit(path.toLocal8Bit()), bytes);
}

// One line per parameter, its name then each value after a tab, lines joined by CRLF. Skipping the
// entry at the last index leaves a trailing CRLF, which paramTableFromText drops as an empty line.
QString paramTableToText(const ST_PARAM_TABLE &set)
{
    QString text;
    const int last = set.ids.size() - 1;
    for (int i = 0; i <= last; ++i) {
        const ST_PARAM_DEF def = getParamDef(set, set.ids.at(i));
        // Parameters of type none and those with an id up to 6 are left out of the text.
        if (def.type == E_PARAM_TYPE_NONE || def.id <= 6)
            continue;
        text += def.name;
        const QStringList values = def.value.toStringList();
        for (const QString &v : values) {
            text += QLatin1Char('\t');
            text += v;
        }
        if (i != last)
            text += QStringLiteral("\r\n");
    }
    return text;
}

void paramTableFromText(ST_PARAM_TABLE &set, const QString &text)
{
    // Empty lines and empty tab fields are dropped, and fields of a single space are removed,
    // before the name is taken.
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        QStringList items = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        items.removeAll(QStringLiteral(" "));
        if (items.isEmpty())
            continue;
        // The name is matched against the definitions in set.ids order, the first match winning;
        // unknown names and ids up to E_PARAM_ID_iDate are ignored.
        const QString name = items.takeFirst();
        int found = -1;
        for (const int id : qAsConst(set.ids)) {
            const auto it = set.defs.constFind(id);
            if (it != set.defs.constEnd() && it->name == name) {
                found = id;
                break;
            }
        }
        if (found == -1 || found <= E_PARAM_ID_iDate)
            continue;
        // The remaining items go over as a list; with none left, setParamValue returns -1 and
        // changes nothing.
        setParamValue(set, found, QVariant(items));
    }
}

// def.value takes the new values before the type is looked at, so a parameter of type none keeps
// them even though -1 is returned.
int setParamValue(ST_PARAM_TABLE &set, int id, const QVariant &values)
{
    const QStringList list = values.toStringList();
    auto it = set.defs.find(id);
    if (list.isEmpty() || it == set.defs.end())
        return -1;
    ST_PARAM_DEF &def = it.value();
    def.value = values;
    switch (def.type) {
    case E_PARAM_TYPE_NONE:
        return -1;
    case E_PARAM_TYPE_TEXT:
        def.textValues = list;
        return 0;
    case E_PARAM_TYPE_INT: {
        // Only the first min(count, items) entries are parsed; count 3 with items "True", "7",
        // "x", "9" stores 1, 7, 0 and ignores "9". Storage shorter than that grows to count, new
        // entries being 0; entries past n keep what they held.
        const int n = qMin(qMax(def.count, 0), list.size());
        if (def.intData.size() < n)
            def.intData.resize(def.count);
        for (int i = 0; i < n; ++i) {
            const QString &item = list.at(i);
            // "True" in any case gives 1; anything else is read as a decimal integer, and what
            // fails, "false" included, gives 0.
            if (item.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
                def.intData[i] = 1;
            } else {
                bool ok = false;
                const int v = item.toInt(&ok, 10);
                def.intData[i] = ok ? v : 0;
            }
        }
        return 0;
    }
    case E_PARAM_TYPE_DOUBLE: {
        const int n = qMin(qMax(def.count, 0), list.size());
        if (def.dblData.size() < n)
            def.dblData.resize(def.count);
        for (int i = 0; i < n; ++i) {
            bool ok = false;
            const double v = list.at(i).toDouble(&ok);
            def.dblData[i] = ok ? v : 0.0;
        }
        return 0;
    }
    }
    return -1;
}

// crc is inverted on entry and on exit, so 0 starts a sum and a result can be fed back to go on:
// the sum of "ab" equals crc32Update(crc32Update(0, "a", 1), "b", 1). Over "123456789" the result
// is the standard check value 0xCBF43926.
quint32 crc32Update(quint32 crc, const void *bytes, quint32 length)
{
    // Built once, on the first call.
    static const std::array<quint32, 256> table = makeCrcTable();
    if (length == 0)
        return crc;
    const auto *p = static_cast<const unsigned char *>(bytes);
    quint32 reg = ~crc;
    for (quint32 i = 0; i < length; ++i)
        reg = (reg >> 8) ^ table[(reg ^ p[i]) & 0xFFu];
    return ~reg;
}

// Reads to the end (a read of 0 bytes); on a read error crc holds the sum of the chunks read so
// far.
int crc32OfStream(QIODevice &stream, quint32 &crc)
{
    crc = 0;
    char buffer[CRC_CHUNK];
    for (;;) {
        const qint64 n = stream.read(buffer, CRC_CHUNK);
        if (n < 0) {
            reportReadError();
            return -1;
        }
        if (n == 0)
            break;
        crc = crc32Update(crc, buffer, quint32(n));
    }
    return 0;
}

// Reading 3 bytes and then 7: the first pass sums nothing and holds all 3; the second joins them
// to the 7, sums the first 6 of those 10 and holds the last 4. The held bytes are summed before
// the new chunk, keeping the stream's order.
int crc32OfStreamWithTrailer(QIODevice &stream, quint32 &crc, quint32 &stored)
{
    crc = 0;
    stored = 0;
    // The last four bytes seen so far are held back: they may be the trailer.
    char tail[4];
    int tailSize = 0;
    char buffer[CRC_CHUNK];
    for (;;) {
        const qint64 n = stream.read(buffer, CRC_CHUNK);
        if (n < 0) {
            reportReadError();
            crc = 0;
            return -1;
        }
        if (n == 0)
            break;
        QByteArray joined(tail, tailSize);
        joined.append(buffer, int(n));
        const int body = joined.size() - 4;
        if (body > 0)
            crc = crc32Update(crc, joined.constData(), quint32(body));
        // Four bytes are held unless the whole stream so far is shorter.
        tailSize = qMin(joined.size(), 4);
        std::memcpy(tail, joined.constData() + joined.size() - tailSize, size_t(tailSize));
    }
    if (tailSize < 4) {
        // Too short to hold a trailer: nothing can be verified.
        crc = 0;
        return -1;
    }
    // Read little-endian, as appendCrc32ToFile writes it; comparing it with crc is left to the
    // caller.
    stored = qFromLittleEndian<quint32>(tail);
    return 0;
}

int crc32OfFile(quint32 &crc, const QByteArray &localPath)
{
    crc = 0;
    // localPath is in the local 8-bit encoding and is turned back into a QString for QFile.
    QFile file(QString::fromLocal8Bit(localPath));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return crc32OfStream(file, crc);
}

int crc32OfFileWithTrailer(quint32 &crc, quint32 &stored, const QByteArray &localPath)
{
    crc = 0;
    stored = 0;
    QFile file(QString::fromLocal8Bit(localPath));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return crc32OfStreamWithTrailer(file, crc, stored);
}

int appendCrc32ToFile(quint32 &crc, const QByteArray &localPath)
{
    crc = 0;
    const QString path = QString::fromLocal8Bit(localPath);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = in.readAll();
    // readAll returning fewer bytes than the file's size counts as a read error.
    if (bytes.size() != in.size()) {
        reportReadError();
        return -1;
    }
    in.close();
    const quint32 sum = crc32Update(0, bytes.constData(), quint32(bytes.size()));

    char trailer[4];
    qToLittleEndian<quint32>(sum, trailer);
    // A whole file in place is written even when its folder could not be
    // synced; the writer's warning tells that.
    if (writeFileChecked(path, bytes + QByteArray(trailer, 4)) == E_WRITE_RESULT::NotWritten)
        return -1;
    // crc is set only after the write succeeded; on any failure it stays 0.
    crc = sum;
    return 0;
}

// Without reverse, memmove copies correctly even over overlapping ranges; with it, bytes come out
// in opposite order, 01 02 03 becoming 03 02 01. n zero or negative copies nothing.
void copyBytes(void *destination, const void *source, int n, bool reverse)
{
    if (n <= 0)
        return;
    auto *d = static_cast<unsigned char *>(destination);
    const auto *s = static_cast<const unsigned char *>(source);
    if (!reverse) {
        std::memmove(d, s, size_t(n));
        return;
    }
    for (int i = 0; i < n; ++i)
        d[i] = s[n - 1 - i];
}

int swapBytes16(quint16 value)
{
    // The swapped value is read as signed 16-bit before widening: 0x1234 returns 0x3412, but
    // 0x0080 becomes 0x8000 and returns -32768.
    return qint16(quint16((value >> 8) | (value << 8)));
}

// 0x11223344 becomes 0x44332211.
quint32 swapBytes32(quint32 value)
{
    return ((value & 0x000000FFu) << 24) | ((value & 0x0000FF00u) << 8) |
           ((value & 0x00FF0000u) >> 8) | ((value & 0xFF000000u) >> 24);
}

double swapBytesDouble(double value)
{
    double out;
    // All eight bytes reversed through copyBytes; swapping twice gives back the same bits.
    copyBytes(&out, &value, 8, true);
    return out;
}

int copy4Bytes(const void *source, void *destination)
{
    // memcpy: source and destination must not overlap. Returns 1 in every case.
    std::memcpy(destination, source, 4);
    return 1;
}

int copy8Bytes(const void *source, void *destination)
{
    std::memcpy(destination, source, 8);
    return 1;
}

int copyInt32Array(qint32 *destination, const qint32 *source, int n)
{
    // n counts elements, not bytes; n below 1 copies nothing, and 1 is returned in every case.
    if (n >= 1)
        std::memcpy(destination, source, size_t(n) * 4);
    return 1;
}

int copyDoubleArray(double *destination, const double *source, int n)
{
    if (n >= 1)
        std::memcpy(destination, source, size_t(n) * 8);
    return 1;
}
