// The test runner (tests/support/run_test.sh): a test's temporary folder is
// removed when the test ends, passed, failed, crashed, hung or stopped, with
// the test's status kept; and only that folder goes, never one it did not
// make, nor what a link in it points at.
#include "hextest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

QString runnerPath()
{
    return hexSourcePath(QStringLiteral("tests/support/run_test.sh"));
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder of the system's temporary folder named as the runner names its
// own, made here: one the runner did not make.
QString otherRunnersFolder()
{
    QByteArray name("/tmp/hextest.XXXXXXXX");
    return ::mkdtemp(name.data()) != nullptr ? QString::fromLocal8Bit(name) : QString();
}

} // namespace

class TestTestRunner : public QObject
{
    Q_OBJECT

private slots:
    // A stand-in test, as a shell script, that first writes its temporary
    // folder and its process id into a report, then does what the row says.
    void folderGoesWhateverTheEnd_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("limit"); // HEX_TEST_LIMIT, seconds
        QTest::addColumn<bool>("stop");     // the runner itself is sent SIGTERM
        QTest::addColumn<int>("status");    // the runner's exit status

        QTest::newRow("passes") << "mkdir -p \"$TMPDIR/a/b\" && touch \"$TMPDIR/a/b/f\"; exit 0"
                                << "60" << false << 0;
        QTest::newRow("fails") << "touch \"$TMPDIR/f\"; exit 3" << "60" << false << 3;
        // A shell shows a death by a signal as 128 and the signal.
        QTest::newRow("crashes") << "kill -SEGV $$" << "60" << false << 128 + SIGSEGV;
        // timeout's status for a command it had to end.
        QTest::newRow("hangs past its limit") << "sleep 600" << "1" << false << 124;
        QTest::newRow("runner stopped") << "sleep 600" << "60" << true << 128 + SIGTERM;
        // A folder its owner may not write, and a link out of the folder.
        QTest::newRow("read-only folder and a link out")
            << "mkdir \"$TMPDIR/ro\" && touch \"$TMPDIR/ro/f\" && chmod 0500 \"$TMPDIR/ro\" && "
               "ln -s \"$OUTSIDE\" \"$TMPDIR/out\" && ln -s \"$OUTSIDE\" \"$TMPDIR/ro2\"; exit 0"
            << "60" << false << 0;
    }
    void folderGoesWhateverTheEnd()
    {
        QFETCH(QString, script);
        QFETCH(QString, limit);
        QFETCH(bool, stop);
        QFETCH(int, status);

        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString report = work.filePath(QStringLiteral("report"));
        const QString outside = work.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(outside));
        QFile kept(outside + QStringLiteral("/kept"));
        QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("kept") == 4);
        kept.close();
        // The folder of a test that another runner made, named where the
        // runner's former version looked for the folder of its last run.
        const QString data = work.filePath(QStringLiteral("data"));
        const QString other = otherRunnersFolder();
        QVERIFY(!other.isEmpty());
        const auto removeOther = qScopeGuard([other] { QDir(other).removeRecursively(); });
        QFile record(data + QStringLiteral(".tmpdir"));
        QVERIFY(record.open(QIODevice::WriteOnly) && record.write(QFile::encodeName(other) + '\n') > 0);
        record.close();

        QProcess runner;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("REPORT"), report);
        env.insert(QStringLiteral("OUTSIDE"), outside);
        env.insert(QStringLiteral("HEX_TEST_LIMIT"), limit);
        env.insert(QStringLiteral("HEX_TEST_ARTIFACTS"), work.filePath(QStringLiteral("artifacts")));
        runner.setProcessEnvironment(env);
        runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        runner.start(QStringLiteral("bash"),
                     {runnerPath(), QStringLiteral("plain"), data, QStringLiteral("bash"),
                      QStringLiteral("-c"),
                      QStringLiteral("printf '%s\\n%s\\n' \"$TMPDIR\" $$ > \"$REPORT\"; ") + script});
        QVERIFY(runner.waitForStarted());
        if (stop) {
            QTRY_VERIFY(bytesOf(report).count('\n') == 2);
            runner.terminate();
        }
        QVERIFY2(runner.waitForFinished(HEX_HANG_MS), "the runner did not end");
        QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
        QCOMPARE(runner.exitCode(), status);

        const QList<QByteArray> said = bytesOf(report).split('\n');
        QVERIFY2(said.size() >= 2, "the test wrote no report");
        const QString tmp = QString::fromLocal8Bit(said.at(0));
        QVERIFY2(QRegularExpression(QStringLiteral("^/tmp/hextest\\.[A-Za-z0-9]{8}$"))
                     .match(tmp)
                     .hasMatch(),
                 qPrintable(tmp));
        QVERIFY2(!QFileInfo::exists(tmp) && !QFileInfo(tmp).isSymLink(),
                 qPrintable(tmp + QStringLiteral(" is left")));
        // The test ended with the runner, not after it.
        const pid_t test = pid_t(said.at(1).toLong());
        QVERIFY(test > 0);
        QVERIFY(::kill(test, 0) != 0 && errno == ESRCH);
        // Nothing else went.
        QCOMPARE(bytesOf(outside + QStringLiteral("/kept")), QByteArray("kept"));
        QVERIFY2(QFileInfo(other).isDir(), qPrintable(other + QStringLiteral(" was removed")));
        QVERIFY(QFileInfo(data).isDir());
    }
};

HEX_TEST_MAIN_CORE(TestTestRunner)

#include "tst_testrunner.moc"
