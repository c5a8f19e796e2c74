/*
 * Validates a compiled translation catalogue before a QTranslator gets it. The file is read whole
 * under a size cap. checkQmCatalogue then walks the block headers that follow the magic number,
 * noting where each tagged block starts and how long it is. The messages block is walked first,
 * collecting the offset of every record start, and the hash table is checked against that set; the
 * context table is checked last, when present. loadQmCatalogue chains read, check and load, and
 * hands the bytes to storage only once the translator has accepted them.
 */
#include "core/qmcatalogue.h"

#include "core/boundedread.h"
#include "core/filebounds.h"

#include <QSet>
#include <QTranslator>
#include <QtEndian>

#include <cstring>

namespace {

// Compared byte for byte with the first 16 bytes of the file; a shorter file or any differing byte
// is refused.
const unsigned char K_MAGIC[16] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                                   0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};

// Block tags of the file.
enum : quint8
{
    K_BLOCK_CONTEXTS = 0x2f,
    K_BLOCK_HASHES = 0x42,
    K_BLOCK_MESSAGES = 0x69,
    K_BLOCK_NUMERUS = 0x88,
    K_BLOCK_DEPENDENCIES = 0x96,
    K_BLOCK_LANGUAGE = 0xa7,
};

// Tags inside a message record.
enum : quint8
{
    K_TAG_END = 1,
    K_TAG_TRANSLATION = 3,
    K_TAG_OBSOLETE1 = 5,
    K_TAG_SOURCE = 6,
    K_TAG_CONTEXT = 7,
    K_TAG_COMMENT = 8,
};

// Returns false so that each check can end with return fail(...); when why is null the text is
// simply dropped.
bool fail(QString *why, const QString &text)
{
    if (why != nullptr)
        *why = text;
    return false;
}

// Walks the records one after the other; each start is noted for the hash
// table's offsets. The translator reads a record field by field until its
// end tag and trusts every length it meets, so each record must lie inside
// the block: its tags, their lengths and texts, and its end tag.
bool checkMessages(const uchar *m, quint32 length, QSet<quint32> &starts, QString *why)
{
    // q only grows and never passes length, because room is checked before each read, so the
    // subtractions length - q below cannot wrap.
    quint32 q = 0;
    while (q < length) {
        const quint32 record = q;
        // Offsets are relative to the start of the messages block, the same base that checkHashes
        // compares the hash entries against.
        starts.insert(record);
        for (;;) {
            if (q >= length)
                return fail(why, QStringLiteral("message record at %1 has no end tag before the "
                                                "end of the messages block (%2 bytes)")
                                     .arg(record)
                                     .arg(length));
            const quint8 tag = m[q++];
            if (tag == K_TAG_END)
                break;
            if (tag != K_TAG_TRANSLATION && tag != K_TAG_OBSOLETE1 && tag != K_TAG_SOURCE &&
                tag != K_TAG_CONTEXT && tag != K_TAG_COMMENT)
                return fail(why, QStringLiteral("unknown tag %1 at %2 in the message record at %3")
                                     .arg(tag)
                                     .arg(q - 1)
                                     .arg(record));
            // Written as a subtraction so that a large q cannot overflow. q <= length holds here
            // because q < length was checked before the tag byte was read.
            if (length - q < 4)
                return fail(why, QStringLiteral("length of tag %1 at %2 runs past the end of the "
                                                "messages block (%3 bytes)")
                                     .arg(tag)
                                     .arg(q - 1)
                                     .arg(length));
            const quint32 size = qFromBigEndian<quint32>(m + q);
            q += 4;
            // For this tag the four bytes are the whole field and no text follows, so size is not
            // skipped.
            if (tag == K_TAG_OBSOLETE1)
                continue;
            if (size > length - q)
                return fail(why, QStringLiteral("text of %1 bytes at %2 runs past the end of the "
                                                "messages block (%3 bytes)")
                                     .arg(size)
                                     .arg(q)
                                     .arg(length));
            // Translation text is taken in two-byte units, so an odd size is refused.
            if (tag == K_TAG_TRANSLATION && size % 2 != 0)
                return fail(why, QStringLiteral("translation of an odd length, %1 bytes, at %2")
                                     .arg(size)
                                     .arg(q));
            q += size;
        }
    }
    return true;
}

bool checkHashes(const uchar *h, quint32 length, const QSet<quint32> &starts,
                 quint32 messagesLength, QString *why)
{
    // Each entry is 8 bytes: a big-endian hash, then a big-endian offset. For example, 24 bytes
    // hold three entries.
    if (length % 8 != 0)
        return fail(
            why,
            QStringLiteral("hash table of %1 bytes, not a whole number of entries").arg(length));
    quint32 previous = 0;
    for (quint32 i = 0; i < length; i += 8) {
        const quint32 hash = qFromBigEndian<quint32>(h + i);
        // Hashes must not decrease from one entry to the next; equal neighbours are allowed.
        if (hash < previous)
            return fail(why, QStringLiteral("hash table out of order at entry %1").arg(i / 8));
        previous = hash;
        const quint32 offset = qFromBigEndian<quint32>(h + i + 4);
        if (offset >= messagesLength)
            return fail(why, QStringLiteral("hash entry %1 points past the messages block: "
                                            "offset %2 of %3 bytes")
                                 .arg(i / 8)
                                 .arg(offset)
                                 .arg(messagesLength));
        // An offset that lands inside a record, for example on a tag's length field, would be read
        // as a record starting at the wrong byte.
        if (!starts.contains(offset))
            return fail(why, QStringLiteral("hash entry %1 points inside a message record, not "
                                            "at its start: offset %2")
                                 .arg(i / 8)
                                 .arg(offset));
    }
    return true;
}

// A hash table of 16-bit offsets into lists of length-prefixed names, each
// list ended by a name of length 0.
bool checkContexts(const uchar *c, quint32 length, QString *why)
{
    if (length < 2)
        return fail(why,
                    QStringLiteral("context table of %1 byte, too short for its size").arg(length));
    // The first two bytes give the bucket count, and a table of 2-byte bucket offsets follows
    // them.
    const quint32 buckets = qFromBigEndian<quint16>(c);
    if (buckets == 0 || 2 + 2 * buckets > length)
        return fail(
            why,
            QStringLiteral("context table of %1 buckets in %2 bytes").arg(buckets).arg(length));
    for (quint32 b = 0; b < buckets; ++b) {
        const quint32 offset = qFromBigEndian<quint16>(c + 2 + 2 * b);
        if (offset == 0)
            continue;
        // Bucket offsets count 2-byte units from the end of the offset table, and an offset of 0
        // marks an empty bucket. With 3 buckets the table ends at byte 8, so an offset of 5 points
        // to byte 18.
        const quint32 list = 2 + 2 * buckets + 2 * offset;
        if (list >= length)
            return fail(why, QStringLiteral("context bucket %1 points past its block: byte %2 "
                                            "of %3")
                                 .arg(b)
                                 .arg(list)
                                 .arg(length));
        quint32 p = list;
        for (;;) {
            if (p >= length)
                return fail(why, QStringLiteral("context names of bucket %1 have no end before "
                                                "the end of their block")
                                     .arg(b));
            // Each name is a one-byte length followed by its bytes; a length of 0 ends the
            // bucket's list.
            const quint32 size = c[p++];
            if (size == 0)
                break;
            if (size > length - p)
                return fail(why, QStringLiteral("context name of %1 bytes at %2 runs past the "
                                                "end of its block (%3 bytes)")
                                     .arg(size)
                                     .arg(p)
                                     .arg(length));
            p += size;
        }
    }
    return true;
}

} // namespace

bool readQmFile(const QString &path, QByteArray &bytes, QString *why)
{
    // No blocking open and a bounded read: a FIFO or a device put in place of
    // the file must not hang the start.
    const E_READ_STATUS status = readRegularFile(path, K_QM_MAX_BYTES, bytes);
    // fail runs only when the status is not E_READ_OK, turning the read status into a message that
    // names the path and the size cap.
    return status == E_READ_OK || fail(why, readProblemText(status, path, K_QM_MAX_BYTES));
}

bool checkQmCatalogue(const QByteArray &bytes, QString *why)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const quint32 size = quint32(bytes.size());
    if (size < sizeof K_MAGIC || std::memcmp(data, K_MAGIC, sizeof K_MAGIC) != 0)
        return fail(why, QStringLiteral("no translation catalogue: the file does not start with "
                                        "the catalogue's magic number"));

    // Indexed by the tag byte itself, so 256 slots cover every quint8 tag; a null pointer means
    // that block has not been seen.
    const uchar *blocks[256] = {};
    quint32 lengths[256] = {};
    quint32 p = sizeof K_MAGIC;
    while (p < size) {
        // Each block header is five bytes: the tag, then a big-endian 32-bit length.
        if (size - p < 5)
            return fail(why,
                        QStringLiteral("block header at %1 cut by the end of the file").arg(p));
        const quint8 tag = data[p];
        const quint32 length = qFromBigEndian<quint32>(data + p + 1);
        p += 5;
        if (tag != K_BLOCK_CONTEXTS && tag != K_BLOCK_HASHES && tag != K_BLOCK_MESSAGES &&
            tag != K_BLOCK_NUMERUS && tag != K_BLOCK_LANGUAGE) {
            return fail(why, tag == K_BLOCK_DEPENDENCIES
                                 ? QStringLiteral("catalogue depends on other catalogues")
                                 : QStringLiteral("unknown block %1").arg(tag));
        }
        // Empty blocks are refused too. length is compared with the bytes left rather than added
        // to p, so the sum cannot wrap.
        if (length == 0 || length > size - p)
            return fail(why, QStringLiteral("block %1 of %2 bytes in a file of %3")
                                 .arg(tag)
                                 .arg(length)
                                 .arg(size));
        // A repeated block is refused rather than letting the later one replace the first.
        if (blocks[tag] != nullptr)
            return fail(why, QStringLiteral("block %1 twice").arg(tag));
        blocks[tag] = data + p;
        lengths[tag] = length;
        p += length;
    }

    // Messages and hashes are required. Numerus and language blocks are accepted, but nothing
    // inside them is checked.
    if (blocks[K_BLOCK_MESSAGES] == nullptr)
        return fail(why, QStringLiteral("no messages block"));
    if (blocks[K_BLOCK_HASHES] == nullptr)
        return fail(why, QStringLiteral("no hash table"));
    QSet<quint32> starts;
    // Messages are checked first because the hash check needs the set of record starts.
    if (!checkMessages(blocks[K_BLOCK_MESSAGES], lengths[K_BLOCK_MESSAGES], starts, why))
        return false;
    if (!checkHashes(blocks[K_BLOCK_HASHES], lengths[K_BLOCK_HASHES], starts,
                     lengths[K_BLOCK_MESSAGES], why))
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
    if (!readQmFile(path, bytes, why) || !checkQmCatalogue(bytes, why))
        return false;
    // storage is assigned only after the translator has accepted the bytes, so a failed load
    // leaves storage as the caller passed it.
    if (!translator.load(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size()))
        return fail(why, QStringLiteral("the translator refused the catalogue"));
    storage = bytes; // shares the buffer the translator reads
    return true;
}
