// The build tools under a file-size limit (ulimit -f): the write fails with
// the tool's message and exit code, and the old output stays whole. An
// output in place whose folder could not be synced is written, with a word.
#include "hexfilelimit.h"
#include "hexfiles.h"
#include "hexownerrights.h"
#include "hextest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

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

    // A folder that may be written and searched but not read: a new file
    // goes in, but the folder cannot be opened for its sync. Each tool keeps
    // the whole file it put in place, says that its folder could not be
    // synced, and ends with 0.
    void folderNotSynced_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("failure"); // what the tool says of a write that failed
        QTest::newRow("model file") << QStringLiteral(HEX_VQMBUILD)
                                    << hexSourcePath("data/models/VEKO.txt") << "hex_vqmbuild"
                                    << "out.vqm"
                                    << "cannot write";
        QTest::newRow("manual PDF")
            << QStringLiteral(HEX_MANUALPDF) << hexSourcePath("data/manual/Manual_Taloryn.md")
            << "hex_manualpdf"
            << "out.pdf"
            << "failed";
    }
    void folderNotSynced()
    {
        QFETCH(QString, program);
        QFETCH(QString, input);
        QFETCH(QString, name);
        QFETCH(QString, output);
        QFETCH(QString, failure);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString reference = tmp.filePath(QStringLiteral("reference-") + output);
        QProcess plain;
        plain.start(program, {input, reference});
        QVERIFY(plain.waitForFinished(120000));
        QCOMPARE(plain.exitCode(), 0);
        const QByteArray expected = readAll(reference);
        QVERIFY(expected.size() > 100);

        const QString folder = tmp.filePath(QStringLiteral("unlisted"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QLatin1Char('/') + output;
        const QByteArray old(20000, 'o');
        QVERIFY(putFile(path, old));
        const QByteArray local = QFile::encodeName(folder);
        QCOMPARE(::chmod(local.constData(), 0300), 0);
        const auto reopen = qScopeGuard([&local] { (void)::chmod(local.constData(), 0700); });
        HexOwnerRightsProcess probe;
        probe.start(QStringLiteral("ls"), {folder});
        QVERIFY(probe.waitForFinished(120000));
        if (probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            QSKIP("a started program can still read a folder of mode 0300");

        HexOwnerRightsProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, {input, path});
        QVERIFY(process.waitForFinished(120000));
        const QString said = QString::fromLocal8Bit(process.readAll());
        QVERIFY2(process.exitStatus() == QProcess::NormalExit, qPrintable(said));
        QVERIFY2(process.exitCode() == 0, qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("%1: %2 is written, but its folder could not be "
                                              "synced to the disk")
                                   .arg(name, path)),
                 qPrintable(said));
        QVERIFY2(!said.contains(failure), qPrintable(said));
        // A PDF holds the time it was made: the whole of one, in its length.
        const QByteArray written = readAll(path);
        if (output.endsWith(QLatin1String(".pdf"))) {
            QVERIFY(written.startsWith("%PDF-") && written.trimmed().endsWith("%%EOF"));
            QCOMPARE(written.size(), expected.size());
        } else {
            QCOMPARE(written, expected);
        }
    }
};

HEX_TEST_MAIN_CORE(TestToolWrites)
#include "tst_toolwrites.moc"
