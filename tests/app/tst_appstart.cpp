// Black-box runs of the built program on the test's X server: the
// single-instance lock, the command-line project path, and where the window
// opens. Windows are found and closed through X itself, as a desktop would.
#include "../foundation/temporarymark.h"
#include "hexblackbox.h"
#include "hexdemo.h"
#include "hexfiles.h"
#include "hexotheruser.h"
#include "hextest.h"
#include "hexxclient.h"
#include "storedini.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

using hexx::kMainTitle;
using hexx::popupLine;
using hexx::Run;
using hexx::XClient;
const char *const kSecondInstance = "Multiple instances of Taloryn cannot be run at the same time.";
const char *const kNoModels = "The program will close because it failed to load the models. "
                              "Please try to reinstall the software.";
const char *const kNotLocked = "The data folder '%1' cannot be locked: %2. Another instance on "
                               "the same data folder is not refused, and files left by an "
                               "interrupted write are not removed.";
// What the start says of what another user has in the data folder: which,
// what of the run is lost by it, and how to give it back.
const char *const kForeign =
    "These belong to another user and may not be written by this user: %1.";
const char *const kNotKept = "Of this run, these are not kept for the next start: %1.";
const char *const kNoInstall = "Models cannot be installed.";
const char *const kGiveBack = "To give them back to this user, run as root: chown -R nobody '%1'";
const char *const kSmallScreen = "Screen resolution is smaller than minimal resolution required by "
                                 "the software. Software may not be entirely visible.";

} // namespace

class TestAppStart : public QObject
{
    Q_OBJECT

    QTemporaryDir root{QDir::tempPath() + "/appstart-XXXXXX"};
    XClient x;
    int counter = 0;

    // Fresh data folder with the demo model, and a temporary folder.
    QString newBase() { return hexNewRunFolder(root.path() + QString("/run%1").arg(++counter)); }
    bool bigScreen() const
    {
        const QSize size = QGuiApplication::primaryScreen()->size();
        return size.width() >= 1420 && size.height() >= 865;
    }
    // The main window of a start that shows boxes before it, each closed
    // as it comes; 0 when none shows within the bound.
    Window windowAfterBoxes(Run &run)
    {
        Window w = 0;
        QElapsedTimer timer;
        timer.start();
        while (w == 0 && run.running() && timer.elapsed() < HEX_HANG_MS) {
            for (Window other : x.windowsOf(run.pid()))
                if (x.name(other) != kMainTitle)
                    x.close(other);
            w = run.waitForWindow(x, kMainTitle, 500);
        }
        return w;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        QVERIFY2(x.ok(), "no X display");
    }

    void secondInstance()
    {
        if (!bigScreen())
            QSKIP("needs a screen of at least 1420 x 865");
        const QString base = newBase();
        QVERIFY(!base.isEmpty());
        Run first;
        first.start(base);
        QVERIFY2(first.waitForWindow(x, kMainTitle), qPrintable(first.log()));

        Run second;
        second.start(base);
        QVERIFY2(second.waitForText(popupLine(kSecondInstance)), qPrintable(second.log()));
        QVERIFY2(second.closeAndWait(x), qPrintable(second.log()));
        // -42, as a shell reports it.
        QCOMPARE(second.process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process->exitCode(), 214);
        QCOMPARE(x.windowNamed(second.process->processId(), kMainTitle), Window(0));

        // The first one still runs its event loop: it answers a close and ends normally.
        QCOMPARE(first.process->state(), QProcess::Running);
        QVERIFY2(first.closeAndWait(x), qPrintable(first.log()));
        QCOMPARE(first.process->exitCode(), 0);

        // Once it has ended, a new start succeeds.
        Run third;
        third.start(base);
        QVERIFY2(third.waitForWindow(x, kMainTitle), qPrintable(third.log()));
        QVERIFY2(third.closeAndWait(x), qPrintable(third.log()));
        QVERIFY(!third.output.contains(kSecondInstance));
        QCOMPARE(third.process->exitCode(), 0);
    }

    void newStartAfterKill()
    {
        if (!bigScreen())
            QSKIP("needs a screen of at least 1420 x 865");
        const QString base = newBase();
        QVERIFY(!base.isEmpty());
        Run killed;
        killed.start(base);
        QVERIFY2(killed.waitForWindow(x, kMainTitle), qPrintable(killed.log()));
        killed.process->kill(); // SIGKILL: no clean-up of the lock or the segment
        QVERIFY(killed.process->waitForFinished());

        Run next;
        next.start(base);
        QVERIFY2(next.waitForWindow(x, kMainTitle), qPrintable(next.log()));
        QVERIFY(!next.read().contains(kSecondInstance));
        QVERIFY2(next.closeAndWait(x), qPrintable(next.log()));
        QCOMPARE(next.process->exitCode(), 0);
    }

    // Without a model the start closes after saying so, and a launcher
    // hears that it failed. Before, the status was 0.
    void noModelsStatus()
    {
        const QString base = newBase();
        QVERIFY(!base.isEmpty());
        QVERIFY(QFile::remove(base + "/data/models/VEKO.vqm"));
        Run run;
        run.start(base);
        QVERIFY2(run.waitForText(popupLine(kNoModels)), qPrintable(run.log()));
        // The box closed, the program ends by itself.
        QVERIFY2(run.closeAndWait(x), qPrintable(run.log()));
        QCOMPARE(run.process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process->exitCode(), 1);
    }

    // The temporary files a killed write left beside the data folder's
    // files, with the mark of the data folder's key, are removed by the
    // start that holds the data folder's lock, and only those: a user's
    // copies stay whatever their names. A second instance removes nothing
    // and is refused, also with a temporary folder of its own (another
    // launcher or login), where the single-instance check of the temporary
    // folder cannot see the first one.
    void leftoversRemoved()
    {
        if (!bigScreen())
            QSKIP("needs a screen of at least 1420 x 865");
        const QString base = newBase();
        QVERIFY(!base.isEmpty());
        const QString data = base + "/data";
        // The lock's file an earlier start left, with its key.
        const QByteArray key = QByteArray::fromHex("5ad0c3b1e2f4a69788796a5b4c3d2e1f");
        QVERIFY(putFile(data + "/.taloryn.lock", hexStoredKey(key)));
        const QStringList left = {hexMarkedName(key, "project_autosave.taloryn"),
                                  hexMarkedName(key, "sequence_autosave.txt"),
                                  hexMarkedName(key, "unsaved_work.txt"),
                                  hexMarkedName(key, "clean_exit.txt"),
                                  hexMarkedName(key, "config.ini"),
                                  "models/" + hexMarkedName(key, "VEKO.vqm")};
        const QStringList kept = {"config.ini.backup",
                                  "config.ini.before",
                                  "models/VEKO.vqm.before",
                                  "models/VEKO.vqm.backup",
                                  "sequence_autosave.txt.orig01",
                                  "project_autosave.taloryn.final1",
                                  "config.ini.QWERTY",
                                  hexMarkedName(QByteArray(16, 'k'), "config.ini"),
                                  ".taloryn-copy-models-backup/VEKO.vqm"};
        QVERIFY(QDir().mkpath(data + "/.taloryn-copy-models-backup"));
        for (const QString &name : left + kept)
            QVERIFY(putFile(data + "/" + name, "planted"));
        const QString link = data + "/" + hexMarkedName(key, "config.ini", "LinkLink");
        QVERIFY(QFile::link(data + "/config.ini.backup", link));

        Run first;
        first.start(base);
        QVERIFY2(first.waitForWindow(x, kMainTitle), qPrintable(first.log()));
        for (const QString &name : left) {
            QVERIFY2(!QFileInfo::exists(data + "/" + name), qPrintable(name));
            QVERIFY2(first.waitForText(
                         QStringLiteral("Removed '%1/%2', left by a write that did not end")
                             .arg(data, name)),
                     qPrintable(first.log()));
        }
        for (const QString &name : kept)
            QCOMPARE(readAll(data + "/" + name), QByteArray("planted"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readAll(data + "/.taloryn.lock"), hexStoredKey(key));

        // Left while the first one runs: no second start may touch it.
        const QString later = data + "/" + hexMarkedName(key, "sequence_autosave.txt", "Later123");
        QVERIFY(putFile(later, "planted"));
        Run second;
        second.start(base);
        QVERIFY2(second.waitForText(popupLine(kSecondInstance)), qPrintable(second.log()));
        QVERIFY2(second.closeAndWait(x), qPrintable(second.log()));
        QCOMPARE(second.process->exitCode(), 214);
        QCOMPARE(readAll(later), QByteArray("planted"));

        const QString elsewhere = root.path() + QString("/run%1").arg(++counter);
        QVERIFY(QDir().mkpath(elsewhere + "/tmp"));
        Run third;
        third.start(elsewhere, {}, data);
        QVERIFY2(third.waitForText(popupLine(kSecondInstance)), qPrintable(third.log()));
        QVERIFY2(third.closeAndWait(x), qPrintable(third.log()));
        QCOMPARE(third.process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(third.process->exitCode(), 214);
        QCOMPARE(x.windowNamed(third.process->processId(), kMainTitle), Window(0));
        QCOMPARE(readAll(later), QByteArray("planted"));

        QCOMPARE(first.process->state(), QProcess::Running);
        QVERIFY2(first.closeAndWait(x), qPrintable(first.log()));
        QCOMPARE(first.process->exitCode(), 0);
    }

    // A data folder whose lock cannot be had (here one the program may not
    // write, which no lock file can be made in; a file system without
    // locks is the same): the start says so once, in a box, and goes on.
    // Before, only the log said it.
    void unlockableDataFolder()
    {
        if (!bigScreen())
            QSKIP("needs a screen of at least 1420 x 865");
        const QString base = newBase();
        QVERIFY(!base.isEmpty());
        const QString data = base + "/data";
        const QByteArray local = QFile::encodeName(data);
        const auto restore = qScopeGuard([local] { ::chmod(local.constData(), 0755); });
        QCOMPARE(::chmod(local.constData(), 0555), 0);
        // Root passes folder modes unless the started program loses the
        // capabilities that let it.
        HexOwnerRightsProcess mkdir;
        mkdir.start("/bin/mkdir", {data + "/probe"});
        QVERIFY(mkdir.waitForFinished(HEX_HANG_MS));
        if (mkdir.exitCode() == 0)
            QSKIP("cannot be tested here: the capabilities that pass folder modes cannot be "
                  "dropped for a started program");

        Run run;
        hexx::startOwnerRightsOnly(run, base, data);
        const QString box =
            popupLine(QString(kNotLocked).arg(data, QString::fromLocal8Bit(std::strerror(EACCES))));
        QVERIFY2(run.waitForText(box), qPrintable(run.log()));
        // The box comes before the window; closed, the start goes on.
        QVERIFY2(windowAfterBoxes(run) != 0, qPrintable(run.log()));
        QVERIFY2(run.closeAndWait(x), qPrintable(run.log()));
        QCOMPARE(run.read().count(box), 1);
        QVERIFY2(!run.output.contains(kSecondInstance), qPrintable(run.log()));
    }

    // A data folder that a run as root left with what the user may not
    // write (the user's start runs as the unprivileged user): one box at
    // the start names it, says what of the run is lost, and how to give it
    // back; with the lock's box where that one shows, in that box. Before,
    // only the log said it, file by file, at each refused write.
    void foreignDataFolderBox_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("root's 0600 config.ini") << "config";
        QTest::newRow("root's 0600 project autosave: its rows too") << "project";
        QTest::newRow("root's 0600 sequence autosave: the rows after a crash") << "sequence";
        QTest::newRow("models of root's") << "models";
        QTest::newRow("a data folder of root's: with the lock's box") << "folder";
    }
    void foreignDataFolderBox()
    {
        QFETCH(QString, setup);
        if (!bigScreen())
            QSKIP("needs a screen of at least 1420 x 865");
        if (::geteuid() != 0)
            QSKIP("cannot be tested here: needs root, to leave files of another user's");
        QCOMPARE(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
        const QString base = newBase();
        QVERIFY(!base.isEmpty());
        const QString data = base + "/data";
        const QString config = data + "/config.ini";
        QString box;
        if (setup == "config") {
            QVERIFY(hexGiveTree(data, kHexNobody, kHexNoGroup));
            QVERIFY(putFile(config, "[HMI]\nLanguage=fr\n"));
            QCOMPARE(::chmod(QFile::encodeName(config).constData(), 0600), 0);
            box = QString(kForeign).arg("'" + config + "'") + " " +
                  QString(kNotKept).arg("the settings, the window's state") + " " +
                  QString(kGiveBack).arg(data);
        } else if (setup == "project" || setup == "sequence") {
            QVERIFY(hexGiveTree(data, kHexNobody, kHexNoGroup));
            const QString autosave = data + (setup == "project" ? "/project_autosave.taloryn"
                                                                : "/sequence_autosave.txt");
            QVERIFY(putFile(autosave, "root's\n"));
            QCOMPARE(::chmod(QFile::encodeName(autosave).constData(), 0600), 0);
            box = QString(kForeign).arg("'" + autosave + "'") + " " +
                  QString(kNotKept).arg(setup == "project"
                                            ? "the project's set-up, the sequence rows"
                                            : "the sequence rows, if this run does not end "
                                              "cleanly") +
                  " " + QString(kGiveBack).arg(data);
        } else if (setup == "models") {
            QVERIFY(hexGiveTree(data, kHexNobody, kHexNoGroup));
            QCOMPARE(::lchown(QFile::encodeName(data + "/models").constData(), 0, 0), 0);
            box = QString(kForeign).arg("'" + data + "/models'") + " " + kNoInstall + " " +
                  QString(kGiveBack).arg(data);
        } else {
            box =
                QString(kNotLocked).arg(data, QString::fromLocal8Bit(std::strerror(EACCES))) + " " +
                QString(kForeign).arg(QString("'%1', '%1/models', '%1/objects'").arg(data)) + " " +
                QString(kNotKept).arg("the settings, the window's state, the project's "
                                      "set-up, the sequence rows") +
                " " + kNoInstall + " " + QString(kGiveBack).arg(data);
        }
        struct stat configBefore = {};
        ::lstat(QFile::encodeName(config).constData(), &configBefore);

        Run run;
        run.process = std::make_unique<HexNobodyProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TALORYN_DATA_DIR", data);
        env.insert("QT_QPA_PLATFORM", "xcb");
        const QString unprepared = hexPrepareNobodyRun(base, env);
        if (!unprepared.isEmpty())
            QSKIP(qPrintable("cannot be tested here: " + unprepared));
        const QString program = hexProgramForNobody(QStringLiteral(TALORYN_BINARY));
        if (program.isEmpty())
            QSKIP("cannot be tested here: the unprivileged user cannot start the program");
        run.process->setProcessEnvironment(env);
        run.process->setProcessChannelMode(QProcess::MergedChannels);
        run.process->start(program, QStringList());
        QVERIFY2(run.waitForText(popupLine(box)), qPrintable(run.log(3000)));
        // The box comes before the window; closed, the start goes on.
        QVERIFY2(windowAfterBoxes(run) != 0, qPrintable(run.log()));
        QVERIFY2(run.closeAndWait(x), qPrintable(run.log()));
        // Said once, in one box.
        QStringList foreign;
        for (const QString &text : hexx::popupTexts(run.read()))
            if (text.contains("belong to another user") || text.contains("cannot be locked"))
                foreign << text;
        QCOMPARE(foreign, QStringList{box});
        if (setup == "config") {
            struct stat after = {};
            QCOMPARE(::lstat(QFile::encodeName(config).constData(), &after), 0);
            QCOMPARE(after.st_ino, configBefore.st_ino);
            QCOMPARE(after.st_uid, uid_t(0));
            QCOMPARE(int(after.st_mode & 07777), 0600);
            QCOMPARE(readAll(config), QByteArray("[HMI]\nLanguage=fr\n"));
        }
    }

    void commandLinePath_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("create");
        QTest::newRow("existing, with quote and backslash")
            << "my \"best\\ project.taloryn" << true;
        QTest::newRow("missing") << "nothing here.taloryn" << false;
    }
    void commandLinePath()
    {
        if (!bigScreen())
            QSKIP("needs a screen of at least 1420 x 865");
        QFETCH(QString, fileName);
        QFETCH(bool, create);
        const QString base = newBase();
        QVERIFY(!base.isEmpty());
        const QString path = base + "/" + fileName;
        if (create) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        Run run;
        run.start(base, {path});
        QVERIFY2(run.waitForWindow(x, kMainTitle), qPrintable(run.log()));
        QString quoted = path;
        quoted.replace("\\", "\\\\").replace("\"", "\\\"");
        const QString expected = "Info: \"Loading project file : " + quoted + "\"\t\n";
        QVERIFY2(run.waitForText(expected), qPrintable(run.log()));
        QVERIFY2(run.closeAndWait(x), qPrintable(run.log()));
    }

    void geometryRestore_data()
    {
        QTest::addColumn<bool>("sameDesktop");
        QTest::newRow("same desktop size: restored") << true;
        QTest::newRow("other desktop size: maximised") << false;
    }
    void geometryRestore()
    {
        if (!bigScreen())
            QSKIP("needs a screen of at least 1420 x 865");
        QFETCH(bool, sameDesktop);
        const QString base = newBase();
        QVERIFY(!base.isEmpty());
        const QRect placed(60, 50, 1500, 900);
        QByteArray geometry, state;
        {
            QMainWindow sample;
            sample.setGeometry(placed);
            sample.show();
            QVERIFY(QTest::qWaitForWindowExposed(&sample));
            geometry = sample.saveGeometry();
            state = sample.saveState(0);
        }
        const QSize desktop = QGuiApplication::primaryScreen()->virtualGeometry().size();
        QVERIFY(writeStoredIni(base + "/data/config.ini",
                               {{"Misc/mainWindowGeometry", geometry},
                                {"Misc/mainWindowState", state},
                                {"Misc/WindowSize", sameDesktop ? desktop : QSize(1024, 768)}},
                               true));
        Run run;
        run.start(base);
        const Window w = run.waitForWindow(x, kMainTitle);
        QVERIFY2(w, qPrintable(run.log()));
        // Placed and stated once mapped; a busy machine may take a moment to settle.
        if (sameDesktop) {
            QTRY_COMPARE_WITH_TIMEOUT(x.geometry(w), placed, HEX_HANG_MS);
            const QStringList states = x.states(w);
            QVERIFY2(!states.contains("_NET_WM_STATE_MAXIMIZED_HORZ"),
                     qPrintable(states.join(",")));
        } else {
            QTRY_VERIFY2_WITH_TIMEOUT(x.states(w).contains("_NET_WM_STATE_MAXIMIZED_HORZ") &&
                                          x.states(w).contains("_NET_WM_STATE_MAXIMIZED_VERT"),
                                      qPrintable(x.states(w).join(",")), 10000);
        }
        QVERIFY(!run.read().contains(kSmallScreen));
        QVERIFY2(run.closeAndWait(x), qPrintable(run.log()));
    }

    // Run by its own registration on a 1366 x 768 server.
    void smallScreen()
    {
        if (QGuiApplication::primaryScreen()->size() != QSize(1366, 768))
            QSKIP("needs a 1366 x 768 screen");
        for (int start = 0; start < 2; ++start) {
            const QString base = newBase();
            QVERIFY(!base.isEmpty());
            Run run;
            run.start(base);
            QVERIFY2(run.waitForText(popupLine(kSmallScreen)), qPrintable(run.log()));
            const Window w = run.waitForWindow(x, kMainTitle);
            QVERIFY2(w, qPrintable(run.log()));
            QTRY_VERIFY2_WITH_TIMEOUT(x.states(w).contains("_NET_WM_STATE_MAXIMIZED_HORZ") &&
                                          x.states(w).contains("_NET_WM_STATE_MAXIMIZED_VERT"),
                                      qPrintable(x.states(w).join(",")), 10000);
            QVERIFY2(run.closeAndWait(x), qPrintable(run.log()));
        }
    }
};

HEX_TEST_MAIN(TestAppStart)
#include "tst_appstart.moc"
