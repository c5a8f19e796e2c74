// The record of unsaved work without a window: for each result of the
// writer, what a gain or a lowering leaves on the disk and what the record
// counts as claimed, which must never be more than any file a power cut
// can leave claims.
#include "app/unsavedworkrecord.h"
#include "core/checkedwrite.h"
#include "hexfiles.h"
#include "hexownerrights.h"
#include "hextest.h"
#include "logcapture.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

using Flags = E_UNSAVED_WORK_FLAGS;
const Flags kNone;
const Flags kSetUp(UNSAVED_SETUP);
const Flags kRows(UNSAVED_ROWS);
const Flags kBoth = UNSAVED_SETUP | UNSAVED_ROWS;

// The record's text by hand, as the window's record names its work.
QByteArray textOf(Flags flags)
{
    if (flags == kBoth)
        return "set-up\nrows\n";
    if (flags == kSetUp)
        return "set-up\n";
    if (flags == kRows)
        return "rows\n";
    return "-"; // no file
}

QByteArray onDisk(const QString &path)
{
    return QFileInfo::exists(path) ? readAll(path) : QByteArray("-");
}

} // namespace

Q_DECLARE_METATYPE(E_UNSAVED_WORK_FLAGS)
Q_DECLARE_METATYPE(E_WRITE_RESULT)

class TestUnsavedWorkRecord : public QObject
{
    Q_OBJECT

private slots:
    // A gain (before the autosave) and a lowering (after it), with the
    // record's write done, not written, or in place with its folder not
    // synced (either file may be there after a power cut: only what both
    // claim counts); a lowering follows only an autosave on the disk.
    void writerResults_data()
    {
        QTest::addColumn<bool>("gain"); // else a lowering
        QTest::addColumn<Flags>("before");
        QTest::addColumn<Flags>("unsaved");
        QTest::addColumn<E_WRITE_RESULT>("autosave"); // of a lowering
        QTest::addColumn<QString>("fault");           // "", "file sync", "folder sync"
        QTest::addColumn<Flags>("disk");              // what the file names after the call
        QTest::addColumn<Flags>("claimed");
        QTest::addColumn<bool>("covered"); // a gain's answer
        QTest::addColumn<int>("writes");   // checked writes of the record

        const E_WRITE_RESULT done = E_WRITE_RESULT::Done;
        QTest::newRow("gain from nothing, done")
            << true << kNone << kSetUp << done << "" << kSetUp << kSetUp << true << 1;
        QTest::newRow("gain from nothing, not written")
            << true << kNone << kSetUp << done << "file sync" << kNone << kNone << false << 1;
        QTest::newRow("gain from nothing, in place not synced")
            << true << kNone << kSetUp << done << "folder sync" << kSetUp << kNone << false << 1;
        QTest::newRow("gain over rows, done")
            << true << kRows << kSetUp << done << "" << kBoth << kBoth << true << 1;
        QTest::newRow("gain over rows, not written")
            << true << kRows << kSetUp << done << "file sync" << kRows << kRows << false << 1;
        QTest::newRow("gain over rows, in place not synced")
            << true << kRows << kSetUp << done << "folder sync" << kBoth << kRows << false << 1;
        QTest::newRow("gain already claimed: no write")
            << true << kBoth << kRows << done << "folder sync" << kBoth << kBoth << true << 0;
        QTest::newRow("lower to rows, done")
            << false << kBoth << kRows << done << "" << kRows << kRows << true << 1;
        QTest::newRow("lower to rows, not written")
            << false << kBoth << kRows << done << "file sync" << kBoth << kBoth << true << 1;
        QTest::newRow("lower to rows, in place not synced")
            << false << kBoth << kRows << done << "folder sync" << kRows << kRows << true << 1;
        QTest::newRow("lower to nothing: removed")
            << false << kBoth << kNone << done << "" << kNone << kNone << true << 0;
        QTest::newRow("lower to what is claimed: no write")
            << false << kRows << kRows << done << "folder sync" << kRows << kRows << true << 0;
        QTest::newRow("autosave in place not synced: not lowered")
            << false << kBoth << kRows << E_WRITE_RESULT::InPlaceNotSynced << "" << kBoth << kBoth
            << true << 0;
        QTest::newRow("autosave not written: not lowered")
            << false << kBoth << kNone << E_WRITE_RESULT::NotWritten << "" << kBoth << kBoth << true
            << 0;
    }
    void writerResults()
    {
        QFETCH(bool, gain);
        QFETCH(Flags, before);
        QFETCH(Flags, unsaved);
        QFETCH(E_WRITE_RESULT, autosave);
        QFETCH(QString, fault);
        QFETCH(Flags, disk);
        QFETCH(Flags, claimed);
        QFETCH(bool, covered);
        QFETCH(int, writes);

        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString path = tmp.filePath(QStringLiteral("unsaved_work.txt"));
        if (before)
            QVERIFY(putFile(path, textOf(before)));
        CL_UnsavedWorkRecord record(path);
        QCOMPARE(int(record.pb_fn_TakeAtStart(false)), int(before));
        QCOMPARE(int(record.pb_fn_Claimed()), int(before));

        // The step that fails is the record's own: its sync before the
        // rename, or its folder's sync after it.
        int synced = 0;
        QString last;
        setWriteProbeForTests([&](E_WRITE_STEP step, const QString &at) {
            if (step == E_WRITE_STEP::FileSynced)
                ++synced;
            if (step != E_WRITE_STEP::FolderSynced)
                last = QFileInfo(at).fileName();
            const bool ours = last == QLatin1String("unsaved_work.txt");
            if (ours && step == E_WRITE_STEP::FileSynced && fault == "file sync")
                return QStringLiteral("no space left on the test's disk");
            if (ours && step == E_WRITE_STEP::FolderSynced && fault == "folder sync")
                return QStringLiteral("input/output error on the test's disk");
            return QString();
        });
        const auto dropProbe = qScopeGuard([] { setWriteProbeForTests(nullptr); });
        LogCapture log;
        if (gain)
            QCOMPARE(record.pb_fn_Gain(unsaved), covered);
        else
            record.pb_fn_Lower(unsaved, autosave);
        setWriteProbeForTests(nullptr);

        QCOMPARE(synced, writes);
        QCOMPARE(onDisk(path), textOf(disk));
        QCOMPARE(int(record.pb_fn_Claimed()), int(claimed));
        // Whatever a power cut leaves claims at least what is counted: the
        // file on the disk, or after a write not synced the one before it.
        const Flags mayComeBack = fault == "folder sync" && writes > 0 ? before : disk;
        QCOMPARE(int(claimed & ~(disk & mayComeBack)), 0);
        QCOMPARE(log.warnings().size(), writes > 0 && !fault.isEmpty() ? 1 : 0);
        // Nothing is left beside the record.
        QCOMPARE(
            QDir(tmp.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            disk ? QStringList{QStringLiteral("unsaved_work.txt")} : QStringList());
    }

    // The record's own lowering fails after an autosave: counted as what
    // both files claim, the next change gains the record again.
    void lowerNotSyncedThenGain()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString path = tmp.filePath(QStringLiteral("unsaved_work.txt"));
        QVERIFY(putFile(path, "set-up\nrows\n"));
        CL_UnsavedWorkRecord record(path);
        QCOMPARE(int(record.pb_fn_TakeAtStart(false)), int(kBoth));
        setWriteProbeForTests([](E_WRITE_STEP step, const QString &) {
            return step == E_WRITE_STEP::FolderSynced ? QStringLiteral("input/output error")
                                                      : QString();
        });
        record.pb_fn_Lower(kRows, E_WRITE_RESULT::Done);
        setWriteProbeForTests(nullptr);
        QCOMPARE(readAll(path), QByteArray("rows\n"));
        QVERIFY(record.pb_fn_Gain(kBoth));
        QCOMPARE(readAll(path), QByteArray("set-up\nrows\n"));
        QCOMPARE(int(record.pb_fn_Claimed()), int(kBoth));
    }

    // A removal the folder refuses keeps the record and what it claims;
    // the failure is said once until a write is done, then again.
    void failureSaidOnce()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString path = tmp.filePath(QStringLiteral("unsaved_work.txt"));
        CL_UnsavedWorkRecord record(path);
        QCOMPARE(int(record.pb_fn_TakeAtStart(false)), int(kNone));
        LogCapture log;
        setWriteProbeForTests([](E_WRITE_STEP step, const QString &) {
            return step == E_WRITE_STEP::FileSynced ? QStringLiteral("no space left") : QString();
        });
        QVERIFY(!record.pb_fn_Gain(kSetUp));
        QVERIFY(!record.pb_fn_Gain(kBoth));
        QCOMPARE(
            log.warnings(),
            QStringList{QStringLiteral("File '%1' could not be written: no space left").arg(path)});
        setWriteProbeForTests(nullptr);
        QVERIFY(record.pb_fn_Gain(kBoth));
        QCOMPARE(readAll(path), QByteArray("set-up\nrows\n"));

        // A folder that may not be written: the record cannot be removed.
        const QByteArray folder = QFile::encodeName(tmp.path());
        QCOMPARE(::chmod(folder.constData(), 0500), 0);
        const auto reopen = qScopeGuard([&folder] { (void)::chmod(folder.constData(), 0700); });
        {
            HexOwnerRightsOnly rights;
            HEX_SKIP_UNLESS_ACTIVE(rights);
            log.clear();
            record.pb_fn_Lower(kNone, E_WRITE_RESULT::Done);
            record.pb_fn_Lower(kNone, E_WRITE_RESULT::Done);
            QCOMPARE(log.warnings(),
                     QStringList{QStringLiteral("File '%1' could not be removed").arg(path)});
            QCOMPARE(int(record.pb_fn_Claimed()), int(kBoth));
        }
        QCOMPARE(readAll(path), QByteArray("set-up\nrows\n"));
    }

    // What a start takes from the record the run before left; after a clean
    // exit nothing, and the record goes.
    void takeAtStart_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // "-": no file
        QTest::addColumn<bool>("cleanExit");
        QTest::addColumn<Flags>("taken");
        QTest::newRow("none") << QByteArray("-") << false << kNone;
        QTest::newRow("set-up") << QByteArray("set-up\n") << false << kSetUp;
        QTest::newRow("rows") << QByteArray("rows\n") << false << kRows;
        QTest::newRow("both") << QByteArray("set-up\nrows\n") << false << kBoth;
        QTest::newRow("other order: not the program's own")
            << QByteArray("rows\nset-up\n") << false << kBoth;
        QTest::newRow("empty: not the program's own") << QByteArray("") << false << kBoth;
        QTest::newRow("beyond the bound") << QByteArray(65, 'x') << false << kBoth;
        QTest::newRow("clean exit") << QByteArray("set-up\nrows\n") << true << kNone;
    }
    void takeAtStart()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, cleanExit);
        QFETCH(Flags, taken);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString path = tmp.filePath(QStringLiteral("unsaved_work.txt"));
        if (bytes != "-")
            QVERIFY(putFile(path, bytes));
        CL_UnsavedWorkRecord record(path);
        QCOMPARE(int(record.pb_fn_TakeAtStart(cleanExit)), int(taken));
        QCOMPARE(int(record.pb_fn_Claimed()), int(taken));
        QCOMPARE(onDisk(path), cleanExit ? QByteArray("-") : bytes);
    }
};

HEX_TEST_MAIN_CORE(TestUnsavedWorkRecord)
#include "tst_unsavedworkrecord.moc"
