// The built program under a file-size limit (ulimit -f): a write past it
// fails through the writer's own failure path, and the program goes on.
#include "core/projectfile.h"
#include "core/projectrecord.h"
#include "core/settingsglobals.h"
#include "hexdemo.h"
#include "hextest.h"
#include "hexxclient.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using hexx::Run;
using hexx::XClient;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Starts the program with RLIMIT_FSIZE at limit; the child keeps the limit
// and the default action of SIGXFSZ, as a shell with "ulimit -f" gives it.
bool startLimited(Run &run, const QString &base, const QStringList &arguments, rlim_t limit)
{
    struct rlimit saved;
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0)
        return false;
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_DFL);
    struct rlimit limited = saved;
    limited.rlim_cur = limit;
    bool set = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    if (set) {
        run.start(base, arguments);
        set = run.process->waitForStarted(10000);
        setrlimit(RLIMIT_FSIZE, &saved);
    }
    std::signal(SIGXFSZ, previous);
    return set;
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
            QSettings settings(project, QSettings::IniFormat);
            settings.setValue(QStringLiteral("Configuration/Speed_Rot"), 250);
        }
        const QByteArray before = bytesOf(project);
        QVERIFY(before.size() > 150000);

        Run run;
        QVERIFY(startLimited(run, base, {project}, 100 * 1024));
        QVERIFY2(run.waitForText(QStringLiteral("Repaired values could not be written to '%1'")
                                     .arg(project)),
                 qPrintable(run.log()));
        const Window w = run.waitForWindow(x);
        QVERIFY2(w != 0, qPrintable(run.log()));
        QVERIFY2(run.running(), qPrintable(run.log()));
        QCOMPARE(bytesOf(project), before);

        QVERIFY2(run.closeAndWait(x), qPrintable(run.log()));
        QVERIFY2(run.output.contains(QStringLiteral("Project autosave could not be written")),
                 qPrintable(run.log()));
        QCOMPARE(run.process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process->exitCode(), 0);
        QCOMPARE(bytesOf(project), before);
        // Nothing cut was left in the data folder either.
        QVERIFY(!QFile::exists(base + "/data/project_autosave.taloryn") ||
                bytesOf(base + "/data/project_autosave.taloryn").endsWith('\n'));
    }
};

HEX_TEST_MAIN(TestFileLimitBlackBox)
#include "tst_filelimit_blackbox.moc"
