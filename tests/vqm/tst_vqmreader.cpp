// Model parameter file reader: hand-made files, value texts, and refusal of
// malformed files.
#include "core/cl_kinematicfile.h"
#include "hextest.h"
#include "vqmfixture.h"

#include <QTemporaryDir>

using namespace vqmfix;

namespace {

// Exercises the reader of model parameter files against byte images built by the vqmfix helpers,
// covering value texts, extension and version rules, malformed layouts and the size limits. Each
// case either writes its bytes to a numbered file in m_dir through fixture, or passes them
// straight to readVqmBytes or indexVqmBytes. The reader then holds one loaded index, which
// isVqmFileLoaded, loadedRecordIndex and readRecord query. readAllValues fills a copy of m_dict
// from that loaded file and leaves nothing loaded, so each set must be read after its own file and
// before the next load. zeros builds the n "0" texts returned for absent fields.
QStringList zeros(int n)
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << QStringLiteral("0");
    return l;
}

} // namespace

class TestVqmReader : public QObject
{
    Q_OBJECT

private:
    // Holds every fixture for the run; initTestCase checks that it is valid.
    QTemporaryDir m_dir;
    ST_PARAM_TABLE m_dict;
    // Counter that gives each fixture a unique name such as f1.vqm or f3.vqm.bak, so no case
    // overwrites another case's file.
    int m_n = 0;

    QString fixture(const QByteArray &bytes, const QString &suffix = QStringLiteral(".vqm"))
    {
        const QString path = m_dir.filePath(QStringLiteral("f%1%2").arg(++m_n).arg(suffix));
        // qFatal ends the whole run, because a case without its fixture could not check anything.
        if (!writeBytes(path, bytes))
            qFatal("cannot write fixture");
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        parseFormalism(m_dict, getFormalismText(1));
        // The dictionary for formalism 1 has 308 ids; ids such as 5000 used below are unknown to
        // it.
        QCOMPARE(m_dict.ids.size(), 308);
    }

    void handMadeFileGivesValueTexts()
    {
        // A valid file starts with the identifier record and then the version record; the records
        // after these test padding, truncation, missing zero bytes, duplicates, unknown ids and
        // group ids.
        QByteArray bytes = formatRecord() + versionRecord();
        // Field 24 holds 18 doubles; 1e-10 and -0.0000000004 show values smaller than nine
        // decimals printing as 0.000000000 and -0.000000000.
        bytes += record(24, f64s({0.001, -0.5, 0.025, 1e-10, 123456.789, -0.0000000004, 7, 8, 9, 10,
                                  11, 12, 13, 14, 15, 16, 17, 18}));
        bytes += record(306, i32s({7, -5}));         // 2 of 6 elements
        bytes += record(34, f64s({2.5, 99.0}));      // longer than the field
        bytes += record(126, f64s({1, 2, 3, 4, 5})); // 5 of 6 doubles
        bytes += record(26, i32s({1}));
        bytes += record(301, QByteArray("ABCDE")); // text without a zero byte
        // The text ends at its first zero byte, so the junk after it and the 245 padding bytes are
        // ignored.
        bytes += record(9, QByteArray("Hexa 1\0junk", 11) + QByteArray(245, '\0'));
        bytes += record(17, i32s({3}));
        bytes += record(17, i32s({9}));         // a second record of the same id
        bytes += record(5000, i32s({1, 2, 3})); // unknown to the dictionary
        bytes += record(23, i32s({4}));         // a group row's id
        const QString path = fixture(bytes);

        QCOMPARE(readVqmFile(path), 1);
        QVERIFY(isVqmFileLoaded());
        // 13 entries: the two header records plus the 11 appended ones, counting the duplicate,
        // the unknown id and the group id.
        QCOMPARE(loadedRecordIndex().size(), 13);
        // Copying m_dict gives a fresh set, and the next check shows that readAllValues leaves
        // nothing loaded.
        ST_PARAM_TABLE set = m_dict;
        QVERIFY(readAllValues(set));
        QVERIFY(!isVqmFileLoaded());

        const QStringList f24 = getParamValues(set, 24);
        QCOMPARE(f24.mid(0, 7),
                 (QStringList{"0.001000000", "-0.500000000", "0.025000000", "0.000000000",
                              "123456.789000000", "-0.000000000", "7.000000000"}));
        QCOMPARE(f24.last(), QStringLiteral("18.000000000"));
        // dblData keeps the exact double, while the value texts are rounded to nine decimals.
        QCOMPARE(getParamDef(set, 24).dblData.at(1), -0.5);
        // A short int record is padded with zeros up to the field's count, here from 2 values to
        // 6.
        QCOMPARE(getParamValues(set, 306), (QStringList{"7", "-5", "0", "0", "0", "0"}));
        QCOMPARE(getParamDef(set, 306).intData, (QVector<qint32>{7, -5, 0, 0, 0, 0}));
        // A record longer than its field is cut to the field's count, so 99.0 is dropped.
        QCOMPARE(getParamValues(set, 34), QStringList{"2.500000000"});
        QCOMPARE(getParamValues(set, 126),
                 (QStringList{"1.000000000", "2.000000000", "3.000000000", "4.000000000",
                              "5.000000000", "0.000000000"}));
        QCOMPARE(getParamValues(set, 26), QStringList{"1"});
        QCOMPARE(getParamValues(set, 301), QStringList{"ABCDE"});
        QCOMPARE(getParamDef(set, 301).textValues, QStringList{"ABCDE"});
        QCOMPARE(getParamValues(set, 9), QStringList{"Hexa 1"});
        QCOMPARE(getParamValues(set, 17), QStringList{"3"});
        QCOMPARE(getParamValues(set, 2), QStringList{"VQM"});
        QCOMPARE(getParamValues(set, 3), QStringList{"1"});
        // Fields the file lacks: empty value list, read as count "0" texts.
        QCOMPARE(getParamDef(set, 25).value.toStringList(), QStringList());
        // A field the file lacks holds a valid but empty value list, unlike a group row, and
        // getParamValues still returns count zero texts, e.g. 18 for field 25.
        QVERIFY(getParamDef(set, 25).value.isValid());
        QCOMPARE(getParamValues(set, 25), zeros(18));
        QCOMPARE(getParamValues(set, 5), zeros(1));
        QCOMPARE(getParamValues(set, 302), zeros(1));
        // Group rows are never filled, even when a record carries their id.
        QVERIFY(!getParamDef(set, 23).value.isValid());
        // Definitions and the id list are untouched.
        QCOMPARE(set.ids, m_dict.ids);
        QCOMPARE(getParamDef(set, 24).count, 18);
    }

    void versionAndExtension()
    {
        // versionRecord(7) makes the reader return 7, showing that the return value is the file's
        // version rather than a fixed success code.
        const QByteArray good = formatRecord() + versionRecord(7);
        {
            // .VQM is refused with a warning and leaves nothing loaded, so the extension check is
            // case-sensitive.
            QTest::ignoreMessage(QtWarningMsg, "Error: File doesn't have VQM extension");
            QCOMPARE(readVqmFile(fixture(good, QStringLiteral(".VQM"))), -1);
            QVERIFY(!isVqmFileLoaded());
        }
        // A name such as f2.vqm.bak is accepted, so .vqm does not have to come at the very end of
        // the name.
        QCOMPARE(readVqmFile(fixture(good, QStringLiteral(".vqm.bak"))), 7);
        QCOMPARE(readVqmFile(fixture(good, QStringLiteral(".vqm"))), 7);
        // The identifier is checked in the first record whatever its id.
        QCOMPARE(readVqmFile(fixture(record(99, QByteArray("VQM", 4)) + versionRecord())), 1);
        // Only the first record may carry the identifier.
        QTest::ignoreMessage(QtWarningMsg, readFailureMessage(-5).constData());
        // Version record first and identifier second fails with code -5, although both records are
        // present.
        QCOMPARE(readVqmFile(fixture(versionRecord(5) + formatRecord())), -1);

        // Bytes read already follow the same rules; their path is looked at
        // only for its name (no file there).
        const QString absent = m_dir.filePath(QStringLiteral("absent.vqm"));
        QVERIFY(!QFile::exists(absent));
        // readVqmBytes returns the version exactly as readVqmFile does, and it leaves the bytes
        // loaded.
        QCOMPARE(readVqmBytes(absent, good), 7);
        QVERIFY(isVqmFileLoaded());
        QTest::ignoreMessage(QtWarningMsg, "Error: File doesn't have VQM extension");
        QCOMPARE(readVqmBytes(m_dir.filePath(QStringLiteral("absent.VQM")), good), -1);
        QVERIFY(!isVqmFileLoaded());
        QTest::ignoreMessage(QtWarningMsg, readFailureMessage(-5).constData());
        QCOMPARE(readVqmBytes(absent, versionRecord(5) + formatRecord()), -1);
        // Collects warnings from here on; the empty list at the end shows that a missing version
        // record and a negative version raise none.
        WarningRecorder rec;
        QCOMPARE(readVqmBytes(absent, formatRecord() + record(17, i32s({1}))), -1);
        QVERIFY(!isVqmFileLoaded());
        // A version of -2 is returned as it is, so a negative return does not by itself mean the
        // read failed.
        QCOMPARE(readVqmBytes(absent, formatRecord() + versionRecord(-2)), -2);
        QCOMPARE(rec.warnings, QStringList());
    }

    void missingOrShortVersionRecord()
    {
        WarningRecorder rec;
        QCOMPARE(readVqmFile(fixture(formatRecord() + record(17, i32s({1})))), -1);
        QVERIFY(!isVqmFileLoaded());
        // A version record of 2 bytes, shorter than a 4-byte int32, counts as missing: the result
        // is -1, and nothing stays loaded.
        QCOMPARE(readVqmFile(fixture(formatRecord() + record(3, QByteArray("\x01\x00", 2)))), -1);
        QVERIFY(!isVqmFileLoaded());
        QCOMPARE(rec.warnings, QStringList());
        // A set read after such a file gets no values.
        ST_PARAM_TABLE set = m_dict;
        // readAllValues still succeeds with nothing loaded, and every field reads as zero texts.
        QVERIFY(readAllValues(set));
        QCOMPARE(getParamValues(set, 17), zeros(1));
        // Negative versions are read as signed.
        QCOMPARE(readVqmFile(fixture(formatRecord() + versionRecord(-2))), -2);
    }

    void malformedFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("code");
        const QByteArray head = formatRecord() + versionRecord();
        // head holds 2 records, plus these 1023 and the one added in the 1025-records row below,
        // which gives 1025, one over the 1024 that filesAtTheLimits shows to be accepted.
        QByteArray many = head;
        for (int i = 0; i < 1023; ++i)
            many += record(5000, QByteArray());
        QTest::newRow("empty file") << QByteArray() << -5;
        // Seven bytes, one short of the 8-byte id and size header that indexEntries shows before
        // the first record's data.
        QTest::newRow("shorter than a record header") << QByteArray("\x02\0\0\0\x10\0\0", 7) << -5;
        // The identifier must be exactly four bytes, VQM and a zero byte; three bytes, a different
        // letter or a non-zero fourth byte all fail.
        QTest::newRow("identifier of 3 bytes")
            << record(2, QByteArray("VQM")) + versionRecord() << -5;
        QTest::newRow("identifier not VQM")
            << record(2, QByteArray("VQX", 4)) + versionRecord() << -5;
        QTest::newRow("identifier without zero byte")
            << record(2, QByteArray("VQMX")) + versionRecord() << -5;
        // The header states 16 data bytes, but only 10 follow.
        QTest::newRow("first record cut by the end")
            << rawRecord(2, 16, QByteArray("VQM", 4) + QByteArray(6, '\0')) << -5;
        // A size near 2^32 is refused like any other record running past the end, rather than
        // wrapping the end offset back into range.
        QTest::newRow("first record size near 2^32")
            << rawRecord(2, 0xFFFFFFF8u, QByteArray("VQM", 4) + QByteArray(12, '\0')) << -5;
        QTest::newRow("1025 records") << many + record(5000, QByteArray()) << -5;
        QTest::newRow("trailing partial header") << head + QByteArray("\x05\0\0\0\x04", 5) << -5;
        QTest::newRow("data past the end") << head + rawRecord(17, 100, QByteArray(10, '\0')) << -5;
        // A 4096-byte record is over the limit; the 4095-byte one in filesAtTheLimits is accepted.
        QTest::newRow("record larger than the record area")
            << head + record(14, QByteArray(4096, 'a')) << -5;
        QTest::newRow("size field near 2^32")
            << head + rawRecord(17, 0xFFFFFFF8u, QByteArray(4, '\0')) << -5;
        QTest::newRow("size field 2^32-1")
            << head + rawRecord(17, 0xFFFFFFFFu, QByteArray(4, '\0')) << -5;
        // A size that would wrap the 32-bit end offset back into the file, ahead of a valid
        // record, must still be refused.
        QTest::newRow("size wrapping to the next record")
            << head + rawRecord(17, 0xFFFFFFF0u, QByteArray()) + versionRecord() << -5;
    }

    void malformedFilesAreRefused()
    {
        // Each image is refused four ways: readVqmFile and readVqmBytes return -1 with the warning
        // for the code, while openAndIndexFile and indexVqmBytes return the code itself.
        QFETCH(QByteArray, bytes);
        QFETCH(int, code);
        const QString path = fixture(bytes);
        QTest::ignoreMessage(QtWarningMsg, readFailureMessage(code).constData());
        QCOMPARE(readVqmFile(path), -1);
        QVERIFY(!isVqmFileLoaded());
        QCOMPARE(openAndIndexFile(path.toLocal8Bit()), code);
        QVERIFY(!isVqmFileLoaded());
        // The same bytes, read already, are refused alike.
        QTest::ignoreMessage(QtWarningMsg, readFailureMessage(code).constData());
        QCOMPARE(readVqmBytes(path, bytes), -1);
        QVERIFY(!isVqmFileLoaded());
        QCOMPARE(indexVqmBytes(bytes), code);
        QVERIFY(!isVqmFileLoaded());
        // After a refusal nothing stays loaded, so a set read now gets only zero texts, even for
        // the version field 3.
        ST_PARAM_TABLE set = m_dict;
        QVERIFY(readAllValues(set));
        QCOMPARE(getParamValues(set, 3), zeros(1));
    }

    // The limits themselves are allowed.
    void filesAtTheLimits()
    {
        // The 2 header records, 1021 empty records and one 4095-byte text make exactly 1024
        // records.
        QByteArray many = formatRecord() + versionRecord();
        for (int i = 0; i < 1021; ++i)
            many += record(5000, QByteArray());
        many += record(14, QByteArray(4095, 'a'));
        QCOMPARE(readVqmFile(fixture(many)), 1);
        QCOMPARE(loadedRecordIndex().size(), 1024);
        ST_PARAM_TABLE set = m_dict;
        QVERIFY(readAllValues(set));
        QCOMPARE(getParamValues(set, 14), QStringList{QString(4095, QLatin1Char('a'))});

        // indexVqmBytes returns 0 on success, where readVqmFile returned the version 1.
        QCOMPARE(indexVqmBytes(many), 0);
        QCOMPARE(loadedRecordIndex().size(), 1024);
        set = m_dict;
        QVERIFY(readAllValues(set));
        QCOMPARE(getParamValues(set, 14), QStringList{QString(4095, QLatin1Char('a'))});
    }

    void unreadableFile()
    {
        const QString missing = m_dir.filePath(QStringLiteral("absent.vqm"));
        QTest::ignoreMessage(QtWarningMsg, readFailureMessage(-1).constData());
        QCOMPARE(readVqmFile(missing), -1);
        // Neither a missing path nor a folder can be opened, and openAndIndexFile returns -1 for
        // both.
        QCOMPARE(openAndIndexFile(missing.toLocal8Bit()), -1);
        QCOMPARE(openAndIndexFile(m_dir.path().toLocal8Bit()), -1); // a folder
    }

    // A file, or its bytes read already: one index, one set of reads.
    void indexEntries_data()
    {
        QTest::addColumn<bool>("fromBytes");
        QTest::newRow("file") << false;
        QTest::newRow("bytes") << true;
    }
    // Offsets: the identifier record's data starts at 8, after its 8-byte header, and is 16 bytes
    // long. So the version record starts at 24 with 4 data bytes at 32, and record 17 starts at 36
    // with its data at 44; the file ends at 48.
    void indexEntries()
    {
        QFETCH(bool, fromBytes);
        const QByteArray bytes = formatRecord() + versionRecord() + record(17, i32s({2}));
        if (fromBytes)
            QCOMPARE(indexVqmBytes(bytes), 0);
        else
            QCOMPARE(readVqmFile(fixture(bytes)), 1);
        QVERIFY(isVqmFileLoaded());
        const QList<ST_RECORD_INDEX_ENTRY> index = loadedRecordIndex();
        QCOMPARE(index.size(), 3);
        QCOMPARE(index.at(0).id, 2u);
        QCOMPARE(index.at(0).size, 16u);
        QCOMPARE(index.at(0).offset, 8u);
        QCOMPARE(index.at(1).id, 3u);
        QCOMPARE(index.at(1).offset, 32u);
        QCOMPARE(index.at(2).offset, 44u);

        char dest[8];
        std::memset(dest, 'z', sizeof dest);
        // Unknown id 18 returns false and leaves dest untouched.
        QVERIFY(!readRecord(18, dest, sizeof dest));
        QCOMPARE(dest[0], 'z');
        // readRecord needs room for the data plus a terminating zero: 16 + 1 = 17 bytes do not fit
        // in 8, so it writes nothing.
        QVERIFY(!readRecord(2, dest, sizeof dest)); // 16 bytes + zero do not fit
        QCOMPARE(dest[0], 'z');
        // 4 data bytes plus a zero fit in 8; the fifth byte compared is that zero.
        QVERIFY(readRecord(17, dest, sizeof dest));
        QCOMPARE(QByteArray(dest, 5), QByteArray("\x02\0\0\0\0", 5));

        // Record 17 starts at 36: id, size, one data word; then the file ends.
        quint32 words[4] = {9, 9, 9, 9};
        // Reads four words from 36. The fourth, at 48, lies past the end of the data and reads as
        // 0.
        readWordsAt(36, 16, words);
        QCOMPARE(words[0], 17u);
        QCOMPARE(words[1], 4u);
        QCOMPARE(words[2], 2u);
        QCOMPARE(words[3], 0u);
        // An offset near 2^32 reads as zero instead of wrapping around to the start of the data.
        readWordsAt(0xFFFFFFF0u, 8, words);
        QCOMPARE(words[0], 0u);
        char bytesOut[6];
        readBytesAt(8, 5, bytesOut);
        QCOMPARE(QByteArray(bytesOut, 6), QByteArray("VQM\0\0\0", 6));
        double d[1] = {3.0};
        readDoublesAt(44, 8, d); // the word 2, then four bytes past the end read as 0
        quint64 bits = 0;
        // memcpy takes the double's raw bits; the word 2 followed by four zero bytes makes the
        // 64-bit integer 2 on a little-endian layout.
        std::memcpy(&bits, d, 8);
        QCOMPARE(bits, quint64(2));
    }

    void readAllValuesConsumesTheFile()
    {
        const QByteArray bytes = formatRecord() + versionRecord() + record(302, f64s({0.2}));
        QCOMPARE(readVqmFile(fixture(bytes)), 1);
        ST_PARAM_TABLE set = m_dict;
        QVERIFY(readAllValues(set));
        QCOMPARE(getParamValues(set, 302), QStringList{"0.200000000"});
        // With no file loaded, a second read empties the texts, so values do not survive a
        // repeated readAllValues.
        QVERIFY(readAllValues(set));
        QCOMPARE(getParamValues(set, 302), zeros(1));
        QCOMPARE(getParamDef(set, 302).value.toStringList(), QStringList());
        // Arrays keep the last values read; only the texts are emptied.
        QCOMPARE(getParamDef(set, 302).dblData, QVector<double>{0.2});
    }

    // One scratch set reused for a list of files keeps nothing of the previous file.
    void scratchSetReusedAcrossFiles()
    {
        // The same set is filled twice; field 303 from the first file must not carry over into the
        // second.
        ST_PARAM_TABLE scratch = m_dict;
        QCOMPARE(readVqmFile(fixture(formatRecord() + versionRecord() +
                                     record(9, QByteArray("First")) + record(303, f64s({0.3})))),
                 1);
        QVERIFY(readAllValues(scratch));
        QCOMPARE(getParamValues(scratch, 9), QStringList{"First"});
        QCOMPARE(readVqmFile(
                     fixture(formatRecord() + versionRecord() + record(9, QByteArray("Second")))),
                 1);
        QVERIFY(readAllValues(scratch));
        QCOMPARE(getParamValues(scratch, 9), QStringList{"Second"});
        QCOMPARE(getParamValues(scratch, 303), zeros(1));
    }

    void localEncodingOfTexts()
    {
        // é lies outside ASCII, so the expected text is built with fromLocal8Bit from the same
        // local bytes, which holds whatever the local encoding is.
        const QString name = QStringLiteral("Modell \u00e9");
        const QByteArray local = name.toLocal8Bit();
        QCOMPARE(readVqmFile(fixture(formatRecord() + versionRecord() +
                                     record(13, local + QByteArray(1, '\0')))),
                 1);
        ST_PARAM_TABLE set = m_dict;
        QVERIFY(readAllValues(set));
        QCOMPARE(getParamValues(set, 13), QStringList{QString::fromLocal8Bit(local)});
    }
};

HEX_TEST_MAIN_CORE(TestVqmReader)
#include "tst_vqmreader.moc"
