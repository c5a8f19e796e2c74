// Parameter file writer, parameter text export/import, CRC-32 and byte helpers.
#include "core/cl_kinematicfile.h"
#include "core/vqmwriter.h"
#include "hexfilelimit.h"
#include "hextest.h"
#include "vqmfixture.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cmath>
#include <unistd.h>

using namespace vqmfix;

namespace {

// Bit-by-bit CRC-32 (no table): a second method for the checksum tests.
quint32 slowCrc32(const QByteArray &bytes)
{
    quint32 reg = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        reg ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            reg = (reg >> 1) ^ ((reg & 1u) ? 0xEDB88320u : 0u);
    }
    return ~reg;
}

// A device that fails every read and write.
class BrokenDevice : public QIODevice
{
protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64) override { return -1; }
};

struct Record
{
    quint32 id;
    QByteArray data;
};

// Splits a written file into its records, independently of the reader.
QList<Record> splitRecords(const QByteArray &bytes, bool *ok)
{
    QList<Record> out;
    int offset = 0;
    *ok = true;
    while (offset < bytes.size()) {
        // Fewer than 8 bytes left cannot hold the id and size header, so a trailing fragment marks
        // the whole file as not splittable instead of being ignored.
        if (offset + 8 > bytes.size()) {
            *ok = false;
            break;
        }
        // Reads a little-endian 32-bit word at the given offset; each byte is widened through
        // quint8 so a byte such as 0xFF does not sign-extend into the higher bits.
        const auto word = [&](int at) {
            quint32 v = 0;
            for (int i = 0; i < 4; ++i)
                v |= quint32(quint8(bytes.at(at + i))) << (8 * i);
            return v;
        };
        const quint32 id = word(offset), size = word(offset + 4);
        // The sum is taken in 64 bits, so a size field near 4 GB cannot wrap around and pass the
        // bounds check.
        if (offset + 8 + qint64(size) > bytes.size()) {
            *ok = false;
            break;
        }
        out.append({id, bytes.mid(offset + 8, int(size))});
        // Example: a header with id 2 and size 16 gives a payload of bytes 8 to 23, and the next
        // header starts at offset 24.
        offset += 8 + int(size);
    }
    return out;
}

// Splits on single blanks and keeps empty parts, so an empty string yields one empty word; callers
// that may pass an empty expectation check for that first.
QStringList words(const QString &text)
{
    return text.split(QLatin1Char(' '));
}

} // namespace

class TestVqmWriter : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Dictionary parsed once in initTestCase; each test works on a copy, so values set in one test
    // never reach another.
    ST_PARAM_TABLE m_dict;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Every typed field gets distinct values that 9 decimals hold exactly.
    ST_PARAM_TABLE filledSet() const
    {
        ST_PARAM_TABLE set = m_dict;
        for (const int id : qAsConst(m_dict.ids)) {
            const ST_PARAM_DEF def = getParamDef(m_dict, id);
            QStringList values;
            switch (def.type) {
            case E_PARAM_TYPE_TEXT:
                // Ids 2 and 3 get "VQM" and 1, the same header values writtenLayout sets by hand;
                // a file written from the bare dictionary is refused by the reader, as
                // parsedOnlySetIsRefusedByTheReader shows.
                values << (id == 2 ? QStringLiteral("VQM") : QStringLiteral("text %1").arg(id));
                break;
            case E_PARAM_TYPE_INT:
                for (int k = 0; k < def.count; ++k)
                    values << QString::number(id == 3 ? 1 : id * 1000 - k * 77 - 50000);
                break;
            case E_PARAM_TYPE_DOUBLE:
                for (int k = 0; k < def.count; ++k)
                    values << QString::number(-id + k * 0.125 + 0.000000001 * k, 'f', 9);
                break;
            case E_PARAM_TYPE_NONE:
                // Group rows are skipped before setParamValue, which refuses them with -1 and
                // would end the run below.
                continue;
            }
            // Any refusal aborts the whole run, since every later test assumes a fully filled set.
            if (setParamValue(set, id, QVariant(values)) != 0)
                qFatal("cannot fill %d", id);
        }
        return set;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        parseFormalism(m_dict, getFormalismText(1));
        // 308 dictionary ids, of which 251 are typed fields and the rest group rows; the record
        // and line counts in the other tests rest on these numbers.
        QCOMPARE(m_dict.ids.size(), 308);
    }

    void writeThenReadEveryFieldType()
    {
        const ST_PARAM_TABLE set = filledSet();
        const QString file = path(QStringLiteral("all.vqm"));
        QCOMPARE(writeVqmFile(set, file), E_WRITE_RESULT::Done);
        QCOMPARE(readVqmFile(file), 1);
        ST_PARAM_TABLE back = m_dict;
        QVERIFY(readAllValues(back));
        int checked = 0;
        for (const int id : qAsConst(m_dict.ids)) {
            const ST_PARAM_DEF a = getParamDef(set, id), b = getParamDef(back, id);
            if (a.type == E_PARAM_TYPE_NONE)
                continue;
            ++checked;
            QCOMPARE(b.intData, a.intData);
            QCOMPARE(b.dblData, a.dblData);
            QCOMPARE(getParamValues(back, id), getParamValues(set, id));
        }
        QCOMPARE(checked, 251);
        QCOMPARE(getParamValues(back, 24).at(1), QStringLiteral("-23.874999999"));
        QCOMPARE(getParamValues(back, 306).at(2), QStringLiteral("255846"));
        QCOMPARE(getParamValues(back, 26), QStringList{"-24000"});
        QCOMPARE(getParamValues(back, 301), QStringList{"text 301"});
    }

    void writtenLayout()
    {
        ST_PARAM_TABLE set = m_dict;
        // Only a few fields get values here; every other typed field must still be written.
        QCOMPARE(setParamValue(set, 2, QVariant(QStringList{"VQM"})), 0);
        QCOMPARE(setParamValue(set, 3, QVariant(QStringList{"1"})), 0);
        QCOMPARE(setParamValue(set, 4, QVariant(QStringList{"ABCDEFGHIJKLMNOPQRST"})),
                 0);                                                           // cut to 16
        QCOMPARE(setParamValue(set, 9, QVariant(QStringList{"ab", "cd"})), 0); // joined
        QCOMPARE(setParamValue(set, 302, QVariant(QStringList{"0.2"})), 0);
        const QString file = path(QStringLiteral("layout.vqm"));
        QCOMPARE(writeVqmFile(set, file), E_WRITE_RESULT::Done);
        bool ok = false;
        const QList<Record> records = splitRecords(readBytes(file), &ok);
        QVERIFY(ok);
        // One record per typed field, whether or not it was given a value.
        QCOMPARE(records.size(), 251);
        int previous = 0;
        for (const Record &r : records) {
            const ST_PARAM_DEF def = getParamDef(m_dict, int(r.id));
            // Strictly rising ids prove the records follow the dictionary's order with no
            // duplicates.
            QVERIFY(int(r.id) > previous);
            previous = int(r.id);
            QVERIFY(def.type != E_PARAM_TYPE_NONE);
            // Each payload has the dictionary's fixed byte size, however many values were set.
            QCOMPARE(r.data.size(), def.byteSize);
        }
        QCOMPARE(records.first().id, 2u);
        // Text is zero-padded to the field size: 3 bytes of "VQM" plus 13 NUL bytes make 16.
        QCOMPARE(records.at(0).data, QByteArray("VQM", 3) + QByteArray(13, '\0'));
        QCOMPARE(records.at(1).data, i32s({1}));
        QCOMPARE(records.at(2).data, QByteArray("ABCDEFGHIJKLMNOP"));
        // Linear lookup by id; an id with no record yields an empty array, which fails any of the
        // size comparisons below.
        const auto find = [&](quint32 id) {
            for (const Record &r : records)
                if (r.id == id)
                    return r.data;
            return QByteArray();
        };
        // The two texts are joined with no separator, then padded with zeros to the 256-byte
        // field.
        QCOMPARE(find(9), QByteArray("abcd") + QByteArray(252, '\0'));
        QCOMPARE(find(302), f64s({0.2}));
        QCOMPARE(find(24), QByteArray(144, '\0')); // no values: zeros
        QCOMPARE(find(306), QByteArray(24, '\0')); // the default is not written
        QCOMPARE(find(13), QByteArray(256, '\0'));
    }

    // A hand-made file read into a fresh set and written again: every field in
    // dictionary order, the file's values, zeros where the file had nothing.
    void readThenWriteKeepsTheFilesValues()
    {
        // Records come out of dictionary order and with fewer values than their fields hold, so
        // the test shows the reader places values by id and the writer fills the gaps.
        QByteArray bytes = record(126, f64s({1, 2, 3, 4, 5}));       // out of order, 5 of 6
        bytes = formatRecord() + record(306, i32s({7, -5})) + bytes; // 2 of 6
        // The 5-byte "Hexa" payload includes its terminating NUL; it comes back as four letters
        // padded to 256 bytes.
        bytes += versionRecord() + record(9, QByteArray("Hexa", 5)) + record(26, i32s({1}));
        const QString in = path(QStringLiteral("handmade.vqm"));
        QVERIFY(writeBytes(in, bytes));
        QCOMPARE(readVqmFile(in), 1);
        ST_PARAM_TABLE set = m_dict;
        QVERIFY(readAllValues(set));

        const QString out = path(QStringLiteral("rewritten.vqm"));
        QCOMPARE(writeVqmFile(set, out), E_WRITE_RESULT::Done);
        bool ok = false;
        const QList<Record> records = splitRecords(readBytes(out), &ok);
        QVERIFY(ok);
        // The rewrite holds all 251 typed fields, not only the six records of the input.
        QCOMPARE(records.size(), 251);
        // The first two records are ids 2 and 3, whatever order the input file used.
        QCOMPARE(records.at(0).id, 2u);
        QCOMPARE(records.at(1).id, 3u);
        QMap<quint32, QByteArray> byId;
        for (const Record &r : records)
            byId.insert(r.id, r.data);
        QCOMPARE(byId.value(2), QByteArray("VQM", 3) + QByteArray(13, '\0'));
        QCOMPARE(byId.value(3), i32s({1}));
        QCOMPARE(byId.value(9), QByteArray("Hexa") + QByteArray(252, '\0'));
        QCOMPARE(byId.value(26), i32s({1}));
        // Two of six values came from the file; the other four are written as zeros.
        QCOMPARE(byId.value(306), i32s({7, -5, 0, 0, 0, 0}));
        QCOMPARE(byId.value(126), f64s({1, 2, 3, 4, 5, 0}));
        // Fields absent from the input are written as all zeros at their full size.
        QCOMPARE(byId.value(25), QByteArray(144, '\0'));
        QCOMPARE(byId.value(13), QByteArray(256, '\0'));
        QCOMPARE(byId.value(5), QByteArray(4, '\0'));
    }

    void parsedOnlySetIsRefusedByTheReader()
    {
        const QString file = path(QStringLiteral("bare.vqm"));
        // The bare dictionary is written without complaint, but the reader refuses the result with
        // failure code -5 and returns -1.
        QCOMPARE(writeVqmFile(m_dict, file), E_WRITE_RESULT::Done);
        // The expected warning must be declared before the call that logs it.
        QTest::ignoreMessage(QtWarningMsg, readFailureMessage(-5).constData());
        QCOMPARE(readVqmFile(file), -1);
    }

    void writeFailures()
    {
        const QString file = path(QStringLiteral("none.vqm"));
        QTest::ignoreMessage(QtWarningMsg, "Error: Failed to write file: structure empty");
        // An empty table is refused before any file is created.
        QCOMPARE(writeVqmFile(ST_PARAM_TABLE(), file), E_WRITE_RESULT::NotWritten);
        QVERIFY(!QFile::exists(file));
        // A missing parent folder and a target that is itself a folder both give NotWritten.
        QCOMPARE(writeVqmFile(filledSet(), path(QStringLiteral("no/such/folder/x.vqm"))),
                 E_WRITE_RESULT::NotWritten);
        QCOMPARE(writeVqmFile(filledSet(), m_dir.path()), E_WRITE_RESULT::NotWritten); // a folder

        BrokenDevice broken;
        broken.open(QIODevice::WriteOnly);
        const qint32 ints[1] = {1};
        const double dbls[1] = {1.0};
        // Each record helper reports the device's failed write as false.
        QVERIFY(!writeInt32Record(broken, 3, 4, ints));
        QVERIFY(!writeDoubleRecord(broken, 34, 8, dbls));
        QVERIFY(!writeByteRecord(broken, 2, 1, "V"));
    }

    // The new file replaces the old one by rename: another link to the old
    // file still sees the old bytes, and no temporary file stays behind.
    void writeReplacesByRename()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("model.vqm"));
        const QString hard = dir.filePath(QStringLiteral("old"));
        const QByteArray old("old model bytes");
        QVERIFY(writeBytes(target, old));
        // A second hard link to the old file: a rename replaces only the name, so this link keeps
        // the old bytes, while a rewrite of the same file would change them.
        if (::link(QFile::encodeName(target).constData(), QFile::encodeName(hard).constData()) != 0)
            QSKIP("no hard links in the temporary folder");
        QCOMPARE(writeVqmFile(filledSet(), target), E_WRITE_RESULT::Done);
        QCOMPARE(readBytes(hard), old);
        QCOMPARE(readVqmFile(target), 1);
        // Listing with Hidden also shows a dot-named temporary file, had the writer left one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"model.vqm", "old"}));
    }

    // Under a file-size limit (a full disk) every write fails somewhere: the
    // call says so and the old file stays whole, at every cut.
    void sizeLimitKeepsTheOldFile_data()
    {
        // A limit of -1 is replaced at run time by one byte below the full model size.
        QTest::addColumn<int>("limit");
        // The old file is 20 bytes, the model about 12 kB.
        QTest::newRow("nothing fits") << 0;
        QTest::newRow("the old size") << 20;
        QTest::newRow("in a record") << 4099;
        QTest::newRow("one byte short") << -1;
    }

    void sizeLimitKeepsTheOldFile()
    {
        QFETCH(int, limit);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("model.vqm"));
        const ST_PARAM_TABLE set = filledSet();
        // An unlimited write first learns the model's size; the limit is then set one byte short
        // of it, so the write fails only at its very last byte.
        if (limit < 0) {
            QCOMPARE(writeVqmFile(set, target), E_WRITE_RESULT::Done);
            limit = int(QFileInfo(target).size()) - 1;
        }
        const QByteArray old("old model bytes, 20.");
        // The 20-byte old file is written after that probe, so every row starts from the same old
        // content.
        QVERIFY(writeBytes(target, old));

        // Starts at Done so the compare below also fails if the lambda never ran.
        E_WRITE_RESULT written = E_WRITE_RESULT::Done;
        QVERIFY(hexWithFileSizeLimit(rlim_t(limit), [&] { written = writeVqmFile(set, target); }));
        QCOMPARE(written, E_WRITE_RESULT::NotWritten);
        QCOMPARE(readBytes(target), old);
        // Only the target remains: the failed write left no temporary file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"model.vqm"});
    }

    void sizeLimitRefusesTheTrailer()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("sealed.bin"));
        const QByteArray bytes(5000, 'b');
        QVERIFY(writeBytes(file, bytes));
        // 5000 leaves no room for the 4-byte trailer, 5003 one byte too little, and 100 is below
        // what the file already holds.
        for (const int limit : {5000, 5003, 100}) {
            // A nonzero start shows that a failed append sets the checksum to 0.
            quint32 crc = 7;
            int result = 0;
            QVERIFY(hexWithFileSizeLimit(
                rlim_t(limit), [&] { result = appendCrc32ToFile(crc, file.toLocal8Bit()); }));
            QCOMPARE(result, -1);
            QCOMPARE(crc, 0u);
            // The file keeps exactly its 5000 bytes: no partial trailer stays behind.
            QCOMPARE(readBytes(file), bytes);
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                     QStringList{"sealed.bin"});
        }
        quint32 crc = 0;
        QCOMPARE(appendCrc32ToFile(crc, file.toLocal8Bit()), 0);
        // Without a limit the 4-byte trailer is added: 5000 + 4 = 5004.
        QCOMPARE(readBytes(file).size(), 5004);
    }

    // A whole file in place whose folder could not be synced is written, as
    // the writer has it: the model writer says so, the trailer is appended
    // and its checksum given; the writer's warning tells the folder.
    void folderNotSynced()
    {
        QTemporaryDir dir;
        const QString folder = QFileInfo(dir.path()).canonicalFilePath();
        const QString model = folder + QStringLiteral("/model.vqm");
        const QString sealed = folder + QStringLiteral("/sealed.bin");
        QVERIFY(writeBytes(sealed, "123456789"));
        // The probe is asked at each write step; a non-empty return is taken as that step's error
        // text, here only for the folder sync, so the file itself is complete.
        setWriteProbeForTests([](E_WRITE_STEP step, const QString &) {
            return step == E_WRITE_STEP::FolderSynced ? QStringLiteral("Input/output error")
                                                      : QString();
        });
        // Removes the probe even when a failed check leaves the test early, so later tests write
        // normally.
        const auto dropProbe = qScopeGuard([] { setWriteProbeForTests(nullptr); });
        const QRegularExpression unsynced(QStringLiteral(" is in place, but its folder .* could "
                                                         "not be synced to the disk: Input/output "
                                                         "error$"));
        QTest::ignoreMessage(QtWarningMsg, unsynced);
        // A separate result says the file is in place but its folder may not be on disk; the
        // reader still accepts the file.
        QCOMPARE(writeVqmFile(filledSet(), model), E_WRITE_RESULT::InPlaceNotSynced);
        QCOMPARE(readVqmFile(model), 1);

        quint32 crc = 0;
        QTest::ignoreMessage(QtWarningMsg, unsynced);
        // The trailer append also succeeds under the same folder-sync failure and logs the same
        // warning.
        QCOMPARE(appendCrc32ToFile(crc, sealed.toLocal8Bit()), 0);
        QCOMPARE(crc, 0xCBF43926u);
        // The checksum is appended little-endian: 0xCBF43926 becomes the bytes 26 39 F4 CB.
        QCOMPARE(readBytes(sealed), QByteArray("123456789\x26\x39\xF4\xCB"));
    }

    void recordHelpers()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const qint32 ints[2] = {-2, 0x01020304};
        const double dbls[1] = {0.5};
        // Each record is a little-endian id, a size in bytes, then that many payload bytes; the id
        // 0x11223344 shows the byte order.
        QVERIFY(writeInt32Record(buffer, 0x11223344u, 8, ints));
        QVERIFY(writeDoubleRecord(buffer, 7, 8, dbls));
        QVERIFY(writeByteRecord(buffer, 8, 3, "abc"));
        // Size 6 holds one whole int, -2, and the 2 leftover bytes are zeros rather than part of
        // 0x01020304.
        QVERIFY(writeInt32Record(buffer, 9, 6, ints)); // size not a multiple of 4: padded
        const QByteArray expected = le32(0x11223344u) + le32(8) + i32s({-2, 0x01020304}) + le32(7) +
                                    le32(8) + f64s({0.5}) + le32(8) + le32(3) + QByteArray("abc") +
                                    le32(9) + le32(6) + i32s({-2}) + QByteArray(2, '\0');
        QCOMPARE(buffer.data(), expected);
    }

    void textExportAndImport()
    {
        const ST_PARAM_TABLE set = filledSet();
        QCOMPARE(writeVqmFile(set, path(QStringLiteral("text.vqm"))), E_WRITE_RESULT::Done);
        QCOMPARE(readVqmFile(path(QStringLiteral("text.vqm"))), 1);
        ST_PARAM_TABLE read = m_dict;
        QVERIFY(readAllValues(read));

        const QString text = paramTableToText(read);
        QVERIFY(text.endsWith(QStringLiteral("\r\n"))); // the last id (308) is a group row
        // Empty parts are dropped before counting, so only lines with text are counted.
        const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 246);
        QCOMPARE(lines.first().section(QLatin1Char('\t'), 0, 0), QStringLiteral("sProductName"));
        QCOMPARE(lines.first(), QStringLiteral("sProductName\ttext 9"));
        // Id 124 holds one double, -124, exported with 9 decimals.
        QVERIFY(lines.contains(QStringLiteral("dPayload_Max\t-124.000000000")));
        QVERIFY(!text.contains(QStringLiteral("sFileFormat")));
        QVERIFY(!text.contains(QStringLiteral("Gr_Hexa")));

        ST_PARAM_TABLE again = m_dict;
        paramTableFromText(again, text);
        for (const int id : qAsConst(m_dict.ids)) {
            const ST_PARAM_DEF a = getParamDef(read, id), b = getParamDef(again, id);
            // Ids up to 6 are skipped because the import does not fill them.
            if (a.type == E_PARAM_TYPE_NONE || id <= 6)
                continue;
            QCOMPARE(getParamValues(again, id), getParamValues(read, id));
            QCOMPARE(b.dblData, a.dblData);
            QCOMPARE(b.intData, a.intData);
            QCOMPARE(b.textValues, a.textValues);
        }
        // Export, import and export again give identical text.
        QCOMPARE(paramTableToText(again), text);
        // The header block is not carried by the text.
        QVERIFY(getParamDef(again, 2).textValues.isEmpty());

        // A field without values exports as its name alone.
        ST_PARAM_TABLE partial = read;
        // An empty value list on id 303 leaves its name with no tab and no values.
        partial.defs[303].value = QVariant(QStringList());
        QVERIFY(paramTableToText(partial).contains(QStringLiteral("\r\ndOverallDiameter\r\n")));
    }

    void textLines_data()
    {
        // Each row imports its text into a fresh dictionary copy and compares the named field with
        // the blank-separated expectation.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("expectedValues"); // blank-separated
        QTest::newRow("payload max") << "dPayload_Max\t12.5" << 124 << "12.5";
        // Items that are empty or only blanks between tabs are dropped, leaving the single value
        // 3.
        QTest::newRow("blank items dropped") << "dPayload_Max\t \t\t3" << 124 << "3";
        // Blanks after the name are ignored when it is matched to id 109.
        QTest::newRow("name with trailing blanks") << "dHoming_Offset  \t0.5" << 109 << "0.5";
        QTest::newRow("several lines")
            << "dMobilePlatformMass\t1\r\n\r\nadMobilePlatformCoG\t1\t2\t3" << 35 << "1 2 3";
    }

    void textLines()
    {
        QFETCH(QString, text);
        QFETCH(int, id);
        QFETCH(QString, expectedValues);
        ST_PARAM_TABLE set = m_dict;
        paramTableFromText(set, text);
        // The stored texts must match exactly, and each parsed double must equal its text's value.
        QCOMPARE(getParamDef(set, id).value.toStringList(), words(expectedValues));
        const QStringList w = words(expectedValues);
        for (int i = 0; i < w.size(); ++i)
            QCOMPARE(getParamDef(set, id).dblData.at(i), w.at(i).toDouble());
    }

    void textLinesThatChangeNothing()
    {
        ST_PARAM_TABLE set = m_dict;
        // Header names, an unknown name, a name in the wrong case, a name without values, a blank
        // line and a group row.
        paramTableFromText(
            set, QStringLiteral("sFileFormat\tXYZ\r\niFileFormatVersion\t7\r\nnoSuchField\t1\r\n"
                                "dhoming_speedlow\t2\r\nsLabel\r\n \t \r\nKinematics\t5"));
        // Neither header field takes the values given in the text.
        QVERIFY(getParamDef(set, 2).textValues.isEmpty());
        // The version keeps the dictionary's initial {0} rather than 7.
        QCOMPARE(getParamDef(set, 3).intData, QVector<qint32>{0});
        QVERIFY(!getParamDef(set, 111).value.isValid());
        QVERIFY(!getParamDef(set, 13).value.isValid());
        // A group row takes the value texts but reports that nothing was set.
        QCOMPARE(getParamDef(set, 23).value.toStringList(), QStringList{"5"});
    }

    void setParamValueRules_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("expectedInts");
        // Boolean words become 1 or 0 in each of these spellings.
        QTest::newRow("TRUE") << 26 << QStringList{"TRUE"} << 0 << "1";
        QTest::newRow("true") << 26 << QStringList{"true"} << 0 << "1";
        QTest::newRow("True") << 26 << QStringList{"True"} << 0 << "1";
        QTest::newRow("False") << 26 << QStringList{"False"} << 0 << "0";
        // Text that is not a number stores 0 and still counts as success.
        QTest::newRow("not a number") << 17 << QStringList{"abc"} << 0 << "0";
        // Missing values are padded with zeros up to the field's count of 6; values beyond the
        // count are dropped.
        QTest::newRow("fewer than count") << 306 << QStringList{"4", "-5"} << 0 << "4 -5 0 0 0 0";
        QTest::newRow("more than count") << 17 << QStringList{"2", "3"} << 0 << "2";
        // An empty list is refused with -1 and leaves the initial 0; an unknown id or a group row
        // is refused and has no int data at all.
        QTest::newRow("no values") << 17 << QStringList{} << -1 << "0";
        QTest::newRow("unknown id") << 999 << QStringList{"1"} << -1 << "";
        QTest::newRow("group row") << 23 << QStringList{"1"} << -1 << "";
    }

    void setParamValueRules()
    {
        QFETCH(int, id);
        QFETCH(QStringList, values);
        QFETCH(int, result);
        QFETCH(QString, expectedInts);
        ST_PARAM_TABLE set = m_dict;
        QCOMPARE(setParamValue(set, id, QVariant(values)), result);
        QVector<qint32> ints;
        // An empty expectation means no ints; words would otherwise give one empty word and so a
        // 0.
        if (!expectedInts.isEmpty())
            for (const QString &w : words(expectedInts))
                ints << w.toInt();
        QCOMPARE(getParamDef(set, id).intData, ints);
        // A refused unknown id must not add an entry to the table.
        if (id == 999)
            QVERIFY(!set.defs.contains(999));
    }

    void setParamValueDoublesAndTexts()
    {
        ST_PARAM_TABLE set = m_dict;
        // The unparsable "x" stores 0, and the three given doubles are padded with zeros to six.
        QCOMPARE(setParamValue(set, 126, QVariant(QStringList{"1.5", "x", "-2e-3"})), 0);
        QCOMPARE(getParamDef(set, 126).dblData, (QVector<double>{1.5, 0, -0.002, 0, 0, 0}));
        QCOMPARE(getParamValues(set, 126),
                 (QStringList{"0", "0", "0", "0", "0", "0"})); // 3 texts for 6 values
        QCOMPARE(setParamValue(set, 301, QVariant(QStringList{"VEKO"})), 0);
        QCOMPARE(getParamDef(set, 301).textValues, QStringList{"VEKO"});
        QCOMPARE(getParamValues(set, 301), QStringList{"VEKO"});
    }

    void crc32()
    {
        const QByteArray check("123456789");
        // 0xCBF43926 is the standard CRC-32 check value for "123456789".
        QCOMPARE(crc32Update(0, check.constData(), 9), 0xCBF43926u);
        // Passing the first result back in continues the checksum: 4 bytes then 5 give the same as
        // all 9.
        QCOMPARE(crc32Update(crc32Update(0, check.constData(), 4), check.constData() + 4, 5),
                 0xCBF43926u);
        // Zero length returns the incoming value unchanged.
        QCOMPARE(crc32Update(0x1234u, check.constData(), 0), 0x1234u);
        QCOMPARE(crc32Update(0, "", 0), 0u);
        QByteArray big(20000, '\0');
        for (int i = 0; i < big.size(); ++i)
            big[i] = char((i * 131 + 7) & 0xFF);
        // 20000 patterned bytes checked against the bitwise reference above.
        QCOMPARE(crc32Update(0, big.constData(), quint32(big.size())), slowCrc32(big));
    }

    void crc32OfStreamsAndFiles()
    {
        QByteArray big(20001, '\0'); // over two chunks
        for (int i = 0; i < big.size(); ++i)
            big[i] = char((i * 31) & 0xFF);
        QBuffer buffer(&big);
        buffer.open(QIODevice::ReadOnly);
        // The start value 1 is overwritten: the stream checksum does not continue from it.
        quint32 crc = 1;
        QCOMPARE(crc32OfStream(buffer, crc), 0);
        QCOMPARE(crc, slowCrc32(big));

        const QString file = path(QStringLiteral("check.bin"));
        QVERIFY(writeBytes(file, "123456789"));
        QCOMPARE(crc32OfFile(crc, file.toLocal8Bit()), 0);
        QCOMPARE(crc, 0xCBF43926u);

        BrokenDevice broken;
        broken.open(QIODevice::ReadOnly);
        quint32 stored = 5;
        QCOMPARE(crc32OfStream(broken, crc), -1);
        QCOMPARE(crc32OfStreamWithTrailer(broken, crc, stored), -1);

        const QByteArray missing = path(QStringLiteral("absent.bin")).toLocal8Bit();
        // A missing file gives -1 from all three calls, and the append creates nothing.
        QCOMPARE(crc32OfFile(crc, missing), -1);
        QCOMPARE(crc32OfFileWithTrailer(crc, stored, missing), -1);
        QCOMPARE(appendCrc32ToFile(crc, missing), -1);
        QVERIFY(!QFile::exists(QString::fromLocal8Bit(missing)));
    }

    void trailer()
    {
        const QString file = path(QStringLiteral("sealed.bin"));
        QVERIFY(writeBytes(file, "123456789"));
        quint32 crc = 0, stored = 0;
        QCOMPARE(appendCrc32ToFile(crc, file.toLocal8Bit()), 0);
        QCOMPARE(crc, 0xCBF43926u);
        QCOMPARE(readBytes(file), QByteArray("123456789\x26\x39\xF4\xCB"));
        // The trailer reader checksums all but the last 4 bytes and returns those 4 as the stored
        // value; equal values mean an intact file.
        QCOMPARE(crc32OfFileWithTrailer(crc, stored, file.toLocal8Bit()), 0);
        QCOMPARE(crc, 0xCBF43926u);
        QCOMPARE(stored, 0xCBF43926u);

        // Any changed byte breaks the seal, in the data or in the trailer.
        for (const int at : {0, 8, 9, 12}) {
            QByteArray bytes = readBytes(file);
            // Bytes 0 and 8 are the first and last data bytes, 9 and 12 the first and last trailer
            // bytes; one flipped bit in any of them must break the match.
            bytes[at] = char(bytes.at(at) ^ 0x01);
            const QString changed = path(QStringLiteral("changed%1.bin").arg(at));
            QVERIFY(writeBytes(changed, bytes));
            QCOMPARE(crc32OfFileWithTrailer(crc, stored, changed.toLocal8Bit()), 0);
            QVERIFY2(crc != stored, qPrintable(QString::number(at)));
        }

        // A long stream: the trailer is found across chunk borders.
        QByteArray big(8190, 'q');
        // 8190 data bytes and the 4-byte trailer make 8194 bytes in all.
        const quint32 sum = slowCrc32(big);
        big += le32(sum);
        QBuffer buffer(&big);
        buffer.open(QIODevice::ReadOnly);
        QCOMPARE(crc32OfStreamWithTrailer(buffer, crc, stored), 0);
        QCOMPARE(crc, sum);
        QCOMPARE(stored, sum);

        // Too short to hold a trailer: nothing to verify.
        for (const QByteArray &shortBytes : {QByteArray(), QByteArray("abc")}) {
            QByteArray copy = shortBytes;
            QBuffer b(&copy);
            b.open(QIODevice::ReadOnly);
            // Below 4 bytes the call fails with -1 and sets the stored value to 0, whatever it
            // held.
            crc = stored = 9;
            QCOMPARE(crc32OfStreamWithTrailer(b, crc, stored), -1);
            QCOMPARE(stored, 0u);
        }
        QByteArray four("\x01\x02\x03\x04", 4);
        QBuffer b4(&four);
        b4.open(QIODevice::ReadOnly);
        // Exactly 4 bytes means no data, so the checksum is that of nothing, 0, and the trailer
        // reads little-endian as 0x04030201.
        QCOMPARE(crc32OfStreamWithTrailer(b4, crc, stored), 0);
        QCOMPARE(crc, 0u);
        QCOMPARE(stored, 0x04030201u);
    }

    void byteHelpers()
    {
        const unsigned char src[5] = {1, 2, 3, 4, 5};
        unsigned char dst[5] = {0, 0, 0, 0, 0};
        // true copies in reverse order: 1 to 5 becomes 5 to 1.
        copyBytes(dst, src, 5, true);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(dst), 5), QByteArray("\x05\x04\x03\x02\x01"));
        // A forward copy of 3 bytes overwrites only the first three.
        copyBytes(dst, src, 3, false);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(dst), 5), QByteArray("\x01\x02\x03\x02\x01"));
        // Counts of 0 and below copy nothing.
        copyBytes(dst, src, 0, true);
        copyBytes(dst, src, -3, false);
        QCOMPARE(dst[0], 1);

        QCOMPARE(swapBytes16(0x1234), 0x3412);
        // 0x00FF swapped is 0xFF00, returned as a signed 16-bit value, so -256.
        QCOMPARE(swapBytes16(0x00FF), -256); // 0xFF00 as a signed 16-bit number
        QCOMPARE(swapBytes32(0x12345678u), 0x78563412u);
        const double d = 1.0; // 3FF0000000000000
        // The swap reverses the 8 bytes in memory; the raw bytes then start with 3F F0, and
        // swapping twice restores 1.0.
        const double swapped = swapBytesDouble(d);
        unsigned char raw[8];
        std::memcpy(raw, &swapped, 8);
        QCOMPARE(raw[0], 0x3F);
        QCOMPARE(raw[1], 0xF0);
        QCOMPARE(raw[7], 0x00);
        QCOMPARE(swapBytesDouble(swapped), 1.0);

        qint32 a = 0, b = 0x0A0B0C0D;
        // The copy helpers return 1 on success.
        QCOMPARE(copy4Bytes(&b, &a), 1);
        QCOMPARE(a, b);
        double x = 0, y = -3.25;
        QCOMPARE(copy8Bytes(&y, &x), 1);
        QCOMPARE(x, -3.25);
        qint32 ia[3] = {0, 0, 0};
        const qint32 ib[3] = {1, 2, 3};
        // Count 2 copies ib[0] and ib[1] and leaves ia[2] untouched.
        QCOMPARE(copyInt32Array(ia, ib, 2), 1);
        QCOMPARE(ia[1], 2);
        QCOMPARE(ia[2], 0);
        // A zero count still returns 1.
        QCOMPARE(copyInt32Array(ia, ib, 0), 1);
        double da[2] = {0, 0};
        const double db[2] = {0.5, 1.5};
        QCOMPARE(copyDoubleArray(da, db, 2), 1);
        QCOMPARE(da[1], 1.5);
    }
};

HEX_TEST_MAIN_CORE(TestVqmWriter)
#include "tst_vqmwriter.moc"
