// The built program started with a hostile file where a start-up read
// expects one of its own. Before, a FIFO blocked the start before the window
// showed, and a link to /dev/zero as the sequence autosave aborted it. Each
// case ends once the window is up and the log names the problem; the run is
// then killed, so a program that never answers costs the timeout, not a hang.
// Files and folders out of the program's reach are named to the user too.
#include "core/filebounds.h"
#include "hexblackbox.h"
#include "hexdemo.h"
#include "hexfilelimit.h"
#include "hexlockedfolder.h"
#include "hextest.h"
#include "hexxclient.h"
#include "hostilefiles.h"
#include "storedini.h"

#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

using hexx::kMainTitle;
using hexx::popupLine;
using hexx::Run;
using hexx::XClient;

Q_DECLARE_METATYPE(E_HOSTILE)

namespace {

// While it lives, this process's address space is limited, and a program it
// starts inherits the limit: a start that would take all the memory of the
// machine ends in an allocation failure instead. Threads reserve address
// space, so the limit grows with the cores; a regular start takes about 1 GB
// and 170 MB a core of it. Left alone under a sanitizer, whose shadow memory
// is larger than any limit.
class ChildAddressLimit
{
public:
    explicit ChildAddressLimit(rlim_t bytes)
    {
#ifndef __SANITIZE_ADDRESS__
        if (getrlimit(RLIMIT_AS, &previous) != 0 || previous.rlim_cur <= bytes)
            return;
        rlimit lowered = previous;
        lowered.rlim_cur = bytes;
        applied = setrlimit(RLIMIT_AS, &lowered) == 0;
#else
        Q_UNUSED(bytes)
#endif
    }
    ~ChildAddressLimit()
    {
        if (applied)
            setrlimit(RLIMIT_AS, &previous);
    }
    ChildAddressLimit(const ChildAddressLimit &) = delete;
    ChildAddressLimit &operator=(const ChildAddressLimit &) = delete;

private:
    rlimit previous{};
    bool applied = false;
};

} // namespace

class TestReadsBlackBox : public QObject
{
    Q_OBJECT
    QTemporaryDir root{QDir::tempPath() + "/reads-blackbox-XXXXXX"};
    XClient x;

    // Closes the message boxes, then the main window, until the exit
    // question shows. Not answered: the run is killed at its end.
    bool asksOnClose(Run &run, int ms = 60000)
    {
        const auto asked = [&]() {
            const QString out = run.read();
            return out.contains(popupLine(hexx::kReallyExit)) ||
                   out.contains(popupLine(hexx::kSaveBeforeExit));
        };
        return run.waitFor(
            [&]() {
                if (asked())
                    return true;
                const Window main = x.windowNamed(run.pid(), kMainTitle);
                for (Window w : x.windowsOf(run.pid()))
                    if (w != main)
                        x.close(w);
                if (main != 0)
                    x.close(main);
                QTest::qWait(300);
                return asked();
            },
            ms);
    }

    // Closes each box as it comes, the main window left alone, until the
    // program ends by itself (or the bound runs out).
    void closeBoxesUntilEnd(Run &run)
    {
        run.waitFor(
            [&]() {
                const Window main = x.windowNamed(run.pid(), kMainTitle);
                for (Window w : x.windowsOf(run.pid()))
                    if (w != main)
                        x.close(w);
                QTest::qWait(200);
                return false;
            },
            120000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        QVERIFY2(x.ok(), "no X display");
    }

    void hostileStartFiles_data()
    {
        QTest::addColumn<QString>("file"); // in the data folder, or the argument
        QTest::addColumn<E_HOSTILE>("kind");
        QTest::addColumn<bool>("argument");       // named on the command line
        QTest::addColumn<bool>("invalidProject"); // the project's message box shows
        QTest::newRow("FIFO as the sequence autosave")
            << "sequence_autosave.txt" << E_HOSTILE_FIFO << false << false;
        QTest::newRow("link to /dev/zero as the sequence autosave")
            << "sequence_autosave.txt" << E_HOSTILE_LINK_TO_ZERO << false << false;
        QTest::newRow("FIFO as the project autosave")
            << "project_autosave.taloryn" << E_HOSTILE_FIFO << false << true;
        QTest::newRow("FIFO as the command-line project")
            << "given.taloryn" << E_HOSTILE_FIFO << true << true;
        // Before, taken as no file named: the autosave's project, silently.
        QTest::newRow("link to nothing as the command-line project")
            << "given.taloryn" << E_HOSTILE_BROKEN_LINK << true << true;
        QTest::newRow("FIFO as config.ini") << "config.ini" << E_HOSTILE_FIFO << false << false;
    }
    void hostileStartFiles()
    {
        QFETCH(QString, file);
        QFETCH(E_HOSTILE, kind);
        QFETCH(bool, argument);
        QFETCH(bool, invalidProject);
        const QString base = hexNewRunFolder(root.filePath(QTest::currentDataTag()));
        QVERIFY(!base.isEmpty());
        const QString path = (argument ? base : base + "/data") + "/" + file;
        QVERIFY(makeHostile(path, kind));
        const QString before = entryKind(path);

        Run run;
        run.start(base, argument ? QStringList{path} : QStringList{});
        // Generous: a loaded machine or a sanitizer build starts slowly.
        const Window w = run.waitForWindow(x, kMainTitle, 90000);
        QVERIFY2(w != 0, qPrintable(run.log()));
        const QString problem = QStringLiteral("File '%1' is not a regular file").arg(path);
        QVERIFY2(run.waitForText(problem, 60000), qPrintable(run.log()));
        if (invalidProject)
            QVERIFY2(run.waitForText(
                         popupLine(QStringLiteral("Invalid project file: '%1'").arg(path)), 60000),
                     qPrintable(run.log()));
        // Still answering: a close request gets the window's exit question.
        QVERIFY2(asksOnClose(run), qPrintable(run.log()));
        QCOMPARE(entryKind(path), before);
    }

    // A section name of half the file over short keys, where a start reads:
    // config.ini at its bound, and projects of 16 MiB as the autosave or
    // named on the command line. Before, each key held the name, and every
    // start ended in std::bad_alloc (the config.ini until removed by hand).
    // Now the start goes on: config.ini repaired to the defaults, the
    // project refused as invalid.
    void longSectionAtStart_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("argument");
        QTest::addColumn<bool>("project");
        QTest::newRow("config.ini") << "config.ini" << false << false;
        QTest::newRow("project autosave") << "project_autosave.taloryn" << false << true;
        QTest::newRow("command-line project") << "given.taloryn" << true << true;
    }
    void longSectionAtStart()
    {
        QFETCH(QString, file);
        QFETCH(bool, argument);
        QFETCH(bool, project);
        const QString base = hexNewRunFolder(root.filePath(QTest::currentDataTag()));
        QVERIFY(!base.isEmpty());
        const QString path = (argument ? base : base + "/data") + "/" + file;
        QVERIFY(putFile(path, project ? longSectionText(16 * 1024 * 1024, "Version=1.1\n")
                                      : longSectionText(K_SETTINGS_MAX_BYTES)));

        Run run;
        {
            ChildAddressLimit limit((rlim_t(4) << 30) +
                                    rlim_t(qMax(1, QThread::idealThreadCount())) * (256 << 20));
            run.start(base, argument ? QStringList{path} : QStringList{});
        }
        const Window w = run.waitForWindow(x, kMainTitle, 90000);
        QVERIFY2(w != 0, qPrintable(run.log()));
        const QString problem = QStringLiteral("File '%1' is read as damaged").arg(path);
        QVERIFY2(run.waitForText(problem, 60000), qPrintable(run.log()));
        if (project) {
            QVERIFY2(run.waitForText(
                         popupLine(QStringLiteral("Invalid project file: '%1'").arg(path)), 60000),
                     qPrintable(run.log()));
        } else {
            // Written before the window shows.
            const QVariantMap stored = storedIni(path, true);
            QCOMPARE(stored.value("Version").toString(), QStringLiteral("1.1"));
            QCOMPARE(stored.value("HMI/Language").toString(), QStringLiteral("en"));
        }
        QVERIFY2(asksOnClose(run), qPrintable(run.log()));
    }

    // A project named on the command line behind a folder the program may
    // not search. Before, taken as no file named: the autosave's project,
    // with no word. Now refused like any file that cannot be read, with the
    // system's reason in the box and the log.
    void unreachableCommandLineProject()
    {
        const QString base = hexNewRunFolder(root.filePath("unreachable-argument"));
        QVERIFY(!base.isEmpty());
        const QString locked = base + "/locked";
        const QString path = locked + "/given.taloryn";
        QVERIFY(QDir().mkpath(locked));
        QVERIFY(putFile(path, "Version=1.1\n"));
        HexLockedFolder lock(locked);
        HEX_SKIP_UNLESS_ACTIVE(lock);
        const QString held = hexx::heldBackBy(locked);
        if (!held.isEmpty())
            QSKIP(qPrintable(QStringLiteral("cannot be tested here: ") + held));

        Run run;
        hexx::startOwnerRightsOnly(run, base, base + "/data", {path});
        const Window w = run.waitForWindow(x, kMainTitle, 90000);
        QVERIFY2(w != 0, qPrintable(run.log()));
        const QString unread = popupLine(
            QStringLiteral("The project file '%1' cannot be read: Permission denied.").arg(path));
        QVERIFY2(run.waitForText(unread, 60000), qPrintable(run.log()));
        QVERIFY2(run.read().contains(
                     QStringLiteral("File '%1' cannot be reached: Permission denied").arg(path)),
                 qPrintable(run.log()));
        QVERIFY2(asksOnClose(run), qPrintable(run.log()));
        QCOMPARE(run.read().count(unread), 1);
        QVERIFY2(!run.read().contains("The data folder"), qPrintable(run.log()));
    }

    // The data folder (TALORYN_DATA_DIR) out of the program's reach. Before,
    // the first box called its project autosave invalid, and only the log
    // said why. Now the first box names the folder and the reason; the start
    // then goes as before: no models, a box that says so, and the end, with
    // a status that tells a launcher the start failed (before, 0).
    void unreachableDataFolder_data()
    {
        QTest::addColumn<QString>("locked"); // in the run folder
        QTest::addColumn<QString>("data");   // the data folder, in the run folder
        QTest::newRow("inside a folder that may not be searched") << "locked"
                                                                  << "locked/data";
        QTest::newRow("a folder that may not be searched") << "data"
                                                           << "data";
    }
    void unreachableDataFolder()
    {
        QFETCH(QString, locked);
        QFETCH(QString, data);
        const QString base = hexNewRunFolder(root.filePath(QTest::currentDataTag()));
        QVERIFY(!base.isEmpty());
        const QString dataFolder = base + "/" + data;
        QVERIFY(QDir().mkpath(dataFolder));
        HexLockedFolder lock(base + "/" + locked);
        HEX_SKIP_UNLESS_ACTIVE(lock);
        const QString held = hexx::heldBackBy(base + "/" + locked);
        if (!held.isEmpty())
            QSKIP(qPrintable(QStringLiteral("cannot be tested here: ") + held));

        Run run;
        hexx::startOwnerRightsOnly(run, base, dataFolder);
        const QString first =
            QStringLiteral("The data folder '%1' cannot be reached: Permission denied.")
                .arg(dataFolder);
        const QString models = "The program will close because it failed to load the models. "
                               "Please try to reinstall the software.";
        // Each box closed as it comes, until the program ends by itself.
        closeBoxesUntilEnd(run);
        QVERIFY2(run.ended(1000), qPrintable(run.log()));
        QCOMPARE(run.process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process->exitCode(), 1);
        const QStringList boxes = hexx::popupTexts(run.output);
        QVERIFY2(boxes.value(0) == first, qPrintable(run.log()));
        QVERIFY2(boxes.contains(models), qPrintable(run.log()));
        QVERIFY2(!run.output.contains("Invalid project file"), qPrintable(run.log()));
    }

    // A first start whose copy of the models the program brings fails for
    // the disk. Before, the status was 1 but the only box told the user to
    // reinstall, and the reason was only in the log. Now a box says the
    // reason in the system's words first; the start then goes as before.
    void firstStartCopyFails_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a read-only empty data folder") << "read-only"
                                                       << "Permission denied";
        QTest::newRow("a file in the data folder's place") << "file"
                                                           << "Not a directory";
        QTest::newRow("a full disk") << "full"
                                     << "No space left on device";
    }
    void firstStartCopyFails()
    {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        const QString base = root.filePath(QTest::currentDataTag());
        QVERIFY(QDir().mkpath(base + "/tmp"));
        QString dataFolder = base + "/data";
        std::unique_ptr<HexSmallDisk> disk;
        if (setup == "file") {
            QVERIFY(putFile(dataFolder, "in the way"));
        } else if (setup == "full") {
            disk = std::make_unique<HexSmallDisk>(base + "/disk", 256 * 1024);
            if (!disk->isMounted())
                QSKIP(qPrintable(disk->reason()));
            dataFolder = disk->path("data");
            QVERIFY(QDir().mkpath(dataFolder));
            QVERIFY(disk->leaveFree(0));
        } else {
            QVERIFY(QDir().mkpath(dataFolder));
            QCOMPARE(::chmod(QFile::encodeName(dataFolder).constData(), 0555), 0);
            // Root passes folder modes unless the started program loses the
            // capabilities that let it.
            HexOwnerRightsProcess mkdir;
            mkdir.start("/bin/mkdir", {dataFolder + "/probe"});
            QVERIFY(mkdir.waitForFinished(HEX_HANG_MS));
            if (mkdir.exitCode() == 0)
                QSKIP("the capabilities that pass folder modes cannot be dropped for a started "
                      "program");
        }

        Run run;
        if (setup == "read-only")
            hexx::startOwnerRightsOnly(run, base, dataFolder);
        else
            run.start(base, {}, dataFolder);
        const QString first = QStringLiteral("The models delivered with the program could not all "
                                             "be copied into the data folder '%1': %2. The next "
                                             "start tries again.")
                                  .arg(dataFolder, reason);
        const QString models = "The program will close because it failed to load the models. "
                               "Please try to reinstall the software.";
        closeBoxesUntilEnd(run);
        QVERIFY2(run.ended(1000), qPrintable(run.log()));
        QCOMPARE(run.process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process->exitCode(), 1);
        const QStringList boxes = hexx::popupTexts(run.output);
        QVERIFY2(boxes.contains(first), qPrintable(run.log()));
        QVERIFY2(boxes.indexOf(first) < boxes.indexOf(models), qPrintable(run.log()));
        QVERIFY2(!run.output.contains("The data folder '"), qPrintable(run.log()));
    }
};

HEX_TEST_MAIN(TestReadsBlackBox)
#include "tst_reads_blackbox.moc"
