// The built program as a black box on the test's X server: a first start on
// the demo model, a start in French, and a start with the project that the
// session journey saved (tst_journey_session) named on the command line.
// Each start is closed as a desktop does it (WM_DELETE_WINDOW) and a question
// box is answered with the Return key; what the program wrote at exit is
// read back from its data folder.
#include "hexdemo.h"
#include "journeyharness.h"
#include "storedini.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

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
