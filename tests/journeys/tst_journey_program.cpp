// The built program as a black box on the test's X server: a first start on
// the demo model, a start in French, and a start with the project that the
// session journey saved (tst_journey_session) named on the command line.
// Each start is closed as a desktop does it (WM_DELETE_WINDOW) and a question
// box is answered with the Return key; what the program wrote at exit is
// read back from its data folder.
#include "core/projectfile.h"
#include "core/settingsglobals.h"
#include "hexdemo.h"
#include "hexotheruser.h"
#include "journeyharness.h"
#include "storedini.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <sys/stat.h>

// Last: the X11 headers define macros (Status, None) that break Qt headers.
#include "journeyx.h"

namespace {

// One start of the built program with its own data and temporary folders.
struct Run : JourneyRun
{
    void start(const QString &base, const QStringList &arguments = {})
    {
        JourneyRun::start(QStringLiteral(TALORYN_BINARY), base, arguments);
    }
    // Waits for the drawn machine, then keeps the picture as an artifact.
    QImage waitForPicture(Window w, const QString &name)
    {
        const QImage image = hexWaitForMachine(w);
        if (!image.isNull())
            image.save(hexArtifactPath(name));
        return image;
    }
};

// A project of the default one's with that payload mass and those rows
// (Tx in mm, the other axes 0), written as the program writes projects.
bool writeProject(const QString &path, double mass, int rows)
{
    G_Project = ST_PROJECT();
    G_Project.Payload_Mass = mass;
    QStringList lines;
    for (int row = 0; row < rows; ++row)
        lines << QStringLiteral("%1\t0\t0\t0\t0\t0").arg(row);
    G_Project.Sequence_Data = lines.join(QStringLiteral("\r\n"));
    const bool written = saveProjectFile(path) == E_WRITE_RESULT::Done;
    G_Project = ST_PROJECT();
    return written;
}

struct stat statOf(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_mode = 0;
    return info;
}

// The rows of a sequence text, empty lines left out.
int rowsIn(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts).size();
}

} // namespace

class TestJourneyProgram : public QObject
{
    Q_OBJECT

    QTemporaryDir root{QDir::tempPath() + "/journey-program-XXXXXX"};
    XClient x;
    int counter = 0;

    QString newBase() { return hexNewRunFolder(root.path() + QString("/run%1").arg(++counter)); }
    // Lines the message handler printed at warning level or above. A first
    // start reads the project autosave that is not there yet and logs every
    // key as set to its default; those lines are left out.
    static QStringList complaints(const QString &output)
    {
        QStringList lines;
        for (const QString &line : output.split('\n'))
            if ((line.startsWith("Warning") || line.startsWith("Critical") ||
                 line.startsWith("Fatal")) &&
                !line.contains("has been set to default"))
                lines << line;
        return lines;
    }
    static QStringList popups(const QString &output) { return hexx::popupTexts(output); }
    // Waits for the started run's drawn machine (its project applied),
    // closes it as a desktop does, and keeps what it printed; the case fails
    // at the step that does.
    void closeOnceDrawn(Run &run, QString &said)
    {
        const Window w = run.waitForWindow(x);
        QVERIFY2(w, qPrintable(run.read()));
        QVERIFY(!hexWaitForMachine(w).isNull());
        QVERIFY(run.closeAndWait(x));
        QCOMPARE(run.process->exitCode(), 0);
        said = run.output;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        QVERIFY2(x.ok(), "no X display");
    }

    // A first start on the demo model: the window with a drawn machine, no
    // message, and at exit the configuration and the project autosave.
    void firstStartOnDemoModel()
    {
        const QString base = newBase();
        QVERIFY(!base.isEmpty());
        Run run;
        run.start(base);
        const Window w = run.waitForWindow(x);
        QVERIFY2(w, qPrintable(run.read()));
        const QImage image = run.waitForPicture(w, "journey_program_first_start");
        QVERIFY(!image.isNull());
        QVERIFY(image.width() >= 1000 && image.height() >= 700);
        QVERIFY(run.closeAndWait(x));
        QCOMPARE(run.process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process->exitCode(), 0);
        QVERIFY2(complaints(run.output).isEmpty(), qPrintable(complaints(run.output).join('\n')));
        // The demo model loaded with its default project: the one question
        // is whether to exit.
        QCOMPARE(popups(run.output), QStringList{"Do you really want to exit the software?"});
        QVERIFY(QFile::exists(base + "/data/" + QFileInfo(G_AutosavePath).fileName()));
        QVERIFY(QFile::exists(base + "/data/config.ini"));
        QVERIFY(!storedIniValue(base + "/data/config.ini", "Misc/mainWindowGeometry", true)
                     .toByteArray()
                     .isEmpty());
    }

    // With French in the configuration the program starts in French: its
    // translation file is found beside it, and nothing complains.
    void startInFrench()
    {
        const QString base = newBase();
        QVERIFY(!base.isEmpty());
        {
            // A first run writes the whole configuration.
            Run first;
            first.start(base);
            const Window w = first.waitForWindow(x);
            QVERIFY(w);
            QVERIFY(!hexWaitForMachine(w).isNull());
            QVERIFY(first.closeAndWait(x));
        }
        QVERIFY(setStoredIniValue(base + "/data/config.ini", "HMI/Language", "fr", true));
        Run run;
        run.start(base);
        const Window w = run.waitForWindow(x);
        QVERIFY2(w, qPrintable(run.read()));
        QVERIFY(!run.waitForPicture(w, "journey_program_french").isNull());
        QVERIFY(run.closeAndWait(x));
        QCOMPARE(run.process->exitCode(), 0);
        QVERIFY2(complaints(run.output).isEmpty(), qPrintable(complaints(run.output).join('\n')));
        // The exit question, in French.
        QCOMPARE(popups(run.output),
                 QStringList{QString::fromUtf8("Voulez-vous vraiment quitter le logiciel\u00a0?")});
        QCOMPARE(storedIniValue(base + "/data/config.ini", "HMI/Language", true).toString(),
                 QStringLiteral("fr"));
    }

    // A run as root on the user's data folder (sudo with the user's
    // environment), then a run of the user's that brings another payload
    // mass and five sequence rows and exits, then the user's next start:
    // that start has the user's mass and rows. Before, the user's run could
    // write none of the files root's run had left (config.ini, the
    // autosaves, their marks), and every later start showed root's mass.
    // Names near the program's stay root's, as they are.
    void dataFolderAfterARunAsRoot()
    {
        if (::geteuid() != 0)
            QSKIP("cannot be tested here: needs root, to run the program as root and as a user");
        QCOMPARE(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
        const QString base = newBase();
        QVERIFY(!base.isEmpty());
        const QString data = base + "/data";
        QVERIFY(hexGiveTree(data, kHexNobody, kHexNoGroup));
        const QStringList near = {"config.ini.backup", "sequence_autosave.txt.orig",
                                  "project_autosave.recovered-101.taloryn"};
        QMap<QString, ino_t> nearInodes;
        for (const QString &name : near) {
            QVERIFY(putFile(data + "/" + name, "root's own\n"));
            nearInodes.insert(name, statOf(data + "/" + name).st_ino);
        }
        const QString rootsProject = base + "/root's.taloryn";
        const QString usersProject = base + "/mine.taloryn";
        QVERIFY(writeProject(rootsProject, 3.0, 2));
        QVERIFY(writeProject(usersProject, 7.5, 5));
        QVERIFY(hexGiveTree(usersProject, kHexNobody, kHexNoGroup));
        const QString autosave = data + "/" + QFileInfo(G_AutosavePath).fileName();
        const QString sequenceAutosave = data + "/sequence_autosave.txt";
        const QString config = data + "/config.ini";

        // Root's run, with its own temporary folder and root's umask.
        {
            const QString rootsTmp = base + "/roottmp";
            QVERIFY(QDir().mkpath(rootsTmp + "/runtime"));
            QVERIFY(QFile::setPermissions(rootsTmp + "/runtime",
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            const mode_t mask = ::umask(022);
            Run asRoot;
            asRoot.JourneyRun::start(QStringLiteral(TALORYN_BINARY), base, {rootsProject},
                                     [&rootsTmp](QProcessEnvironment &env) {
                                         env.insert("TMPDIR", rootsTmp);
                                         env.insert("XDG_RUNTIME_DIR", rootsTmp + "/runtime");
                                     });
            ::umask(mask);
            QString said;
            closeOnceDrawn(asRoot, said);
            if (QTest::currentTestFailed())
                return;
        }
        const QStringList rootsFiles = {"config.ini", QFileInfo(G_AutosavePath).fileName(),
                                        "sequence_autosave.txt", "clean_exit.txt"};
        for (const QString &name : rootsFiles) {
            const struct stat left = statOf(data + "/" + name);
            QVERIFY2(S_ISREG(left.st_mode), qPrintable(name));
            QCOMPARE(left.st_uid, uid_t(0));
            QCOMPARE(int(left.st_mode & 07777), 0644);
        }
        QCOMPARE(storedIniValue(autosave, "Configuration/Payload_Mass", false).toDouble(), 3.0);

        // The user's runs.
        const auto startAsUser = [&](Run &run, const QStringList &arguments) {
            run.process = std::make_unique<HexNobodyProcess>();
            QString unprepared;
            const QString program = hexProgramForNobody(QStringLiteral(TALORYN_BINARY));
            if (program.isEmpty())
                return QStringLiteral("the unprivileged user cannot start the program");
            run.JourneyRun::start(
                program, base, arguments,
                [&](QProcessEnvironment &env) { unprepared = hexPrepareNobodyRun(base, env); });
            return unprepared;
        };
        QString mineSaid;
        {
            Run mine;
            const QString unprepared = startAsUser(mine, {usersProject});
            if (!unprepared.isEmpty())
                QSKIP(qPrintable("cannot be tested here: " + unprepared));
            closeOnceDrawn(mine, mineSaid);
            if (QTest::currentTestFailed())
                return;
        }
        QString nextSaid;
        {
            Run next;
            QVERIFY(startAsUser(next, {}).isEmpty());
            closeOnceDrawn(next, nextSaid);
            if (QTest::currentTestFailed())
                return;
        }
        // What the next start had, as its exit wrote it.
        QCOMPARE(storedIniValue(autosave, "Configuration/Payload_Mass", false).toDouble(), 7.5);
        QCOMPARE(rowsIn(storedIniValue(autosave, "Control/Sequence_Data", false).toString()), 5);
        QCOMPARE(rowsIn(QString::fromUtf8(readAll(sequenceAutosave))), 5);
        // No write of it was refused.
        QVERIFY2(complaints(nextSaid).isEmpty(), qPrintable(complaints(nextSaid).join('\n')));
        // The user's run made root's files the user's at its start, and
        // said nothing of another user's.
        for (const QString &name : rootsFiles) {
            QCOMPARE(statOf(data + "/" + name).st_uid, kHexNobody);
            QVERIFY2(mineSaid.contains(QStringLiteral("File '%1/%2', left by root, is nobody's "
                                                      "again, with mode 0644")
                                           .arg(data, name)),
                     qPrintable(mineSaid));
        }
        QVERIFY2(!mineSaid.contains("belong to another user"), qPrintable(mineSaid));
        QVERIFY(!storedIniValue(config, "Misc/mainWindowGeometry", true).toByteArray().isEmpty());
        for (const QString &name : near) {
            const struct stat kept = statOf(data + "/" + name);
            QCOMPARE(kept.st_ino, nearInodes.value(name));
            QCOMPARE(kept.st_uid, uid_t(0));
            QCOMPARE(readAll(data + "/" + name), QByteArray("root's own\n"));
        }
    }

    // The project the session saved, named on the command line: model,
    // mounting, payload, pivot and sequence come back, as the project
    // autosave written at exit shows.
    void startAgainWithTheSavedProject()
    {
        const QString session =
            QString::fromLocal8Bit(qgetenv("HEX_BINARY_DIR")) + "/testdata/tst_journey_session";
        const QString saved = session + "/journey.taloryn";
        if (!QFile::exists(saved))
            QSKIP("no project saved by the session journey: run tst_journey_session first");
        const QString base = newBase();
        QVERIFY(!base.isEmpty());
        for (const QString &model : QDir(session + "/models").entryList({"*.vqm"}, QDir::Files))
            if (!QFile::exists(base + "/data/models/" + model))
                QVERIFY(QFile::copy(session + "/models/" + model, base + "/data/models/" + model));
        const QString project = base + "/the journey.taloryn";
        QVERIFY(QFile::copy(saved, project));

        Run run;
        run.start(base, {project});
        const Window w = run.waitForWindow(x);
        QVERIFY2(w, qPrintable(run.read()));
        QVERIFY(!run.waitForPicture(w, "journey_program_project").isNull());
        int boxes = 0;
        QVERIFY(run.closeAndWait(x, &boxes));
        QCOMPARE(run.process->exitCode(), 0);
        QVERIFY(run.output.contains("\"Loading project file : " + project + "\""));
        // The one question at exit of a loaded, unchanged project.
        QVERIFY2(complaints(run.output).isEmpty(), qPrintable(complaints(run.output).join('\n')));
        QCOMPARE(popups(run.output), QStringList{"Do you really want to exit the software?"});
        QCOMPARE(boxes, 1);

        const QString autosave = base + "/data/" + QFileInfo(G_AutosavePath).fileName();
        QVERIFY(QFile::exists(autosave));
        const QVariantMap before = storedIni(project, false);
        const QVariantMap after = storedIni(autosave, false);
        for (const char *key :
             {"Configuration/Model", "Configuration/Mounting_Mode", "Configuration/Payload_Mass",
              "Configuration/Payload_CoG", "Configuration/CS_PivotPoint",
              "Control/Manual_Command_uTo", "Control/Sequence_Data"})
            QVERIFY2(after.value(key) == before.value(key),
                     qPrintable(
                         QString("%1: %2 -> %3")
                             .arg(key, before.value(key).toString(), after.value(key).toString())));
    }
};

HEX_TEST_MAIN(TestJourneyProgram)
#include "tst_journey_program.moc"
