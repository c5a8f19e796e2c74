// The catalogue check on its own, without the menu: what it says it found in
// a damaged catalogue, and where.
#include "core/qmcatalogue.h"
#include "hextest.h"
#include "qmbytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTranslator>

namespace {

// The French file as the build makes it.
QByteArray builtFrench()
{
    // The path comes from HEX_BINARY_DIR; when that variable is unset, the path starts at /app.
    return readWhole(QString::fromLocal8Bit(qgetenv("HEX_BINARY_DIR")) +
                     QStringLiteral("/app/languages/Taloryn_fr.qm"));
}

} // namespace

class TestQmCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void builtCatalogueIsAccepted()
    {
        const QByteArray qm = builtFrench();
        // A file this small could not be the built catalogue, so a missing or empty file fails
        // here instead of inside the check.
        QVERIFY(qm.size() > 1000);
        // why is preset, and it must keep that value on success, which shows the check writes a
        // reason only when it fails.
        QString why = QStringLiteral("untouched");
        QVERIFY2(checkQmCatalogue(qm, &why), qPrintable(why));
        QCOMPARE(why, QStringLiteral("untouched"));
        // Passing no reason pointer must give the same verdict.
        QVERIFY(checkQmCatalogue(qm));
    }

    // Offsets are those of the messages block, found by walking the file by
    // hand in the test.
    void reasonSaysWhatWasFound_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        const QByteArray qm = builtFrench();
        const Block hashes = blockOf(qm, kHashesTag);
        const Block messages = blockOf(qm, kMessagesTag);
        // At least 16 bytes of hashes are needed because the rows edit entries 0 and 1. Entries
        // are 8 bytes apart with the offset in the second half, so entry 0's offset is at +4 and
        // entry 1's at +12.
        QVERIFY(hashes.length >= 16 && messages.length > 100);
        const LastField last = lastFieldOf(qm);
        QVERIFY(last.record > 0 && last.tag > last.record);
        // The first record opens with a translation: tag 3 and its length.
        QCOMPARE(int(qm.at(messages.start)), 3);
        const quint32 firstTextLength =
            qFromBigEndian<quint32>(qm.constData() + messages.start + 1);

        QTest::newRow("hash entry inside a record")
            << withBigEndian(qm, hashes.start + 4, 1)
            << "hash entry 0 points inside a message record, not at its start: offset 1";
        // An offset equal to the block's length points one byte past its end.
        QTest::newRow("hash entry past the messages")
            << withBigEndian(qm, hashes.start + 12, messages.length)
            << QStringLiteral("hash entry 1 points past the messages block: offset %1 of %1 bytes")
                   .arg(messages.length);
        // The last text starts at last.tag + 5, after its tag byte and four length bytes, and
        // claims 16 bytes more than the block has left. For example, with a 5000-byte block and a
        // text at 4990, 10 bytes are left and 26 are claimed.
        QTest::newRow("last text past the messages")
            << lastTextPastTheMessages(qm, 16)
            << QStringLiteral("text of %1 bytes at %2 runs past the end of the messages block "
                              "(%3 bytes)")
                   .arg(messages.length - quint32(last.tag + 5) + 16)
                   .arg(last.tag + 5)
                   .arg(messages.length);
        // The block is expected to end at last.tag + 3, so only two of the four length bytes after
        // the tag fit inside it.
        QTest::newRow("last length past the messages")
            << lastLengthPastTheMessages(qm)
            << QStringLiteral("length of tag %1 at %2 runs past the end of the messages block "
                              "(%3 bytes)")
                   .arg(last.tagValue)
                   .arg(last.tag)
                   .arg(last.tag + 3);
        // Dropping the block's last byte removes the final record's end tag and leaves the block
        // one byte shorter.
        QTest::newRow("last end tag missing")
            << withMessages(qm, messagesOf(qm).chopped(1))
            << QStringLiteral("message record at %1 has no end tag before the end of the "
                              "messages block (%2 bytes)")
                   .arg(last.record)
                   .arg(messages.length - 1);
        QTest::newRow("unknown tag")
            << flipped(qm, messages.start) << "unknown tag 252 at 0 in the message record at 0";
        // Subtracting one from an even length makes the first translation's length odd.
        QTest::newRow("odd translation")
            << withBigEndian(qm, messages.start + 1, firstTextLength - 1)
            << QStringLiteral("translation of an odd length, %1 bytes, at 5")
                   .arg(firstTextLength - 1);
        QTest::newRow("not a catalogue")
            << QByteArray("plain text, long enough for a magic number")
            << "no translation catalogue: the file does not start with the catalogue's magic "
               "number";
    }

    void reasonSaysWhatWasFound()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QString why;
        // The verdict must be the same with and without a reason pointer, and loading from a file
        // must report the same reason as checking the bytes.
        QVERIFY(!checkQmCatalogue(content, &why));
        QCOMPARE(why, reason);
        QVERIFY(!checkQmCatalogue(content)); // no reason asked for
        QTranslator translator;
        QByteArray storage;
        // The temporary folder and the damaged file are removed when the slot ends.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("damaged.qm"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        file.close();
        why.clear();
        QVERIFY(!loadQmCatalogue(path, translator, storage, &why));
        QCOMPARE(why, reason);
        // A rejected catalogue must leave the translator without any loaded translations.
        QVERIFY(translator.isEmpty());
    }
};

HEX_TEST_MAIN_CORE(TestQmCatalogue)
#include "tst_qmcatalogue.moc"
