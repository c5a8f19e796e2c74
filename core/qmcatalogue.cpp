#include "core/qmcatalogue.h"

#include "core/boundedread.h"

#include <QSet>
#include <QTranslator>

#include <cstring>

namespace {

const unsigned char K_MAGIC[16] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                                   0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};

// Block tags of the file.
enum : quint8 {
    K_BLOCK_CONTEXTS = 0x2f,
    K_BLOCK_HASHES = 0x42,
    K_BLOCK_MESSAGES = 0x69,
    K_BLOCK_NUMERUS = 0x88,
    K_BLOCK_DEPENDENCIES = 0x96,
    K_BLOCK_LANGUAGE = 0xa7,
};

// Tags inside a message record.
enum : quint8 {
    K_TAG_END = 1,
    K_TAG_TRANSLATION = 3,
    K_TAG_OBSOLETE1 = 5,
    K_TAG_SOURCE = 6,
    K_TAG_CONTEXT = 7,
    K_TAG_COMMENT = 8,
};

quint32 be32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint16 be16(const uchar *p)
{
    return quint16((p[0] << 8) | p[1]);
}

bool fail(QString *why, const QString &text)
{
    if (why != nullptr)
        *why = text;
    return false;
}

// Walks the records one after the other; each start is noted for the hash
// table's offsets.
bool checkMessages(const uchar *m, quint32 length, QSet<quint32> *starts, QString *why)
{
    quint32 q = 0;
    while (q < length) {
        starts->insert(q);
        for (;;) {
            if (q >= length)
                return fail(why, QStringLiteral("message record without its end"));
            const quint8 tag = m[q++];
            if (tag == K_TAG_END)
                break;
            if (tag != K_TAG_TRANSLATION && tag != K_TAG_OBSOLETE1 && tag != K_TAG_SOURCE &&
                tag != K_TAG_CONTEXT && tag != K_TAG_COMMENT)
                return fail(why, QStringLiteral("unknown tag %1 in a message record").arg(tag));
            if (length - q < 4)
                return fail(why, QStringLiteral("message record cut"));
            const quint32 size = be32(m + q);
            q += 4;
            if (tag == K_TAG_OBSOLETE1)
                continue;
            if (size > length - q)
                return fail(why, QStringLiteral("text longer than the messages block"));
            if (tag == K_TAG_TRANSLATION && size % 2 != 0)
                return fail(why, QStringLiteral("translation of odd length"));
            q += size;
        }
    }
    return true;
}

bool checkHashes(const uchar *h, quint32 length, const QSet<quint32> &starts, QString *why)
{
    if (length % 8 != 0)
        return fail(why, QStringLiteral("hash table of %1 bytes").arg(length));
    quint32 previous = 0;
    for (quint32 i = 0; i < length; i += 8) {
        const quint32 hash = be32(h + i);
        if (hash < previous)
            return fail(why, QStringLiteral("hash table out of order"));
        previous = hash;
        if (!starts.contains(be32(h + i + 4)))
            return fail(why, QStringLiteral("hash table points outside the messages"));
    }
    return true;
}

// A hash table of 16-bit offsets into lists of length-prefixed names.
bool checkContexts(const uchar *c, quint32 length, QString *why)
{
    if (length < 2)
        return fail(why, QStringLiteral("context table cut"));
    const quint32 buckets = be16(c);
    if (buckets == 0 || 2 + 2 * buckets > length)
        return fail(why, QStringLiteral("context table of a wrong size"));
    for (quint32 b = 0; b < buckets; ++b) {
        const quint32 offset = be16(c + 2 + 2 * b);
        if (offset == 0)
            continue;
        quint32 p = 2 + 2 * buckets + 2 * offset;
        for (;;) {
            if (p >= length)
                return fail(why, QStringLiteral("context table points outside its block"));
            const quint32 size = c[p++];
            if (size == 0)
                break;
            if (size > length - p)
                return fail(why, QStringLiteral("context name outside its block"));
            p += size;
        }
    }
    return true;
}

} // namespace

bool readQmFile(const QString &path, QByteArray *bytes, QString *why)
{
    // No blocking open and a bounded read: a FIFO or a device put in place of
    // the file must not hang the start.
    const E_READ_STATUS status = readRegularFile(path, K_QM_MAX_BYTES, *bytes);
    return status == E_READ_OK || fail(why, readProblemText(status, path, K_QM_MAX_BYTES));
}

bool checkQmCatalogue(const QByteArray &bytes, QString *why)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const quint32 size = quint32(bytes.size());
    if (size < sizeof K_MAGIC || std::memcmp(data, K_MAGIC, sizeof K_MAGIC) != 0)
        return fail(why, QStringLiteral("no translation catalogue"));

    const uchar *blocks[256] = {};
    quint32 lengths[256] = {};
    quint32 p = sizeof K_MAGIC;
    while (p < size) {
        if (size - p < 5)
            return fail(why, QStringLiteral("block header cut"));
        const quint8 tag = data[p];
        const quint32 length = be32(data + p + 1);
        p += 5;
        if (tag != K_BLOCK_CONTEXTS && tag != K_BLOCK_HASHES && tag != K_BLOCK_MESSAGES &&
            tag != K_BLOCK_NUMERUS && tag != K_BLOCK_LANGUAGE) {
            return fail(why, tag == K_BLOCK_DEPENDENCIES
                                 ? QStringLiteral("catalogue depends on other catalogues")
                                 : QStringLiteral("unknown block %1").arg(tag));
        }
        if (length == 0 || length > size - p)
            return fail(why, QStringLiteral("block %1 of %2 bytes in a file of %3")
                                 .arg(tag)
                                 .arg(length)
                                 .arg(size));
        if (blocks[tag] != nullptr)
            return fail(why, QStringLiteral("block %1 twice").arg(tag));
        blocks[tag] = data + p;
        lengths[tag] = length;
        p += length;
    }

    if (blocks[K_BLOCK_MESSAGES] == nullptr || blocks[K_BLOCK_HASHES] == nullptr)
        return fail(why, QStringLiteral("no messages"));
    QSet<quint32> starts;
    if (!checkMessages(blocks[K_BLOCK_MESSAGES], lengths[K_BLOCK_MESSAGES], &starts, why))
        return false;
    if (!checkHashes(blocks[K_BLOCK_HASHES], lengths[K_BLOCK_HASHES], starts, why))
        return false;
    if (blocks[K_BLOCK_CONTEXTS] != nullptr &&
        !checkContexts(blocks[K_BLOCK_CONTEXTS], lengths[K_BLOCK_CONTEXTS], why))
        return false;
    return true;
}

bool loadQmCatalogue(const QString &path, QTranslator &translator, QByteArray &storage,
                        QString *why)
{
    QByteArray bytes;
    if (!readQmFile(path, &bytes, why) || !checkQmCatalogue(bytes, why) ||
        !translator.load(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size()))
        return false;
    storage = bytes; // shares the buffer the translator reads
    return true;
}
