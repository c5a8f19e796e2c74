// Catalogue (.qm) bytes taken apart by hand, byte by byte, for building
// damaged copies of a real catalogue. Independent of the program's reader.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtEndian>

// Where a block lies: tag, offset of its length field and of its first
// byte, its length.
struct Block
{
    quint8 tag;
    int header;
    int start;
    quint32 length;
};

inline QList<Block> blocksOf(const QByteArray &qm)
{
    QList<Block> blocks;
    int p = 16;
    while (p + 5 <= qm.size()) {
        const quint32 length = qFromBigEndian<quint32>(qm.constData() + p + 1);
        blocks << Block{quint8(qm.at(p)), p + 1, p + 5, length};
        p += 5 + int(length);
    }
    return blocks;
}

inline Block blockOf(const QByteArray &qm, quint8 tag)
{
    for (const Block &b : blocksOf(qm))
        if (b.tag == tag)
            return b;
    return Block{0, 0, 0, 0};
}

inline QByteArray withBigEndian(QByteArray qm, int at, quint32 value)
{
    qToBigEndian(value, qm.data() + at);
    return qm;
}

inline QByteArray flipped(QByteArray qm, int at)
{
    qm[at] = char(qm.at(at) ^ 0xff);
    return qm;
}

constexpr quint8 kHashesTag = 0x42;
constexpr quint8 kMessagesTag = 0x69;

// The last field of the last message record, offsets within the messages
// block. A record is a run of (tag, 32-bit length, text) fields ended by the
// tag 1; every record of a catalogue made by lrelease has a text after each
// length.
struct LastField
{
    int record = -1; // start of the last record
    int tag = -1;    // offset of the field's tag
    quint8 tagValue = 0;
    quint32 textLength = 0;
};

inline LastField lastFieldOf(const QByteArray &qm)
{
    const Block messages = blockOf(qm, kMessagesTag);
    const char *m = qm.constData() + messages.start;
    LastField last;
    int q = 0;
    while (q < int(messages.length)) {
        last.record = q;
        while (quint8(m[q]) != 1) {
            last.tag = q;
            last.tagValue = quint8(m[q]);
            last.textLength = qFromBigEndian<quint32>(m + q + 1);
            q += 5 + int(last.textLength);
        }
        ++q;
    }
    return last;
}

// The catalogue with its messages block replaced by messages, its length
// header set to match and every other block as it was.
inline QByteArray withMessages(const QByteArray &qm, const QByteArray &messages)
{
    const Block old = blockOf(qm, kMessagesTag);
    QByteArray out = qm.left(old.start) + messages + qm.mid(old.start + int(old.length));
    qToBigEndian(quint32(messages.size()), out.data() + old.header);
    return out;
}

inline QByteArray messagesOf(const QByteArray &qm)
{
    const Block b = blockOf(qm, kMessagesTag);
    return qm.mid(b.start, int(b.length));
}

// The two ways the last record of the messages block can run past the
// block's end while every hash entry still points at a record start and
// every earlier record is whole: the length of its last text points past the
// end, or the block ends inside the last field's length.
inline QByteArray lastTextPastTheMessages(const QByteArray &qm, quint32 past)
{
    const Block messages = blockOf(qm, kMessagesTag);
    const LastField last = lastFieldOf(qm);
    const quint32 textStart = quint32(last.tag + 5);
    return withBigEndian(qm, messages.start + last.tag + 1, messages.length - textStart + past);
}

inline QByteArray lastLengthPastTheMessages(const QByteArray &qm)
{
    const LastField last = lastFieldOf(qm);
    return withMessages(qm, messagesOf(qm).left(last.tag + 3));
}

inline QByteArray readWhole(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
