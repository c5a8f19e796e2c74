// The built program under a file-size limit (ulimit -f): a write past it
// fails through the writer's own failure path, and the program goes on.
#include "core/projectfile.h"
#include "core/projectrecord.h"
#include "core/settingsglobals.h"
#include "hexblackbox.h"
#include "hexfilelimit.h"
#include "hexfiles.h"
#include "hextest.h"
#include "storedini.h"

#include <QFile>

using hexx::Run;

namespace {

// Runs the start with RLIMIT_FSIZE at limit; the child keeps the limit and
// the default action of SIGXFSZ, as a shell with "ulimit -f" gives it.
std::function<bool(const std::function<void()> &)> underLimit(rlim_t limit)
{
    return [limit](const std::function<void()> &start) {
        return hexWithFileSizeLimit(limit, start, SIG_DFL);
    };
}

} // namespace

class TestFileLimitBlackBox : public QObject
{
    Q_OBJECT

    hexx::BlackBox box{QStringLiteral("filelimit-blackbox")};

private slots:
    void initTestCase() { QVERIFY2(box.problem().isEmpty(), qPrintable(box.problem())); }

    // A 150 kB project with one bad value, given on the command line under a
    // 100 kB limit: its repair cannot be written back, nor the project
    // autosave at exit. Each is reported, the project file stays whole, and
    // the program runs on and ends as usual.
    void writesPastTheLimitFail()
    {
        const QString base = box.newRunFolder(QStringLiteral("run"));
        QVERIFY(!base.isEmpty());
        const QString project = base + "/large.taloryn";
        {
            const ST_PROJECT keep = G_Project;
            G_Project = ST_PROJECT();
            G_Project.Note = QString(150000, QLatin1Char('x'));
            QCOMPARE(saveProjectFile(project), E_WRITE_RESULT::Done);
            G_Project = keep;
            QVERIFY(setStoredIniValue(project, QStringLiteral("Configuration/Speed_Rot"),
                                      QStringLiteral("250"), false));
        }
        const QByteArray before = readAll(project);
        QVERIFY(before.size() > 150000);

        Run run;
        const Window w = box.start(run, base, {project}, underLimit(100 * 1024));
        QVERIFY2(w != 0, qPrintable(run.log()));
        QVERIFY2(run.waitForText(
                     QStringLiteral("Repaired values could not be written to '%1'").arg(project)),
                 qPrintable(run.log()));
        QVERIFY2(run.running(), qPrintable(run.log()));
        QCOMPARE(readAll(project), before);

        QVERIFY2(run.closeAndWait(box.x), qPrintable(run.log()));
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
