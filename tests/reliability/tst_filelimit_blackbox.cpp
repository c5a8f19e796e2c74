// The built program under a file-size limit (ulimit -f): a write past it
// fails through the writer's own failure path, and the program goes on.
#include "core/projectfile.h"
#include "core/projectrecord.h"
#include "core/settingsglobals.h"
#include "hexdemo.h"
#include "hexfilelimit.h"
#include "hexfiles.h"
#include "hextest.h"
#include "hexxclient.h"
#include "storedini.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using hexx::Run;
using hexx::XClient;

namespace {

// Starts the program with RLIMIT_FSIZE at limit; the child keeps the limit
// and the default action of SIGXFSZ, as a shell with "ulimit -f" gives it.
bool startLimited(Run &run, const QString &base, const QStringList &arguments, rlim_t limit)
{
    bool started = false;
    const bool limited = hexWithFileSizeLimit(
        limit,
        [&] {
            run.start(base, arguments);
            started = run.process->waitForStarted(10000);
        },
        SIG_DFL);
    return limited && started;
}

} // namespace

class TestFileLimitBlackBox : public QObject
{
    Q_OBJECT

    QTemporaryDir root{QDir::tempPath() + "/filelimit-blackbox-XXXXXX"};
    XClient x;

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        QVERIFY2(x.ok(), "no X display");
    }

    // A 150 kB project with one bad value, given on the command line under a
    // 100 kB limit: its repair cannot be written back, nor the project
    // autosave at exit. Each is reported, the project file stays whole, and
    // the program runs on and ends as usual.
    void writesPastTheLimitFail()
    {
        const QString base = hexNewRunFolder(root.filePath(QStringLiteral("run")));
        QVERIFY(!base.isEmpty());
        const QString project = base + "/large.taloryn";
        {
            const ST_PROJECT keep = G_Project;
            G_Project = ST_PROJECT();
            G_Project.Note = QString(150000, QLatin1Char('x'));
            QVERIFY(saveProjectFile(project));
            G_Project = keep;
            QVERIFY(setStoredIniValue(project, QStringLiteral("Configuration/Speed_Rot"),
                                      QStringLiteral("250"), false));
        }
        const QByteArray before = readAll(project);
        QVERIFY(before.size() > 150000);

        Run run;
        QVERIFY(startLimited(run, base, {project}, 100 * 1024));
        QVERIFY2(run.waitForText(
                     QStringLiteral("Repaired values could not be written to '%1'").arg(project)),
                 qPrintable(run.log()));
        const Window w = run.waitForWindow(x);
        QVERIFY2(w != 0, qPrintable(run.log()));
        QVERIFY2(run.running(), qPrintable(run.log()));
        QCOMPARE(readAll(project), before);

        QVERIFY2(run.closeAndWait(x), qPrintable(run.log()));
        QVERIFY2(run.output.contains(QStringLiteral("Project autosave could not be written")),
                 qPrintable(run.log()));
        QCOMPARE(run.process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process->exitCode(), 0);
        QCOMPARE(readAll(project), before);
        // Nothing cut was left in the data folder either.
        QVERIFY(!QFile::exists(base + "/data/project_autosave.taloryn") ||
                readAll(base + "/data/project_autosave.taloryn").endsWith('\n'));
    }
};

HEX_TEST_MAIN(TestFileLimitBlackBox)
#include "tst_filelimit_blackbox.moc"
