// The built program started with a hostile file where a start-up read
// expects one of its own. Before, a FIFO blocked the start before the window
// showed, and a link to /dev/zero as the sequence autosave aborted it. Each
// case ends once the window is up and the log names the problem; the run is
// then killed, so a program that never answers costs the timeout, not a hang.
#include "hexdemo.h"
#include "hextest.h"
#include "hexxclient.h"
#include "hostilefiles.h"

#include <QTemporaryDir>

using hexx::kMainTitle;
using hexx::popupLine;
using hexx::Run;
using hexx::XClient;

Q_DECLARE_METATYPE(E_HOSTILE)

class TestReadsBlackBox : public QObject
{
    Q_OBJECT
    QTemporaryDir root{QDir::tempPath() + "/reads-blackbox-XXXXXX"};
    XClient x;

    // Closes the message boxes, then the main window, until the exit
    // question shows. Not answered: the run is killed at its end.
    bool asksOnClose(Run &run, int ms = 60000)
    {
        const auto asked = [&]() {
            const QString out = run.read();
            return out.contains(popupLine(hexx::kReallyExit)) ||
                   out.contains(popupLine(hexx::kSaveBeforeExit));
        };
        return run.waitFor(
            [&]() {
                if (asked())
                    return true;
                const Window main = x.windowNamed(run.pid(), kMainTitle);
                for (Window w : x.windowsOf(run.pid()))
                    if (w != main)
                        x.close(w);
                if (main != 0)
                    x.close(main);
                QTest::qWait(300);
                return asked();
            },
            ms);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        QVERIFY2(x.ok(), "no X display");
    }

    void hostileStartFiles_data()
    {
        QTest::addColumn<QString>("file"); // in the data folder, or the argument
        QTest::addColumn<E_HOSTILE>("kind");
        QTest::addColumn<bool>("argument");       // named on the command line
        QTest::addColumn<bool>("invalidProject"); // the project's message box shows
        QTest::newRow("FIFO as the sequence autosave")
            << "sequence_autosave.txt" << E_HOSTILE_FIFO << false << false;
        QTest::newRow("link to /dev/zero as the sequence autosave")
            << "sequence_autosave.txt" << E_HOSTILE_LINK_TO_ZERO << false << false;
        QTest::newRow("FIFO as the project autosave")
            << "project_autosave.taloryn" << E_HOSTILE_FIFO << false << true;
        QTest::newRow("FIFO as the command-line project")
            << "given.taloryn" << E_HOSTILE_FIFO << true << true;
        QTest::newRow("FIFO as config.ini") << "config.ini" << E_HOSTILE_FIFO << false << false;
    }
    void hostileStartFiles()
    {
        QFETCH(QString, file);
        QFETCH(E_HOSTILE, kind);
        QFETCH(bool, argument);
        QFETCH(bool, invalidProject);
        const QString base = hexNewRunFolder(root.filePath(QTest::currentDataTag()));
        QVERIFY(!base.isEmpty());
        const QString path = (argument ? base : base + "/data") + "/" + file;
        QVERIFY(makeHostile(path, kind));
        const QString before = entryKind(path);

        Run run;
        run.start(base, argument ? QStringList{path} : QStringList{});
        // Generous: a loaded machine or a sanitizer build starts slowly.
        const Window w = run.waitForWindow(x, kMainTitle, 90000);
        QVERIFY2(w != 0, qPrintable(run.log()));
        const QString problem = QStringLiteral("File '%1' is not a regular file").arg(path);
        QVERIFY2(run.waitForText(problem, 60000), qPrintable(run.log()));
        if (invalidProject)
            QVERIFY2(run.waitForText(
                         popupLine(QStringLiteral("Invalid project file: '%1'").arg(path)), 60000),
                     qPrintable(run.log()));
        // Still answering: a close request gets the window's exit question.
        QVERIFY2(asksOnClose(run), qPrintable(run.log()));
        QCOMPARE(entryKind(path), before);
    }
};

HEX_TEST_MAIN(TestReadsBlackBox)
#include "tst_reads_blackbox.moc"
