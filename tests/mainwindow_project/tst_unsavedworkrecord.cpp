// The record of unsaved work without a window: for each result of the
// writer, what a gain or a lowering leaves on the disk and what the record
// counts as claimed, which must never be more than any file a power cut
// can leave claims. And the copies of unsaved work kept beside the
// autosaves: the names they take, and what they never replace.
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

#include <optional>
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

// The name of the number-th copy of "sequence_autosave.txt", by hand.
QString copyName(int number)
{
    return number == 1 ? QStringLiteral("sequence_autosave.recovered.txt")
                       : QStringLiteral("sequence_autosave.recovered-%1.txt").arg(number);
}

// The reason given when every name is taken; %1: the last one.
const char *const kAllTaken = "every name up to '%1' is taken";

// "kind@3" or "kind@5-100": the kind and the numbers it stands at.
QList<std::pair<QString, int>> expandPlaces(const QStringList &places)
{
    QList<std::pair<QString, int>> out;
    for (const QString &place : places) {
        const QString kind = place.section('@', 0, 0);
        const QString range = place.section('@', 1);
        const int first = range.section('-', 0, 0).toInt();
        const int last = range.contains('-') ? range.section('-', 1).toInt() : first;
        for (int number = first; number <= last; ++number)
            out.append({kind, number});
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(E_UNSAVED_WORK_FLAGS)
Q_DECLARE_METATYPE(ST_RENAME_SUPPORT)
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

    // A copy of a file of unsaved work takes the first free name beside it.
    // Whatever is at a name (a file, a folder, a link, also to nothing, also
    // a file that comes while the copy is written, on every kind of rename
    // the system offers) stays as it was, and the copy holds the source's
    // bytes. A source that cannot be read, a failed write and every name
    // taken are given up, leaving nothing of the copy anywhere.
    void keptCopy_data()
    {
        QTest::addColumn<QString>("source"); // "file", "none", "fifo", "too large", "unreadable"
        QTest::addColumn<QStringList>(
            "inTheWay"); // "<kind>@<numbers>": file, folder, link, dangling
        QTest::addColumn<QList<int>>("takenDuringWrite"); // a file comes there at the write's sync
        QTest::addColumn<ST_RENAME_SUPPORT>("renames");
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<int>("number");  // the name the copy takes; 0: given up
        QTest::addColumn<int>("tried");   // the name the result names
        QTest::addColumn<QString>("why"); // a part of the reason; "" once kept
        QTest::addColumn<int>("writes");  // writes that reached their sync

        const ST_RENAME_SUPPORT flag;
        const ST_RENAME_SUPPORT links{false, true};
        const ST_RENAME_SUPPORT neither{false, false};
        const QList<int> none;
        QTest::newRow("the first name free")
            << "file" << QStringList() << none << flag << false << 1 << 1 << "" << 1;
        QTest::newRow("names taken: the next number")
            << "file" << QStringList{"file@1-2"} << none << flag << false << 3 << 3 << "" << 1;
        QTest::newRow("a gap: the first free number") << "file" << QStringList{"file@1", "file@3"}
                                                      << none << flag << false << 2 << 2 << "" << 1;
        QTest::newRow("a folder in the way")
            << "file" << QStringList{"folder@1"} << none << flag << false << 2 << 2 << "" << 1;
        QTest::newRow("a link to a file in the way")
            << "file" << QStringList{"link@1"} << none << flag << false << 2 << 2 << "" << 1;
        QTest::newRow("a link to nothing in the way")
            << "file" << QStringList{"dangling@1"} << none << flag << false << 2 << 2 << "" << 1;
        QTest::newRow("the last name free")
            << "file" << QStringList{"file@1-99"} << none << flag << false << 100 << 100 << "" << 1;
        QTest::newRow("all 100 names used") << "file" << QStringList{"file@1-100"} << none << flag
                                            << false << 0 << 100 << kAllTaken << 0;
        QTest::newRow("taken during the write, rename refusing a taken name")
            << "file" << QStringList() << QList<int>{1} << flag << false << 2 << 2 << "" << 2;
        QTest::newRow("taken during the write, hard links only")
            << "file" << QStringList() << QList<int>{1} << links << false << 2 << 2 << "" << 2;
        QTest::newRow("taken during the write, neither")
            << "file" << QStringList() << QList<int>{1} << neither << false << 2 << 2 << "" << 2;
        QTest::newRow("taken during the write, the next name taken before")
            << "file" << QStringList{"file@2"} << QList<int>{1} << flag << false << 3 << 3 << ""
            << 2;
        QTest::newRow("the last name taken during its write")
            << "file" << QStringList{"file@1-99"} << QList<int>{100} << flag << false << 0 << 100
            << kAllTaken << 1;
        QTest::newRow("the write fails: given up, no other name tried")
            << "file" << QStringList() << none << flag << true << 0 << 1
            << "could not be written: no space left on the test's disk" << 1;
        QTest::newRow("a source that is a FIFO") << "fifo" << QStringList() << none << flag << false
                                                 << 0 << 1 << "is not a regular file" << 0;
        QTest::newRow("a source beyond its bound")
            << "too large" << QStringList() << none << flag << false << 0 << 1
            << "is larger than 8 bytes" << 0;
        QTest::newRow("a source that may not be read")
            << "unreadable" << QStringList() << none << flag << false << 0 << 1
            << "cannot be opened for reading" << 0;
        QTest::newRow("no source: nothing to keep")
            << "none" << QStringList{"file@1"} << none << flag << false << 0 << 0 << "" << 0;
    }
    void keptCopy()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, inTheWay);
        QFETCH(QList<int>, takenDuringWrite);
        QFETCH(ST_RENAME_SUPPORT, renames);
        QFETCH(bool, writeFails);
        QFETCH(int, number);
        QFETCH(int, tried);
        QFETCH(QString, why);
        QFETCH(int, writes);

        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QDir dir(tmp.path());
        const QString from = dir.filePath("sequence_autosave.txt");
        const QByteArray bytes = "1\t2\t3\t0\t0\t0\r\n4\t5\t6\t0\t0\t0\r\n";
        QStringList expected;
        if (source == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(from).constData(), 0600), 0);
        else if (source != "none")
            QVERIFY(putFile(from, bytes));
        if (source != "none")
            expected << QFileInfo(from).fileName();
        const qint64 bound = source == "too large" ? 8 : 1024;

        // What stands in the way, with what it must still be afterwards.
        const auto places = expandPlaces(inTheWay);
        for (const auto &[kind, at] : places) {
            const QString path = dir.filePath(copyName(at));
            expected << copyName(at);
            if (kind == "file") {
                QVERIFY(putFile(path, "the user's own file " + QByteArray::number(at)));
            } else if (kind == "folder") {
                QVERIFY(dir.mkdir(copyName(at)));
            } else if (kind == "link") {
                QVERIFY(putFile(dir.filePath("target.txt"), "a link's target"));
                expected << "target.txt";
                QVERIFY(QFile::link("target.txt", path));
            } else {
                QVERIFY(QFile::link("nowhere.txt", path));
            }
        }

        int synced = 0;
        setWriteProbeForTests([&](E_WRITE_STEP step, const QString &at) {
            if (step != E_WRITE_STEP::FileSynced)
                return QString();
            ++synced;
            if (writeFails)
                return QStringLiteral("no space left on the test's disk");
            for (int taken : takenDuringWrite)
                if (QFileInfo(at).fileName() == copyName(taken))
                    putFile(at, "came during the write " + QByteArray::number(taken));
            return QString();
        });
        setRenameSupportForTests(renames);
        const auto reset = qScopeGuard([] {
            setWriteProbeForTests(nullptr);
            setRenameSupportForTests(ST_RENAME_SUPPORT());
        });
        for (int taken : takenDuringWrite)
            expected << copyName(taken);

        std::optional<ST_RECOVERED_COPY> kept;
        if (source == "unreadable") {
            QCOMPARE(::chmod(QFile::encodeName(from).constData(), 0), 0);
            HexOwnerRightsOnly rights;
            HEX_SKIP_UNLESS_ACTIVE(rights);
            kept = keepRecoveredCopy(from, bound);
        } else {
            kept = keepRecoveredCopy(from, bound);
        }
        setWriteProbeForTests(nullptr);

        QCOMPARE(synced, writes);
        QCOMPARE(kept.has_value(), source != "none");
        if (kept) {
            QCOMPARE(kept->from, from);
            QCOMPARE(kept->to, dir.filePath(copyName(tried)));
            if (why == kAllTaken)
                why = QString(kAllTaken).arg(dir.filePath(copyName(100)));
            QVERIFY2(why.isEmpty() ? kept->why.isEmpty() : kept->why.contains(why),
                     qPrintable(kept->why));
        }
        if (number > 0) {
            expected << copyName(number);
            QCOMPARE(readAll(dir.filePath(copyName(number))), bytes);
        }

        // Everything in the way is as it was; nothing else is there, nor
        // anything left beside a name that was tried.
        for (const auto &[kind, at] : places) {
            const QFileInfo info(dir.filePath(copyName(at)));
            if (kind == "file")
                QCOMPARE(readAll(info.filePath()), "the user's own file " + QByteArray::number(at));
            else if (kind == "folder")
                QVERIFY(info.isDir() && !info.isSymLink() && QDir(info.filePath()).isEmpty());
            else
                QCOMPARE(QFile::symLinkTarget(info.filePath()),
                         dir.filePath(kind == "link" ? "target.txt" : "nowhere.txt"));
        }
        if (inTheWay.contains("link@1"))
            QCOMPARE(readAll(dir.filePath("target.txt")), QByteArray("a link's target"));
        for (int taken : takenDuringWrite)
            QCOMPARE(readAll(dir.filePath(copyName(taken))),
                     "came during the write " + QByteArray::number(taken));
        if (source == "file" || source == "too large")
            QCOMPARE(readAll(from), bytes);
        expected.sort();
        QCOMPARE(
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDir::Name),
            expected);
    }

    // Both autosaves kept at once: each result logged, a path left empty
    // needs no copy.
    void keptWork()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QDir dir(tmp.path());
        const QString project = dir.filePath("project_autosave.taloryn");
        const QString sequence = dir.filePath("sequence_autosave.txt");
        QVERIFY(putFile(project, "[General]\nVersion=1\n"));
        QCOMPARE(::mkfifo(QFile::encodeName(sequence).constData(), 0600), 0);

        LogCapture log;
        const ST_RECOVERED_WORK work = keepRecoveredWork(project, sequence);
        QVERIFY(work.project && work.sequence);
        const QString projectCopy = dir.filePath("project_autosave.recovered.taloryn");
        QCOMPARE(work.project->to, projectCopy);
        QCOMPARE(work.project->why, QString());
        QCOMPARE(readAll(projectCopy), QByteArray("[General]\nVersion=1\n"));
        QCOMPARE(log.messages(QtInfoMsg),
                 QStringList{QString("Unsaved work of the last run in '%1' was kept as '%2'.")
                                 .arg(project, projectCopy)});
        QCOMPARE(log.warnings(),
                 QStringList{QString("Unsaved work of the last run in '%1' is given up: it could "
                                     "not be kept as '%2': %3")
                                 .arg(sequence, dir.filePath("sequence_autosave.recovered.txt"),
                                      work.sequence->why)});
        QVERIFY(!work.sequence->why.isEmpty());

        log.clear();
        const ST_RECOVERED_WORK nothing = keepRecoveredWork(QString(), QString());
        QVERIFY(!nothing.project && !nothing.sequence);
        QCOMPARE(log.count(), 0);
    }
};

HEX_TEST_MAIN_CORE(TestUnsavedWorkRecord)
#include "tst_unsavedworkrecord.moc"
