// The project reader writes its repairs back: whole, or not at all. A file
// it cannot rewrite stays as it was, and the repaired values still apply.
#include "core/boundedread.h"
#include "core/projectfile.h"
#include "core/projectrecord.h"
#include "gui/cl_generic.h"
#include "gui/cl_popupmanager.h"
#include "hexfilelimit.h"
#include "hexfiles.h"
#include "hextest.h"
#include "logcapture.h"
#include "storedini.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QStringList namesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

// A project of 9999 sequence rows (some 280 kB) whose "Speed_Rot" of 250
// the reader brings to 100.
bool writeLargeProject(const QString &path)
{
    const ST_PROJECT keep = G_Project;
    G_Project = ST_PROJECT();
    QStringList rows;
    for (int i = 0; i < 9999; ++i)
        rows << QStringLiteral("%1.125\t-2.5\t3.75\t0.5\t-0.25\t%2").arg(i).arg(i % 90);
    G_Project.Sequence_Data = rows.join(QStringLiteral("\r\n"));
    const bool ok = saveProjectFile(path) == E_WRITE_RESULT::Done;
    G_Project = keep;
    return ok && setStoredIniValue(path, QStringLiteral("Configuration/Speed_Rot"),
                                   QStringLiteral("250"), false);
}

// A valid project of exactly size bytes, its sequence padded with a filler
// that writes back as long as it reads (letters) or longer (raw TABs, which
// the INI text writes as two characters each).
QByteArray sizedProject(const QByteArray &base, qint64 size, bool grows)
{
    const QByteArray key = "Sequence_Data=\n";
    const int at = base.indexOf(key);
    if (at < 0)
        return QByteArray();
    const QByteArray head = base.left(at) + "Sequence_Data=a";
    const QByteArray tail = "a\n" + base.mid(at + key.size());
    return head + QByteArray(int(size - head.size() - tail.size()), grows ? '\t' : 'x') + tail;
}

const QString kNotWritten = QStringLiteral("Repaired values could not be written to '%1'");

} // namespace

class TestProjectRepair : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    QString source; // the large project, as written
    QByteArray sourceBytes;

    // After a read whose write-back failed: repaired in memory, the file
    // as it was, a warning naming it.
    void checkKept(const QString &path, const QByteArray &before, bool loaded,
                   const LogCapture &log)
    {
        QVERIFY(loaded);
        QCOMPARE(G_Project.Speed_Rot, 100.0);
        QCOMPARE(G_Project.Sequence_Data.count(QLatin1Char('\n')), 9998);
        QCOMPARE(readAll(path), before);
        QCOMPARE(log.warnings().filter(kNotWritten.arg(path)).size(), 1);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        source = tmp.filePath(QStringLiteral("large.taloryn"));
        QVERIFY(writeLargeProject(source));
        sourceBytes = readAll(source);
        QVERIFY(sourceBytes.size() > 250000);
        QVERIFY(sourceBytes.contains("Speed_Rot=250"));
    }
    void init() { G_Project = ST_PROJECT(); }

    void fileSizeLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("nothing") << 0;
        QTest::newRow("100 kB") << 102400;
        QTest::newRow("one byte short of the old size") << sourceBytes.size() - 1;
    }
    void fileSizeLimit()
    {
        QFETCH(int, limit);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("project.taloryn"));
        QVERIFY(QFile::copy(source, path));

        bool loaded = false;
        LogCapture log;
        QVERIFY(hexWithFileSizeLimit(rlim_t(limit), [&] { loaded = loadProjectFile(path); }));
        checkKept(path, sourceBytes, loaded, log);
        QCOMPARE(namesIn(folder.path()), QStringList{QStringLiteral("project.taloryn")});

        // Without the limit the next read puts the repair in place.
        QVERIFY(loadProjectFile(path));
        const QByteArray repaired = readAll(path);
        QVERIFY(repaired.contains("Speed_Rot=100"));
        QVERIFY(!repaired.contains("Speed_Rot=250"));
        QCOMPARE(storedIniValue(path, QStringLiteral("Control/Sequence_Data"), false)
                     .toString()
                     .count('\n'),
                 9998);
    }

    // On a small disk with room for less than the rewritten file.
    void fullDisk_data()
    {
        QTest::addColumn<int>("freePages");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("ten") << 10;
    }
    void fullDisk()
    {
        QFETCH(int, freePages);
        QTemporaryDir folder;
        HexSmallDisk disk(folder.filePath(QStringLiteral("disk")), 600 * 1024);
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.reason()));
        const QString path = disk.path(QStringLiteral("project.taloryn"));
        QVERIFY(QFile::copy(source, path));
        QVERIFY(disk.leaveFree(qint64(freePages) * HexSmallDisk::page));

        bool loaded = false;
        LogCapture log;
        loaded = loadProjectFile(path);
        checkKept(path, sourceBytes, loaded, log);
        QCOMPARE(namesIn(disk.path(QString())), QStringList{QStringLiteral("project.taloryn")});
    }

    // A file that needs no repair is not written at all, limit or not.
    void nothingToRepair()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("project.taloryn"));
        QVERIFY(loadProjectFile(path)); // created with the defaults
        const QByteArray before = readAll(path);
        QVERIFY(before.contains("Version=5.1"));
        bool loaded = false;
        LogCapture log;
        QVERIFY(hexWithFileSizeLimit(0, [&] { loaded = loadProjectFile(path); }));
        QVERIFY(loaded);
        QVERIFY(log.warnings().filter(QStringLiteral("could not be written")).isEmpty());
        QCOMPARE(readAll(path), before);
    }

    // Repairs of one read, written or not, never reach a later read of a
    // file changed in between.
    void laterReadSeesTheFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("project.taloryn"));
        QVERIFY(QFile::copy(source, path));
        bool loaded = false;
        QVERIFY(hexWithFileSizeLimit(0, [&] { loaded = loadProjectFile(path); }));
        QVERIFY(loaded);
        QCOMPARE(G_Project.Speed_Rot, 100.0);
        QVERIFY(setStoredIniValue(path, QStringLiteral("Configuration/Speed_Rot"),
                                  QStringLiteral("60"), false));
        QVERIFY(loadProjectFile(path));
        QCOMPARE(G_Project.Speed_Rot, 60.0);

        // And after a write-back that went through.
        QFile::remove(path);
        QVERIFY(loadProjectFile(path)); // created with the defaults
        const ST_PROJECT keep = G_Project;
        G_Project.Speed_Rot = 42;
        QCOMPARE(saveProjectFile(path), E_WRITE_RESULT::Done);
        G_Project = keep;
        QVERIFY(loadProjectFile(path));
        QCOMPARE(G_Project.Speed_Rot, 42.0);
    }

    // What the program writes from a project it accepted, it reads again:
    // the autosave at exit and a save over the file itself either fit the
    // reader's bound or are refused, the old file kept. Before, a project of
    // exactly the bound was opened and its autosave then failed unexplained.
    void writtenProjectStaysReadable_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("grows");
        const qint64 bound = K_PROJECT_MAX_BYTES;
        QTest::newRow("bound, written as long") << bound << false;
        QTest::newRow("one under, written as long") << bound - 1 << false;
        QTest::newRow("bound, written longer") << bound << true;
        QTest::newRow("one under, written longer") << bound - 1 << true;
        QTest::newRow("one over") << bound + 1 << false;
    }

    void writtenProjectStaysReadable()
    {
        QFETCH(qint64, size);
        QFETCH(bool, grows);
        QTemporaryDir folder;
        // Saved once as read, so that the reader's own normalising (the 3D
        // view in nine decimals) has already been applied.
        const QString base = folder.filePath(QStringLiteral("base.taloryn"));
        QCOMPARE(saveProjectFile(base), E_WRITE_RESULT::Done);
        QVERIFY(loadProjectFile(base));
        QCOMPARE(saveProjectFile(base), E_WRITE_RESULT::Done);
        const QString path = folder.filePath(QStringLiteral("project.taloryn"));
        const QByteArray content = sizedProject(readAll(base), size, grows);
        QCOMPARE(content.size(), size);
        QVERIFY(putFile(path, content));
        const QString autosave = folder.filePath(QStringLiteral("autosave.taloryn"));

        LogCapture log;
        QStringList popUps;
        CL_PopUpManager::pb_fn_SetPopUpHook([&popUps](const ST_POPUP_RECORD &record) {
            popUps << record.text;
            return QMessageBox::Ok;
        });
        const bool accepted = loadProjectFile(path);
        CL_PopUpManager::pb_fn_SetPopUpHook({});
        QCOMPARE(accepted, size <= K_PROJECT_MAX_BYTES);
        QCOMPARE(popUps.size(), accepted ? 0 : 1);
        if (!accepted) {
            QCOMPARE(readAll(path), content);
            return;
        }
        QVERIFY(G_Project.Sequence_Data.startsWith(QLatin1Char('a')));
        const QString refused = QStringLiteral("was not written: its text of");
        for (const QString &target : {autosave, path}) {
            const QByteArray before = readAll(target);
            log.clear();
            const bool saved = saveProjectFile(target) == E_WRITE_RESULT::Done;
            QVERIFY2(saved == !grows, qPrintable(log.warnings().join('\n').left(600)));
            if (grows) {
                QCOMPARE(readAll(target), before);
                QCOMPARE(log.warnings().filter(refused).size(), 1);
                QVERIFY(log.warnings().filter(refused).at(0).contains(target));
                continue;
            }
            // Written, and readable again with the same sequence.
            QCOMPARE(readAll(target).size(), size);
            const QString sequence = G_Project.Sequence_Data;
            G_Project = ST_PROJECT();
            QVERIFY(loadProjectFile(target));
            QCOMPARE(G_Project.Sequence_Data, sequence);
        }
        if (grows)
            QVERIFY(!QFileInfo::exists(autosave));
    }

    // A save over a file the reader would refuse does not read it whole (or
    // at all): the record takes its place. Before, at 256 MiB the save
    // failed with "Project file could not be written".
    void saveOverAnOversizedFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("huge.taloryn"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(256) * 1024 * 1024)); // sparse: no disk space used
        }
        G_Project.Note = QStringLiteral("saved over");
        LogCapture log;
        QCOMPARE(saveProjectFile(path), E_WRITE_RESULT::Done);
        QVERIFY2(!log.warnings().filter(QStringLiteral("is larger than")).isEmpty(),
                 qPrintable(log.warnings().join('\n')));
        G_Project = ST_PROJECT();
        QVERIFY(loadProjectFile(path));
        QCOMPARE(G_Project.Note, QStringLiteral("saved over"));
    }

    // A first start that cannot create the file creates nothing.
    void missingFileCannotBeCreated()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("autosave.taloryn"));
        bool loaded = false;
        LogCapture log;
        QVERIFY(hexWithFileSizeLimit(0, [&] { loaded = loadProjectFile(path); }));
        QVERIFY(loaded);
        QCOMPARE(log.warnings().filter(kNotWritten.arg(path)).size(), 1);
        QVERIFY(namesIn(folder.path()).isEmpty());
    }
};

HEX_TEST_MAIN(TestProjectRepair)
#include "tst_projectrepair.moc"
