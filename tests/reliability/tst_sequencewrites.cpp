// The sequence dock's writes: Save after each result of the writer and on a
// full disk, the autosave on a full disk, and an autosave name that is not a
// regular file of the program's own or cannot be reached.
#include "core/appconfig.h"
#include "core/checkedwrite.h"
#include "core/projectfile.h"
#include "core/settingsglobals.h"
#include "hexfilelimit.h"
#include "hexfiles.h"
#include "hexlockedfolder.h"
#include "hexmanualclock.h"
#include "hextest.h"
#include "logcapture.h"
#include "sequencetest.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using A = TestSequenceAccess;

namespace {

struct Node
{
    mode_t type = 0;
    int mode = 0;
};

Node nodeOf(const QString &path, bool follow)
{
    struct stat info;
    const QByteArray native = QFile::encodeName(path);
    if ((follow ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info)) != 0)
        return {};
    return {mode_t(info.st_mode & S_IFMT), int(info.st_mode & 07777)};
}

// The data folder of one case (the dock takes its autosave name from it).
class DataFolder
{
public:
    explicit DataFolder(const QString &path) : m_keep(G_DataFolder)
    {
        QDir().mkpath(path);
        G_DataFolder = path;
    }
    ~DataFolder() { G_DataFolder = m_keep; }

private:
    QString m_keep;
};

} // namespace

class TestSequenceWrites : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetSequenceEnvironment(); }

    void saveAfterWriterResult_data();
    void saveAfterWriterResult();
    void saveOnFullDisk_data();
    void saveOnFullDisk();
    void saveRefused_data();
    void saveRefused();
    void autosaveOnFullDisk();
    void autosaveNameNotARegularFile_data();
    void autosaveNameNotARegularFile();
    void autosaveUnreachable_data();
    void autosaveUnreachable();
    void dataFolderLinkKeepsTargetMode_data();
    void dataFolderLinkKeepsTargetMode();
};

// Save over an existing sequence file, its write failing at one step. A
// new file in place whose folder could not be synced is saved, and the
// pop-up says so; a failure before the rename keeps the old file and the
// table unsaved.
void TestSequenceWrites::saveAfterWriterResult_data()
{
    QTest::addColumn<int>("failing"); // the step whose sync fails, -1 for none
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("shown"); // the pop-up, %1 the path; empty for none

    QTest::newRow("written") << -1 << true << QString();
    // The writer's reason on a line of its own.
    QTest::newRow("the new bytes not synced")
        << int(E_WRITE_STEP::FileSynced) << false
        << QStringLiteral("The sequence file '%1' could not be written.\nInput/output error");
    QTest::newRow("in place, its folder not synced")
        << int(E_WRITE_STEP::FolderSynced) << true
        << QStringLiteral("The sequence file '%1' is saved, but its folder could not be synced to "
                          "the disk.\nInput/output error");
}

void TestSequenceWrites::saveAfterWriterResult()
{
    QFETCH(int, failing);
    QFETCH(bool, saved);
    QFETCH(QString, shown);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString path = tmp.filePath(QStringLiteral("moves.txt"));
    const QByteArray old("7\t7\t7\t7\t7\t7");
    QVERIFY(writeFileBytes(path, old));

    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence(QStringLiteral("1 2 3 4 5 6\r\n-1 0 0 0 0 0.5"), false);
    PopUps popups;
    Dialogs dialogs;
    dialogs.queue << path;
    LogCapture log;
    setWriteProbeForTests([failing](E_WRITE_STEP step, const QString &) {
        return int(step) == failing ? QStringLiteral("Input/output error") : QString();
    });
    const bool stored = dock.pb_sl_SaveSequenceFile();
    setWriteProbeForTests(nullptr);

    QCOMPARE(stored, saved);
    QCOMPARE(popups.texts, shown.isEmpty() ? QStringList() : QStringList{shown.arg(path)});
    QCOMPARE(popups.types, shown.isEmpty() ? QList<int>() : QList<int>{E_POPUP_WARNING});
    // The writer's own reason is in the log.
    QCOMPARE(log.warnings().size(), failing < 0 ? 0 : 1);
    QCOMPARE(readFileBytes(path),
             saved ? QByteArray("1\t2\t3\t4\t5\t6\r\n-1\t0\t0\t0\t0\t0.5") : old);
    QCOMPARE(dock.windowTitle(),
             saved ? QStringLiteral("Sequence (moves.txt)") : QStringLiteral("Sequence (*)"));
    QCOMPARE(A::hasFile(dock), saved);
    QCOMPARE(A::filePath(dock), saved ? path : QString());
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("moves.txt")});
}

// Save over an existing sequence file with less room than the new text.
void TestSequenceWrites::saveOnFullDisk_data()
{
    QTest::addColumn<int>("freePages");
    QTest::addColumn<bool>("fits");
    // 1000 rows are at least 15 kB (4 pages), at most 40 kB.
    QTest::newRow("no room") << 0 << false;
    QTest::newRow("a page") << 1 << false;
    QTest::newRow("three pages") << 3 << false;
    QTest::newRow("plenty") << 40 << true;
}

void TestSequenceWrites::saveOnFullDisk()
{
    QFETCH(int, freePages);
    QFETCH(bool, fits);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    HexSmallDisk disk(tmp.filePath(QStringLiteral("disk")), 200 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    const QString path = disk.path(QStringLiteral("moves.txt"));
    const QByteArray old("1\t2\t3\t4\t5\t6");
    QVERIFY(writeFileBytes(path, old));

    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence(indexedRows(1000), false);
    QVERIFY(dock.windowTitle().endsWith(QLatin1String(" (*)")));
    QVERIFY(disk.leaveFree(qint64(freePages) * HexSmallDisk::page));

    PopUps popups;
    Dialogs dialogs;
    dialogs.queue << path;
    LogCapture log;
    const bool stored = dock.pb_sl_SaveSequenceFile();
    QCOMPARE(stored, fits);
    if (fits) {
        QCOMPARE(readFileBytes(path).count('\n'), 999);
        QVERIFY(popups.texts.isEmpty());
        QVERIFY(!dock.windowTitle().endsWith(QLatin1String(" (*)")));
    } else {
        QCOMPARE(readFileBytes(path), old);
        QCOMPARE(popups.texts, QStringList{QStringLiteral("The sequence file '%1' could not be "
                                                          "written.\nNo space left on device")
                                               .arg(path)});
        QVERIFY(dock.windowTitle().endsWith(QLatin1String(" (*)")));
        QVERIFY(!A::hasFile(dock));
    }
    QStringList left = QDir(disk.path(QString())).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral(".filler"));
    QCOMPARE(left, QStringList{QStringLiteral("moves.txt")});
}

// Save to a name the writer refuses before any byte is written: the box
// gives the reason on a line of its own, in the system's words or the
// writer's; nothing at the name changes and the table stays unsaved.
void TestSequenceWrites::saveRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // the box's second line ends with it
    QTest::newRow("folder that does not exist") << "missing folder"
                                                << "No such file or directory";
    QTest::newRow("FIFO at the name") << "fifo"
                                      << "it is not a regular file";
    QTest::newRow("folder at the name") << "folder"
                                        << "it is not a regular file";
    QTest::newRow("name of 300 bytes") << "long name"
                                       << "File name too long";
}

void TestSequenceWrites::saveRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString path = plantRefusedTarget(tmp.path(), QStringLiteral("moves.txt"), kind);
    QVERIFY(!path.isEmpty());
    if (kind == QLatin1String("long name"))
        QCOMPARE(QFileInfo(path).fileName().toUtf8().size(), 300);
    const QDir::Filters all = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    const QStringList before = QDir(tmp.path()).entryList(all);

    CL_SubWin_Sequence dock(nullptr);
    dock.pb_sl_InsertSequence(indexedRows(3), false);
    PopUps popups;
    Dialogs dialogs;
    dialogs.queue << path;
    LogCapture log;
    QVERIFY(!dock.pb_sl_SaveSequenceFile());

    QCOMPARE(popups.texts.size(), 1);
    const QStringList lines = popups.texts.first().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.first(),
             QStringLiteral("The sequence file '%1' could not be written.").arg(path));
    QVERIFY2(lines.last().endsWith(reason), qPrintable(lines.last()));
    // The log has it too.
    QCOMPARE(log.warnings().filter(lines.last()).size(), 1);
    QVERIFY(dock.windowTitle().endsWith(QLatin1String(" (*)")));
    QVERIFY(!A::hasFile(dock));
    QCOMPARE(QDir(tmp.path()).entryList(all), before);
}

// The autosave on a full data folder stays out of date, keeps the old file,
// and is written by the next call once there is room.
void TestSequenceWrites::autosaveOnFullDisk()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    DataFolder data(tmp.filePath(QStringLiteral("data")));
    HexSmallDisk disk(G_DataFolder, 200 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    const QString autosave = disk.path(QStringLiteral("sequence_autosave.txt"));
    const QByteArray old("1\t2\t3\t4\t5\t6");
    QVERIFY(writeFileBytes(autosave, old));

    CL_SubWin_Sequence dock(nullptr);
    QCOMPARE(A::autosavePath(dock), autosave);
    dock.pb_sl_InsertSequence(indexedRows(1000), false);
    QVERIFY(!A::autosaved(dock));
    QVERIFY(disk.leaveFree(2 * HexSmallDisk::page));
    {
        LogCapture log;
        dock.pb_fn_Autosave();
        QVERIFY(!A::autosaved(dock));
        QCOMPARE(readFileBytes(autosave), old);
        QCOMPARE(log.warnings().size(), 1);
    }
    QVERIFY(disk.leaveFree(40 * HexSmallDisk::page));
    dock.pb_fn_Autosave();
    QVERIFY(A::autosaved(dock));
    QCOMPARE(readFileBytes(autosave).count('\n'), 999);
    QCOMPARE(nodeOf(autosave, false).mode, 0644);
}

// The autosave name as a FIFO, a device or a link to one: the dock never
// writes it, replaces it or changes its mode, at start or at any autosave.
void TestSequenceWrites::autosaveNameNotARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("atStart"); // in place before the dock is built
    QTest::newRow("link to a device, from the start") << "link-chardev" << true;
    QTest::newRow("device, from the start") << "chardev" << true;
    QTest::newRow("link to a FIFO, from the start") << "link-fifo" << true;
    QTest::newRow("FIFO, from the start") << "fifo" << true;
    QTest::newRow("link to nothing, from the start") << "link-nothing" << true;
    QTest::newRow("link to a device, later") << "link-chardev" << false;
    QTest::newRow("link to a FIFO, later") << "link-fifo" << false;
    QTest::newRow("FIFO, later") << "fifo" << false;
    QTest::newRow("link to nothing, later") << "link-nothing" << false;
}

void TestSequenceWrites::autosaveNameNotARegularFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, atStart);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    DataFolder data(tmp.filePath(QStringLiteral("data")));
    const QString autosave = G_DataFolder + QStringLiteral("/sequence_autosave.txt");
    const QString elsewhere = tmp.filePath(QStringLiteral("node"));
    const bool link = kind.startsWith(QLatin1String("link-"));
    const QString node = link ? elsewhere : autosave;
    const QString what = link ? kind.mid(5) : kind;

    const auto plant = [&]() {
        QFile::remove(autosave);
        if (what == QLatin1String("chardev")) {
            // A node of the test's own, with the numbers of the null device.
            if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                return false;
        } else if (what == QLatin1String("fifo")) {
            if (::mkfifo(QFile::encodeName(node).constData(), 0600) != 0)
                return false;
        }
        return !link || QFile::link(node, autosave);
    };
    if (atStart && !plant())
        QSKIP("no device node can be made here (needs root)");

    CL_SubWin_Sequence dock(nullptr);
    if (!atStart && !plant())
        QSKIP("no device node can be made here (needs root)");
    const Node before = nodeOf(node, false);
    if (what != QLatin1String("nothing")) {
        QVERIFY(before.type == S_IFCHR || before.type == S_IFIFO);
        QCOMPARE(before.mode, 0600);
    }

    dock.pb_sl_InsertSequence(indexedRows(3), false);
    LogCapture log;
    dock.pb_fn_Autosave();
    QVERIFY(!A::autosaved(dock));
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY2(log.warnings().first().contains(autosave), qPrintable(log.warnings().first()));

    // As planted: the link still a link, the node still what it was, mode
    // and all; nothing created where a link points to nothing.
    QCOMPARE(nodeOf(autosave, false).type, link ? mode_t(S_IFLNK) : before.type);
    const Node after = nodeOf(node, false);
    QCOMPARE(after.type, before.type);
    QCOMPARE(after.mode, before.mode);
    QStringList expected{QStringLiteral("sequence_autosave.txt")};
    QCOMPARE(QDir(G_DataFolder)
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             expected);
}

// An autosave in a data folder that may not be searched: what is there is
// unknown, so the start restores nothing and says why, and an autosave, by
// its loop or the one the exit makes, says why and leaves the file as it
// was.
void TestSequenceWrites::autosaveUnreachable_data()
{
    QTest::addColumn<bool>("byTimer");
    QTest::newRow("the autosave loop") << true;
    QTest::newRow("the autosave at exit") << false;
}

void TestSequenceWrites::autosaveUnreachable()
{
    QFETCH(bool, byTimer);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    DataFolder data(tmp.filePath(QStringLiteral("data")));
    const QString autosave = G_DataFolder + QStringLiteral("/sequence_autosave.txt");
    // The rows an earlier run left unsaved.
    const QByteArray old("1\t2\t3\t4\t5\t6\r\n7\t8\t9\t0\t0\t0");
    QVERIFY(writeFileBytes(autosave, old));

    HexManualClock clock;
    PopUps popups;
    {
        const auto locked = std::make_unique<HexLockedFolder>(G_DataFolder);
        HEX_SKIP_UNLESS_ACTIVE(*locked);
        LogCapture log;
        CL_SubWin_Sequence dock(nullptr);
        QCOMPARE(A::internal(dock)->rowCount(), 0);
        QVERIFY(!dock.pb_fn_RestoredAutosave());
        const QStringList reason = log.warnings().filter(autosave);
        QCOMPARE(reason.size(), 1);
        QVERIFY2(reason.first().contains(QLatin1String("cannot be reached")),
                 qPrintable(reason.first()));

        log.clear();
        if (byTimer)
            dock.show();
        dock.pb_sl_InsertSequence(indexedRows(3), false);
        if (byTimer) {
            clock.advance(15000);
        } else {
            dock.hide(); // as the main window leaves it before its last call
            dock.pb_fn_Autosave();
        }
        QVERIFY(!A::autosaved(dock));
        // Said once (the loop's first autosave comes with the show).
        const QStringList said = log.warnings().filter(autosave);
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains(QLatin1String("cannot be reached")),
                 qPrintable(said.first()));
        QVERIFY(popups.texts.isEmpty());
    }
    QCOMPARE(readFileBytes(autosave), old);
    QCOMPARE(QDir(G_DataFolder)
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("sequence_autosave.txt")});
}

// Each file of the data folder as a link to a regular file of mode 0600 in
// another folder: the write goes through the link, which stays a link, and
// the target keeps its mode.
void TestSequenceWrites::dataFolderLinkKeepsTargetMode_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("sequence autosave") << "sequence_autosave.txt";
    QTest::newRow("project autosave") << "project_autosave.taloryn";
    QTest::newRow("configuration") << "config.ini";
}

void TestSequenceWrites::dataFolderLinkKeepsTargetMode()
{
    QFETCH(QString, name);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    DataFolder data(tmp.filePath(QStringLiteral("data")));
    const QString keepConfig = G_ConfigPath;
    const QString keepAutosave = G_AutosavePath;
    G_ConfigPath = G_DataFolder + QStringLiteral("/config.ini");
    G_AutosavePath = G_DataFolder + QStringLiteral("/project_autosave.taloryn");

    QVERIFY(QDir().mkpath(tmp.filePath(QStringLiteral("elsewhere"))));
    const QString target = tmp.filePath(QStringLiteral("elsewhere/kept"));
    const QString link = G_DataFolder + QLatin1Char('/') + name;
    const QByteArray old("planted, not the program's\n");
    QVERIFY(writeFileBytes(target, old));
    QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(QFile::link(target, link));

    bool written = false;
    if (name == QLatin1String("sequence_autosave.txt")) {
        CL_SubWin_Sequence dock(nullptr);
        dock.pb_sl_InsertSequence(indexedRows(5), false);
        dock.pb_fn_Autosave();
        written = A::autosaved(dock);
    } else if (name == QLatin1String("project_autosave.taloryn")) {
        written = saveProjectFile(G_AutosavePath) == E_WRITE_RESULT::Done;
    } else {
        saveConfig();
        written = true;
    }
    G_ConfigPath = keepConfig;
    G_AutosavePath = keepAutosave;

    QVERIFY(written);
    QCOMPARE(nodeOf(link, false).type, mode_t(S_IFLNK));
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    const Node after = nodeOf(target, false);
    QCOMPARE(after.type, mode_t(S_IFREG));
    QCOMPARE(after.mode, 0600);
    const QByteArray now = readFileBytes(target);
    QVERIFY(!now.isEmpty());
    QVERIFY(now != old);
    if (name == QLatin1String("sequence_autosave.txt"))
        QCOMPARE(now.count('\n'), 4);
    // Nothing was left beside the link.
    QCOMPARE(QDir(G_DataFolder)
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{name});
}

HEX_TEST_MAIN(TestSequenceWrites)
#include "tst_sequencewrites.moc"
