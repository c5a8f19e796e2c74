// The build tools under a file-size limit (ulimit -f): the write fails with
// the tool's message and exit code, and the old output stays whole.
#include "hexfilelimit.h"
#include "hexfiles.h"
#include "hextest.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Runs program under the limit, SIGXFSZ at its default action as a shell
// leaves it.
bool runLimited(QProcess &process, const QString &program, const QStringList &arguments,
                rlim_t limit)
{
    process.setProcessChannelMode(QProcess::MergedChannels);
    bool started = false;
    const bool limited = hexWithFileSizeLimit(
        limit,
        [&] {
            process.start(program, arguments);
            started = process.waitForStarted(10000);
        },
        SIG_DFL);
    return limited && started && process.waitForFinished(120000);
}

} // namespace

class TestToolWrites : public QObject
{
    Q_OBJECT

private slots:
    void pastTheLimit_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("message");
        const QString pdf = QStringLiteral(HEX_MANUALPDF);
        const QString vqm = QStringLiteral(HEX_VQMBUILD);
        const QString guide = hexSourcePath("data/manual/Manual_Taloryn.md");
        const QString model = hexSourcePath("data/models/VEKO.txt");
        QTest::newRow("manual PDF, nothing fits") << pdf << guide << 0 << "writing";
        QTest::newRow("manual PDF, 8 kB") << pdf << guide << 8192 << "writing";
        QTest::newRow("model file, nothing fits") << vqm << model << 0 << "cannot write";
        QTest::newRow("model file, 4 kB") << vqm << model << 4096 << "cannot write";
    }
    void pastTheLimit()
    {
        QFETCH(QString, program);
        QFETCH(QString, input);
        QFETCH(int, limit);
        QFETCH(QString, message);

        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString output =
            tmp.filePath(program.endsWith(QLatin1String("vqmbuild")) ? QStringLiteral("out.vqm")
                                                                     : QStringLiteral("out.pdf"));
        const QByteArray old(20000, 'o');
        {
            QFile file(output);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), qint64(old.size()));
        }
        QProcess process;
        QVERIFY(runLimited(process, program, {input, output}, rlim_t(limit)));
        const QString said = QString::fromLocal8Bit(process.readAll());
        QVERIFY2(process.exitStatus() == QProcess::NormalExit, qPrintable(said));
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(said.contains(message), qPrintable(said));
        QCOMPARE(readAll(output), old);

        // Without the limit the same run writes its output.
        QProcess free;
        free.start(program, {input, output});
        QVERIFY(free.waitForFinished(120000));
        QCOMPARE(free.exitCode(), 0);
        QVERIFY(readAll(output) != old);
    }
};

HEX_TEST_MAIN_CORE(TestToolWrites)
#include "tst_toolwrites.moc"
