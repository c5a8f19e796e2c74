// Black-box runs of the built program on the test's X server: the
// single-instance lock, the command-line project path, and where the window
// opens. Windows are found and closed through X itself, as a desktop would.
#include "../foundation/temporarymark.h"
#include "hexblackbox.h"
#include "hexdemo.h"
#include "hexfiles.h"
#include "hexfilelimit.h"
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

// base: a run folder for a start as the unprivileged user (see
// newNobodyBase), or the case skipped with why it cannot run here.
#define NOBODY_BASE_OR_SKIP(base)                                                                  \
    QString base##Skip;                                                                            \
    const QString base = newNobodyBase(&base##Skip);                                               \
    if (!base##Skip.isEmpty())                                                                     \
        QSKIP(qPrintable(base##Skip));                                                             \
    QVERIFY(!base.isEmpty())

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

    // Starts the built program as the unprivileged user on base/data, the
    // program's environment with extra; empty when started, else why not,
    // for a skip.
    QString startAsNobody(Run &run, const QString &base, const QStringList &arguments = {},
                          const QMap<QString, QString> &extra = {})
    {
        run.process = std::make_unique<HexNobodyProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TALORYN_DATA_DIR", base + "/data");
        env.insert("QT_QPA_PLATFORM", "xcb");
        for (auto it = extra.begin(); it != extra.end(); ++it)
            env.insert(it.key(), it.value());
        const QString unprepared = hexPrepareNobodyRun(base, env);
        if (!unprepared.isEmpty())
            return "cannot be tested here: " + unprepared;
        const QString program = hexProgramForNobody(QStringLiteral(TALORYN_BINARY));
        if (program.isEmpty())
            return "cannot be tested here: the unprivileged user cannot start the program";
        run.process->setProcessEnvironment(env);
        run.process->setProcessChannelMode(QProcess::MergedChannels);
        run.process->start(program, arguments);
        return QString();
    }
    // A run folder with the demo model that the unprivileged user reaches;
    // empty when it cannot be made, or with the reason to skip in *skip.
    QString newNobodyBase(QString *skip)
    {
        if (!bigScreen())
            *skip = "needs a screen of at least 1420 x 865";
        else if (::geteuid() != 0)
            *skip = "cannot be tested here: needs root, to leave files of another user's";
        if (!skip->isEmpty() || ::chmod(QFile::encodeName(root.path()).constData(), 0755) != 0)
            return QString();
        return newBase();
    }
    // Boxes of a run that name path.
    QStringList boxesNaming(Run &run, const QString &path)
    {
        QStringList found;
        for (const QString &text : hexx::popupTexts(run.read()))
            if (text.contains(path))
                found << text;
        return found;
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
        NOBODY_BASE_OR_SKIP(base);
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
        const QString unstarted = startAsNobody(run, base);
        if (!unstarted.isEmpty())
            QSKIP(qPrintable(unstarted));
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
        if (setup == "project") {
            // Named in the box, the autosave that may not be read gives no
            // second box as the window loads it (before: "Invalid project
            // file"); the exit's autosave may not write it, and says so.
            const QString autosave = data + "/project_autosave.taloryn";
            QCOMPARE(boxesNaming(run, autosave), QStringList{box});
            struct stat after = {};
            QCOMPARE(::lstat(QFile::encodeName(autosave).constData(), &after), 0);
            QCOMPARE(after.st_uid, uid_t(0));
            QCOMPARE(readAll(autosave), QByteArray("root's\n"));
            QVERIFY2(run.output.contains("Project autosave could not be written: " + autosave),
                     qPrintable(run.log()));
        }
        if (setup == "config") {
            struct stat after = {};
            QCOMPARE(::lstat(QFile::encodeName(config).constData(), &after), 0);
            QCOMPARE(after.st_ino, configBefore.st_ino);
            QCOMPARE(after.st_uid, uid_t(0));
            QCOMPARE(int(after.st_mode & 07777), 0600);
            QCOMPARE(readAll(config), QByteArray("[HMI]\nLanguage=fr\n"));
        }
    }

    // The start's box in the language of config.ini, as the window behind
    // it: a config.ini of the user's in French, models and a project
    // autosave of root's that the user may not read. The autosave named in
    // the box gives no second box. Before, the box was in English and
    // "Fichier de projet non valide" followed.
    void frenchStartBox()
    {
        NOBODY_BASE_OR_SKIP(base);
        const QString data = base + "/data";
        QVERIFY(putFile(data + "/config.ini", "[HMI]\nLanguage=fr\n"));
        QVERIFY(hexGiveTree(data, kHexNobody, kHexNoGroup));
        QCOMPARE(::lchown(QFile::encodeName(data + "/models").constData(), 0, 0), 0);
        const QString autosave = data + "/project_autosave.taloryn";
        QVERIFY(putFile(autosave, "root's\n"));
        QCOMPARE(::chmod(QFile::encodeName(autosave).constData(), 0600), 0);
        // The program writes its log in UTF-8 here; the test reads it in its
        // own locale, so the expected text takes the same way.
        const QString nbsp = QString(QChar(0x00a0));
        const QString box = QString::fromLocal8Bit(
            QString("Ces éléments appartiennent à un autre utilisateur, et cet utilisateur ne "
                    "peut pas y écrire%1: '%2/models', '%3'. De cette exécution, ceci n'est pas "
                    "conservé pour le prochain démarrage%1: la configuration du projet, les "
                    "lignes de la séquence. Les modèles ne peuvent pas être installés. Pour les "
                    "rendre à cet utilisateur, exécutez en tant que root%1: chown -R nobody '%2'")
                .arg(nbsp, data, autosave)
                .toUtf8());
        const QString reallyExit = QString::fromLocal8Bit(
            QString("Voulez-vous vraiment quitter le logiciel%1?").arg(nbsp).toUtf8());
        const QString saveFirst = QString::fromLocal8Bit(
            QString("Voulez-vous enregistrer le projet avant de quitter le logiciel%1?")
                .arg(nbsp)
                .toUtf8());

        Run run;
        const QString unstarted = startAsNobody(run, base, {}, {{"LC_ALL", "C.UTF-8"}});
        if (!unstarted.isEmpty())
            QSKIP(qPrintable(unstarted));
        QVERIFY2(run.waitForText(popupLine(box)), qPrintable(run.log(3000)));
        const Window main = windowAfterBoxes(run);
        QVERIFY2(main != 0, qPrintable(run.log()));
        // The French exit question, answered: any box before it is closed.
        bool asked = false;
        QElapsedTimer timer;
        timer.start();
        while (!asked && run.running() && timer.elapsed() < HEX_HANG_MS) {
            const int before = run.popupCount();
            x.close(main);
            if (!run.waitFor([&] { return run.popupCount() > before; }, 3000))
                continue;
            const QString line =
                "Info: Popup :" + run.read().split("Info: Popup :").value(1 + before);
            if (line.startsWith(popupLine(reallyExit)))
                asked = run.answer(x, main, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
            else if (line.startsWith(popupLine(saveFirst)))
                asked =
                    run.answer(x, main, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                               QMessageBox::No);
            else
                for (Window other : x.windowsOf(run.pid()))
                    if (other != main)
                        x.close(other);
        }
        QVERIFY2(asked && run.ended(), qPrintable(run.log()));
        QCOMPARE(boxesNaming(run, autosave), QStringList{box});
        QCOMPARE(readAll(autosave), QByteArray("root's\n"));
    }

    // A project named later (on the command line, as by Open project) that
    // the user may not read says why, not that it is invalid; the window
    // shows a new project. Before: "Invalid project file".
    void unreadableProject()
    {
        NOBODY_BASE_OR_SKIP(base);
        QVERIFY(hexGiveTree(base + "/data", kHexNobody, kHexNoGroup));
        const QString project = base + "/root's project.taloryn";
        QVERIFY(putFile(project, "Version=5.1\n"));
        QCOMPARE(::chmod(QFile::encodeName(project).constData(), 0600), 0);
        Run run;
        const QString unstarted = startAsNobody(run, base, {project});
        if (!unstarted.isEmpty())
            QSKIP(qPrintable(unstarted));
        const QString box = QString("The project file '%1' cannot be read: %2.")
                                .arg(project, QString::fromLocal8Bit(std::strerror(EACCES)));
        QVERIFY2(run.waitForText(popupLine(box)), qPrintable(run.log(3000)));
        QVERIFY2(windowAfterBoxes(run) != 0, qPrintable(run.log()));
        QVERIFY2(run.closeAndWait(x), qPrintable(run.log()));
        QCOMPARE(boxesNaming(run, project), QStringList{box});
        QCOMPARE(readAll(project), QByteArray("Version=5.1\n"));
    }

    // The start's own list of names and its bound, as the program uses
    // them: each of these files of root's that the user may read but not
    // write is the user's after a start, with its bytes.
    void programFilesTakenBack_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("a project autosave just over 1 MiB")
            << QStringList{"project_autosave.taloryn"};
        QTest::newRow("unsaved work and the copies of it")
            << QStringList{"unsaved_work.txt", "project_autosave.recovered.taloryn",
                           "sequence_autosave.recovered-2.txt"};
    }
    void programFilesTakenBack()
    {
        QFETCH(QStringList, names);
        NOBODY_BASE_OR_SKIP(base);
        const QString data = base + "/data";
        QVERIFY(hexGiveTree(data, kHexNobody, kHexNoGroup));
        QMap<QString, QByteArray> planted;
        for (const QString &name : names) {
            QByteArray bytes = "root's " + name.toUtf8() + "\n";
            if (name == "project_autosave.taloryn") {
                // A whole project, larger than config.ini may be (1 MiB):
                // 9999 rows of six long values.
                QString rows;
                const QString row = "-12345.123456789\t-12345.123456789\t-12345.123456789\t"
                                    "-12345.123456789\t-12345.123456789\t-12345.123456789\n";
                for (int i = 0; i < 9999; ++i)
                    rows += row;
                bytes = "Version=5.1\nEditor=Taloryn_1.1.0\n[Control]\nSequence_Data=\"" +
                        rows.toUtf8().replace("\t", "\\t").replace("\n", "\\n") + "\"\n";
                QVERIFY(bytes.size() > 1024 * 1024);
            }
            const QString path = data + "/" + name;
            QVERIFY(putFile(path, bytes));
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
            planted.insert(path, bytes);
        }
        Run run;
        const QString unstarted = startAsNobody(run, base);
        if (!unstarted.isEmpty())
            QSKIP(qPrintable(unstarted));
        // Taken back before the window is built.
        QVERIFY2(windowAfterBoxes(run) != 0, qPrintable(run.log()));
        for (auto it = planted.begin(); it != planted.end(); ++it)
            QVERIFY2(run.read().contains(
                         QString("File '%1', left by root, is nobody's again").arg(it.key())),
                     qPrintable(run.log()));
        // Nothing but the load of the autosave (its repairs) writes these
        // before the exit.
        const QString autosave = data + "/project_autosave.taloryn";
        for (auto it = planted.begin(); it != planted.end(); ++it) {
            struct stat after = {};
            QCOMPARE(::lstat(QFile::encodeName(it.key()).constData(), &after), 0);
            QCOMPARE(after.st_uid, kHexNobody);
            if (it.key() != autosave)
                QCOMPARE(readAll(it.key()), it.value());
        }
        QVERIFY2(run.closeAndWait(x), qPrintable(run.log()));
        QVERIFY2(!run.output.contains("belong to another user"), qPrintable(run.log()));
        // The rows came through the take-back into the window, and back
        // into the autosave the exit wrote.
        if (planted.contains(autosave)) {
            QCOMPARE(readAll(autosave).count("-12345.123456789"), 6 * 9999);
            QVERIFY2(!run.output.contains("Project autosave could not be written"),
                     qPrintable(run.log()));
        }
    }

    // A take-back that fails in the write itself (here a file-size limit,
    // as a full disk does) is said with that cause, once, and no chown: the
    // file is still root's, whole, nothing is left beside it, and the next
    // start without the limit takes it back. Before, the box said that the
    // file belongs to another user and gave chown.
    void takeBackCutByAFileSizeLimit()
    {
        NOBODY_BASE_OR_SKIP(base);
        const QString data = base + "/data";
        QVERIFY(hexGiveTree(data, kHexNobody, kHexNoGroup));
        // A project of 2000 rows, about 200 kB, over the limit of 64 KiB.
        QByteArray rows;
        for (int i = 0; i < 2000; ++i)
            rows += "-12345.123456789\\t-12345.123456789\\t-12345.123456789\\t"
                    "-12345.123456789\\t-12345.123456789\\t-12345.123456789\\n";
        const QByteArray project =
            "Version=5.1\nEditor=Taloryn_1.1.0\n[Control]\nSequence_Data=\"" + rows + "\"\n";
        constexpr rlim_t kLimit = 64 * 1024;
        QVERIFY(project.size() > qint64(kLimit));
        const QString autosave = data + "/project_autosave.taloryn";
        QVERIFY(putFile(autosave, project));
        QCOMPARE(::chmod(QFile::encodeName(autosave).constData(), 0644), 0);
        const QStringList entriesBefore = QDir(data).entryList(QDir::AllEntries | QDir::Hidden |
                                                               QDir::System | QDir::NoDotAndDotDot);

        const QString box = "'" + autosave + "' could not be made this user's again: " +
                            QString::fromLocal8Bit(std::strerror(EFBIG)) +
                            ". The next start tries again. " +
                            QString(kNotKept).arg("the project's set-up, the sequence rows");
        {
            Run run;
            QString unstarted;
            QVERIFY(hexWithFileSizeLimit(kLimit, [&] { unstarted = startAsNobody(run, base); }));
            if (!unstarted.isEmpty())
                QSKIP(qPrintable(unstarted));
            QVERIFY2(run.waitForText(popupLine(box)), qPrintable(run.log(3000)));
            QVERIFY2(windowAfterBoxes(run) != 0, qPrintable(run.log()));
            QVERIFY2(run.closeAndWait(x), qPrintable(run.log()));
            QCOMPARE(boxesNaming(run, autosave), QStringList{box});
            QVERIFY2(!run.output.contains("chown"), qPrintable(run.log()));
        }
        struct stat after = {};
        QCOMPARE(::lstat(QFile::encodeName(autosave).constData(), &after), 0);
        QCOMPARE(after.st_uid, uid_t(0));
        QCOMPARE(readAll(autosave), project);
        // Nothing of the cut write stays beside it.
        for (const QString &name : QDir(data).entryList(QDir::AllEntries | QDir::Hidden |
                                                        QDir::System | QDir::NoDotAndDotDot))
            QVERIFY2(entriesBefore.contains(name) || !name.startsWith("project_autosave"),
                     qPrintable(name));

        Run next;
        const QString unstarted = startAsNobody(next, base);
        QVERIFY2(unstarted.isEmpty(), qPrintable(unstarted));
        QVERIFY2(windowAfterBoxes(next) != 0, qPrintable(next.log()));
        QVERIFY2(next.read().contains(
                     QString("File '%1', left by root, is nobody's again").arg(autosave)),
                 qPrintable(next.log()));
        QVERIFY2(next.closeAndWait(x), qPrintable(next.log()));
        QCOMPARE(boxesNaming(next, autosave), QStringList());
        QCOMPARE(::lstat(QFile::encodeName(autosave).constData(), &after), 0);
        QCOMPARE(after.st_uid, kHexNobody);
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
