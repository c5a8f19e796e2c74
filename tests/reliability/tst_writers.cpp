// Every writer of the program on a nearly full disk and under a file-size
// limit: a write counts only when the whole new file is in place, else the
// old file stays byte for byte and the writer says it failed.
#include "core/appconfig.h"
#include "core/cl_kinematicfile.h"
#include "core/paramtable.h"
#include "core/projectfile.h"
#include "core/projectrecord.h"
#include "core/settingsglobals.h"
#include "core/vqmwriter.h"
#include "gui/cl_filemanager.h"
#include "hexdemo.h"
#include "hexfilelimit.h"
#include "hexfiles.h"
#include "hextest.h"
#include "logcapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace {

QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

// One writer: writes "new" content to a path and says whether it did.
struct Writer
{
    // Puts the old content in place (without any limit).
    std::function<bool(const QString &)> prepareOld;
    // The write under test.
    std::function<bool(const QString &)> write;
};

ST_PROJECT projectWithNote(const QString &note)
{
    ST_PROJECT p;
    p.Note = note;
    // A sequence of some size, as a real project holds.
    QStringList rows;
    for (int i = 0; i < 300; ++i)
        rows << QStringLiteral("%1\t0\t0\t0\t0\t0").arg(i);
    p.Sequence_Data = rows.join(QStringLiteral("\r\n"));
    return p;
}

bool saveProjectAs(const ST_PROJECT &p, const QString &path)
{
    const ST_PROJECT keep = G_Project;
    G_Project = p;
    const bool ok = saveProjectFile(path) == E_WRITE_RESULT::Done;
    G_Project = keep;
    return ok;
}

bool saveConfigTo(const QString &path, const QString &language)
{
    const QString keepPath = G_ConfigPath;
    const ST_APP_CONFIG keep = G_AppConfig;
    G_ConfigPath = path;
    G_AppConfig.Language = language;
    // Window geometry as the program stores it at exit: some kB.
    G_AppConfig.mainWindowGeometry = QByteArray(3000, char(7));
    saveConfig();
    const bool ok = QFileInfo::exists(path) && readAll(path).contains(language.toUtf8());
    G_ConfigPath = keepPath;
    G_AppConfig = keep;
    return ok;
}

ST_PARAM_TABLE demoModel()
{
    ST_PARAM_TABLE set;
    const QString dictionary = getFormalismText(readVqmFile(hexDemoModelPath()));
    parseFormalism(set, dictionary);
    readAllValues(set);
    return set;
}

Writer writerNamed(const QString &name)
{
    if (name == QLatin1String("project")) {
        return {[](const QString &path) { return saveProjectAs(projectWithNote("old"), path); },
                [](const QString &path) {
                    return saveProjectAs(projectWithNote(QString(9000, QLatin1Char('n'))), path);
                }};
    }
    if (name == QLatin1String("config")) {
        return {[](const QString &path) { return saveConfigTo(path, QStringLiteral("en")); },
                [](const QString &path) { return saveConfigTo(path, QStringLiteral("fr")); }};
    }
    if (name == QLatin1String("model")) {
        return {[](const QString &path) { return putFile(path, QByteArray(5000, 'm')); },
                [](const QString &path) {
                    return writeVqmFile(demoModel(), path) == E_WRITE_RESULT::Done;
                }};
    }
    if (name == QLatin1String("sealed model")) {
        return {[](const QString &path) { return putFile(path, QByteArray(30000, 's')); },
                [](const QString &path) {
                    quint32 crc = 0;
                    return appendCrc32ToFile(crc, QFile::encodeName(path)) == 0;
                }};
    }
    // text file (the sequence files)
    return {[](const QString &path) { return putFile(path, "1\t2\t3\t4\t5\t6"); },
            [](const QString &path) {
                QStringList rows;
                for (int i = 0; i < 2000; ++i)
                    rows << QStringLiteral("%1\t1.5\t2\t3\t4\t5").arg(i);
                return CL_FileManager::pb_fn_WriteTextFile(path, rows.join("\r\n")) ==
                       E_WRITE_RESULT::Done;
            }};
}

const QStringList kWriters = {"project", "config", "model", "sealed model", "text file"};

} // namespace

// The opening and the end every case shares: the writer, the bytes it gives
// on a roomy disk, its old file in place; after the write, a true result
// must have left the whole new file and a false one the old file byte for
// byte and a warning, and nothing may be left beside the file.
struct WriteCase
{
    QTemporaryDir roomy;
    Writer writer;
    QByteArray reference;
    QString path;
    QByteArray oldContent;

    explicit WriteCase(const QString &name) : writer(writerNamed(name))
    {
        const QString at = roomy.filePath(QStringLiteral("reference"));
        if (roomy.isValid() && writer.prepareOld(at) && writer.write(at))
            reference = readAll(at);
        QFile::remove(at);
    }
    // The old file at the case's path; false when it could not be put
    // there or does not differ from the new one.
    bool putOld(const QString &at)
    {
        path = at;
        if (!writer.prepareOld(at))
            return false;
        oldContent = readAll(at);
        return oldContent != reference;
    }
    void checkAfter(bool written, const LogCapture &log) const
    {
        if (written) {
            // The file's date stamp aside, the reference's bytes.
            QCOMPARE(readAll(path).size(), reference.size());
        } else {
            QCOMPARE(readAll(path), oldContent);
            QVERIFY(!log.warnings().isEmpty());
        }
        QCOMPARE(entries(QFileInfo(path).path()), QStringList{QStringLiteral("file")});
    }
};

class TestWriters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QFileInfo::exists(hexDemoModelPath())); }

    void fullDisk_data();
    void fullDisk();
    void fileSizeLimit_data();
    void fileSizeLimit();
};

// Free space from none to twice the file's size, in pages.
void TestWriters::fullDisk_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<double>("freeShare"); // of the new file's size
    for (const QString &writer : kWriters) {
        for (double share : {0.0, 0.5, 0.9, 1.0, 1.1, 1.5, 2.0, 2.2, 2.5, 3.0, 3.5, 4.0})
            QTest::newRow(
                qPrintable(QStringLiteral("%1, %2 of its size free").arg(writer).arg(share)))
                << writer << share;
    }
}

void TestWriters::fullDisk()
{
    QFETCH(QString, writer);
    QFETCH(double, freeShare);

    WriteCase c(writer);
    QVERIFY(!c.reference.isEmpty());
    HexSmallDisk disk(c.roomy.filePath(QStringLiteral("disk")), 400 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    QVERIFY(c.putOld(disk.path(QStringLiteral("file"))));
    const qint64 pages = qint64(c.reference.size() * freeShare) / HexSmallDisk::page;
    QVERIFY(disk.leaveFree(pages * HexSmallDisk::page));

    LogCapture log;
    const bool written = c.writer.write(c.path);
    c.checkAfter(written, log);
    // Less room than the new file needs fails; with room for the file and
    // its staging copies it goes through.
    if (qint64(c.reference.size()) > pages * HexSmallDisk::page)
        QVERIFY(!written);
    if (freeShare >= 4.0)
        QVERIFY(written);
}

// Limits from nothing to more than the new file's size.
void TestWriters::fileSizeLimit_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<int>("offset"); // limit = new size + offset; INT_MIN: 0
    for (const QString &writer : kWriters) {
        QTest::newRow(qPrintable(writer + ", no byte")) << writer << INT_MIN;
        QTest::newRow(qPrintable(writer + ", 4 kB short")) << writer << -4096;
        QTest::newRow(qPrintable(writer + ", 1 byte short")) << writer << -1;
        QTest::newRow(qPrintable(writer + ", exactly")) << writer << 0;
        QTest::newRow(qPrintable(writer + ", 4 kB more")) << writer << 4096;
    }
}

void TestWriters::fileSizeLimit()
{
    QFETCH(QString, writer);
    QFETCH(int, offset);

    WriteCase c(writer);
    QVERIFY(!c.reference.isEmpty());
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(c.putOld(tmp.filePath(QStringLiteral("file"))));
    const rlim_t limit = offset == INT_MIN ? 0 : rlim_t(c.reference.size() + offset);

    bool written = true;
    LogCapture log;
    QVERIFY(hexWithFileSizeLimit(limit, [&] { written = c.writer.write(c.path); }));
    QCOMPARE(written, offset >= 0);
    c.checkAfter(written, log);
}

HEX_TEST_MAIN(TestWriters)
#include "tst_writers.moc"
