// Black-box runs of the built program: a pose typed into the window, the
// exit answered with No, and the next start shows the pose again; the
// command-line project, and a missing one; a set-up and sequence rows that
// outlive a kill -9, the set-up as unsaved work. Keys reach the program through X as a keyboard's
// would; how many Tab presses lead to a field or button is measured on the same window and message
// box built in this process.
#include "app/cl_mainwindow.h"
#include "core/appconfig.h"
#include "core/projectfile.h"
#include "core/projectrecord.h"
#include "gui/cl_custompositionwidget.h"
#include "gui/cl_generic.h"
#include "gui/cl_popupmanager.h"
#include "hexdemo.h"
#include "hextest.h"
#include "hexxclient.h"
#include "storedini.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>

using hexx::kMainTitle;
using hexx::kReallyExit;
using hexx::kSaveBeforeExit;
using hexx::popupLine;
using hexx::Run;
using hexx::tabsUntil;
using hexx::XClient;

namespace {
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir root{QDir::tempPath() + "/project-blackbox-XXXXXX"};
    XClient x;
    // Tab presses (Shift+Tab when backwards) from the focus the started
    // window has to the commanded Tx; from there to the payload page's
    // button, and from that button, pressed, to the mass.
    struct ST_PATH
    {
        int tabs = -1;
        bool backwards = false;
    };
    ST_PATH toCommand, toLoadPage, toMass;

    QString newBase(const QString &name) { return hexNewRunFolder(root.filePath(name)); }

    // Starts the program, waits for its window and for the project to be applied.
    Window startAndWait(Run &run, const QString &base, const QStringList &arguments = {})
    {
        run.start(base, arguments);
        Window w = 0;
        run.waitFor([&]() { return (w = x.windowNamed(run.pid(), kMainTitle)) != 0; });
        // The deferred start and the model load that follows it.
        return w != 0 && run.waitUntilSaved(x, w) ? w : 0;
    }
    // The presses from the focus the window has now to target: forwards,
    // unless that way crosses the 3D view. Measured on the window built here.
    static ST_PATH pathTo(QWidget *window, QWidget *target)
    {
        QWidget *start = window->focusWidget();
        ST_PATH path{tabsUntil(window, target, false), false};
        if (path.tabs < 0) {
            if (start != nullptr)
                start->setFocus(Qt::OtherFocusReason);
            else if (window->focusWidget() != nullptr)
                window->focusWidget()->clearFocus();
            path = {tabsUntil(window, target, true), true};
        }
        return path;
    }
    void follow(Window w, const ST_PATH &path)
    {
        for (int i = 0; i < path.tabs; ++i)
            x.key(w, XK_Tab, path.backwards ? ShiftMask : 0);
    }
    // Replaces the text of the focused field and confirms it. An inactive
    // window gets no focus-in, so nothing selected the old text.
    void typeValue(Window w, const char *value)
    {
        x.key(w, XK_a, ControlMask);
        x.text(w, value);
        x.key(w, XK_Return);
    }
    // Types a commanded Tx into the started window and confirms it.
    void typeCommandTx(Window w, const char *value)
    {
        follow(w, toCommand);
        typeValue(w, value);
    }
    // Opens the payload page of the started window and types its mass.
    void typeMass(Window w, const char *value)
    {
        follow(w, toCommand);
        follow(w, toLoadPage);
        x.key(w, XK_space);
        follow(w, toMass);
        typeValue(w, value);
    }
    static QList<double> autosavedCommand(const QString &base)
    {
        QList<double> values;
        for (const QString &v : storedIniValue(base + "/data/project_autosave.taloryn",
                                               "Control/Manual_Command_uTo", false)
                                    .toStringList())
            values << v.toDouble();
        return values;
    }
    static double storedMass(const QString &path)
    {
        return storedIniValue(path, "Configuration/Payload_Mass", false).toDouble();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        QVERIFY2(x.ok(), "no X display");

        // The program's own window, started as main starts it.
        QVERIFY(hexInstallDemo());
        initConfig();
        CL_Generic::pb_fn_InitGenericTexts();
        QApplication::setQuitOnLastWindowClosed(false);
        {
            CL_MainWindow window(nullptr);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // Started project applied and its model loaded: the focus is where
            // the load leaves it.
            QTRY_COMPARE_WITH_TIMEOUT(window.projectState, int(PROJECT_SAVED), HEX_HANG_MS);
            QTest::qWait(300);
            QLineEdit *tx =
                window.findChild<CL_customPositionWidget *>()->pb_fn_GetLineEdits().at(0);
            // The commanded pose is the position widget on the positioning page.
            for (CL_customPositionWidget *editor : window.findChildren<CL_customPositionWidget *>())
                if (editor->isVisible())
                    tx = editor->pb_fn_GetLineEdits().at(0);
            toCommand = pathTo(&window, tx);
            QVERIFY2(toCommand.tabs >= 0, "no way to the commanded Tx that avoids the 3D view");
            qInfo() << "Tab presses to the commanded Tx:" << toCommand.tabs
                    << (toCommand.backwards ? "backwards" : "forwards");
            // On from there: the payload page's button, pressed, then the mass.
            QWidget *loadPage = window.findChild<QWidget *>("toolButton_load");
            QVERIFY(loadPage != nullptr);
            toLoadPage = pathTo(&window, loadPage);
            QVERIFY2(toLoadPage.tabs >= 0, "no way to the payload page that avoids the 3D view");
            QTest::keyClick(loadPage, Qt::Key_Space);
            QLineEdit *mass = window.findChild<QLineEdit *>("lineEdit_mass");
            QVERIFY(mass != nullptr);
            toMass = pathTo(&window, mass);
            QVERIFY2(toMass.tabs >= 0, "no way to the mass that avoids the 3D view");
            QVERIFY(mass->isVisible());
            CL_PopUpManager::pb_fn_SetPopUpHook(
                [](const ST_POPUP_RECORD &) { return QMessageBox::No; });
            window.close();
            CL_PopUpManager::pb_fn_SetPopUpHook({});
        }
    }

    // The engineer's pose outlives the program.
    void poseComesBackAfterNo()
    {
        const QString base = newBase("pose");
        QVERIFY(!base.isEmpty());
        {
            Run run;
            const Window w = startAndWait(run, base);
            QVERIFY2(w, qPrintable(run.log()));
            typeCommandTx(w, "12.5");
            QTest::qWait(500);
            const int before = run.read().size();
            QVERIFY2(run.closeAndWait(x), qPrintable(run.log()));
            QVERIFY2(run.output.mid(before).contains(popupLine(kSaveBeforeExit)),
                     qPrintable(run.log()));
            QCOMPARE(run.process->exitCode(), 0);
        }
        QCOMPARE(autosavedCommand(base).value(0), 12.5);
        // Nothing typed this time: what the second exit writes is what the start showed.
        {
            Run run;
            const Window w = startAndWait(run, base);
            QVERIFY2(w, qPrintable(run.log()));
            QFile::remove(base + "/data/project_autosave.taloryn");
            const int before = run.read().size();
            QVERIFY2(run.closeAndWait(x), qPrintable(run.log()));
            // Untouched since its start, the project counts as saved.
            QVERIFY2(run.output.mid(before).contains(popupLine(kReallyExit)),
                     qPrintable(run.log()));
        }
        QCOMPARE(autosavedCommand(base).value(0), 12.5);
    }

    // A project named on the command line is applied; a missing one leaves
    // the start to the autosave.
    void commandLineProject()
    {
        const QString base = newBase("argument");
        QVERIFY(!base.isEmpty());
        const QString project = base + "/given.taloryn";
        {
            const ST_PROJECT keep = G_Project;
            G_Project = ST_PROJECT();
            G_Project.Manual_Command_uTo = {0, 0, 4, 0, 0, 0};
            QCOMPARE(saveProjectFile(project), E_WRITE_RESULT::Done);
            G_Project = keep;
        }
        {
            Run run;
            const Window w = startAndWait(run, base, {project});
            QVERIFY2(w, qPrintable(run.log()));
            QFile::remove(base + "/data/project_autosave.taloryn");
            QVERIFY2(run.closeAndWait(x), qPrintable(run.log()));
        }
        QCOMPARE(autosavedCommand(base).value(2), 4.0);
        {
            Run run;
            const Window w = startAndWait(run, base, {base + "/not there.taloryn"});
            QVERIFY2(w, qPrintable(run.log()));
            QFile::remove(base + "/data/project_autosave.taloryn");
            QVERIFY2(run.closeAndWait(x), qPrintable(run.log()));
        }
        QCOMPARE(autosavedCommand(base).value(2), 4.0);
    }

    // Sequence rows that a killed run autosaved, and the project autosave
    // does not hold, survive a kill -9 at the next start as well and go into
    // both autosaves at a clean exit.
    void sequenceRowsSurviveKill()
    {
        const QString base = newBase("recovery");
        QVERIFY(!base.isEmpty());
        const QString rowsFile = base + "/data/sequence_autosave.txt";
        const QString projectFile = base + "/data/project_autosave.taloryn";
        const QString markFile = base + "/data/clean_exit.txt";
        {
            Run run; // a clean first run leaves both autosaves and the mark
            const Window w = startAndWait(run, base);
            QVERIFY2(w, qPrintable(run.log()));
            QVERIFY2(run.closeAndWait(x), qPrintable(run.log()));
        }
        QVERIFY(QFile::exists(projectFile));
        QVERIFY(QFile::exists(markFile));
        {
            Run run; // killed: no mark is left
            const Window w = startAndWait(run, base);
            QVERIFY2(w, qPrintable(run.log()));
            run.process->kill(); // SIGKILL
            QVERIFY(run.ended());
        }
        QVERIFY(!QFile::exists(markFile));
        // The rows that run had autosaved.
        const QByteArray rows = "7\t7\t7\t0\t0\t0\r\n8\t8\t8\t0\t0\t0";
        {
            QFile file(rowsFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(rows), qint64(rows.size()));
        }
        const QString recovered = "Unsaved sequence rows were recovered";
        {
            Run run;
            const Window w = startAndWait(run, base);
            QVERIFY2(w, qPrintable(run.log()));
            QVERIFY2(run.read().contains(recovered), qPrintable(run.log()));
            run.process->kill(); // SIGKILL
            QVERIFY(run.ended());
        }
        QCOMPARE(fileBytes(rowsFile), rows);
        {
            Run run;
            const Window w = startAndWait(run, base);
            QVERIFY2(w, qPrintable(run.log()));
            QVERIFY2(run.read().contains(recovered + " from '" + rowsFile + "' (2 rows)"),
                     qPrintable(run.log()));
            QVERIFY2(run.closeAndWait(x), qPrintable(run.log()));
            QCOMPARE(run.process->exitCode(), 0);
        }
        QCOMPARE(fileBytes(rowsFile), rows);
        QCOMPARE(storedIniValue(projectFile, "Control/Sequence_Data", false).toString(),
                 QString::fromUtf8(rows));
        {
            Run run; // after a clean exit: nothing to recover
            const Window w = startAndWait(run, base);
            QVERIFY2(w, qPrintable(run.log()));
            QVERIFY2(!run.read().contains(recovered), qPrintable(run.log()));
            QVERIFY2(run.closeAndWait(x), qPrintable(run.log()));
        }
        QCOMPARE(fileBytes(rowsFile), rows);
    }

    // The set-up outlives a kill -9: a few seconds after a change the
    // project autosave holds it, and the next start shows it as unsaved
    // work, so that the exit asks to save: the project file opened still
    // holds the old set-up. Rows the project autosave holds as they were
    // opened come back with it, not as recovered rows.
    void setupSurvivesKill()
    {
        const QString base = newBase("setup-kill");
        QVERIFY(!base.isEmpty());
        const QString projectFile = base + "/data/project_autosave.taloryn";
        const QString job = base + "/job.taloryn";
        const QByteArray rows = "3\t0\t0\t0\t0\t0\r\n4\t0\t0\t0\t0\t0";
        {
            const ST_PROJECT keep = G_Project;
            G_Project = ST_PROJECT();
            G_Project.Payload_Mass = 1;
            G_Project.Sequence_Data = QString::fromUtf8(rows);
            QCOMPARE(saveProjectFile(job), E_WRITE_RESULT::Done);
            G_Project = keep;
        }
        const QByteArray jobBytes = fileBytes(job);
        {
            Run run;
            const Window w = startAndWait(run, base, {job});
            QVERIFY2(w, qPrintable(run.log()));
            typeMass(w, "2.5");
            QVERIFY2(run.waitFor([&]() { return storedMass(projectFile) == 2.5; }),
                     qPrintable(run.log()));
            run.process->kill(); // SIGKILL
            QVERIFY(run.ended());
        }
        QVERIFY(!QFile::exists(base + "/data/clean_exit.txt"));
        QCOMPARE(fileBytes(job), jobBytes);
        {
            Run run;
            run.start(base);
            const Window w = run.waitForWindow(x, kMainTitle);
            QVERIFY2(w, qPrintable(run.log()));
            // Said once the model is in and the project counts as modified.
            QVERIFY2(
                run.waitForText("Unsaved project set-up was recovered from '" + projectFile + "'."),
                qPrintable(run.log()));
            QVERIFY2(!run.read().contains("Unsaved sequence rows were recovered"),
                     qPrintable(run.log()));
            // What the exit writes now is what the window shows.
            QFile::remove(projectFile);
            const int before = run.read().size();
            QVERIFY2(run.closeAndWait(x), qPrintable(run.log()));
            QVERIFY2(run.output.mid(before).contains(popupLine(kSaveBeforeExit)),
                     qPrintable(run.log()));
            QVERIFY2(!run.output.mid(before).contains(popupLine(kReallyExit)),
                     qPrintable(run.log()));
        }
        QCOMPARE(storedMass(projectFile), 2.5);
        QCOMPARE(storedIniValue(projectFile, "Control/Sequence_Data", false).toString(),
                 QString::fromUtf8(rows));
        QCOMPARE(fileBytes(job), jobBytes);
    }

    // A sequence autosave longer than the table holds used to crash every
    // start: the program now comes up with 9999 rows and warns once its
    // window is up.
    void oversizedSequenceAutosave()
    {
        const QString base = newBase("oversized");
        QVERIFY(!base.isEmpty());
        const QString rowsFile = base + "/data/sequence_autosave.txt";
        QStringList lines;
        for (int r = 0; r < 10050; ++r)
            lines << QString("%1\t0\t0\t0\t0\t0").arg(r);
        {
            QFile file(rowsFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(lines.join("\r\n").toUtf8());
        }
        const QString warning =
            "The maximum limit of 9999 rows has been reached. The extra lines have been ignored.";
        Run run;
        run.start(base);
        const Window w = run.waitForWindow(x, kMainTitle);
        QVERIFY2(w, qPrintable(run.log()));
        QVERIFY2(run.waitForText(popupLine(warning)), qPrintable(run.log()));
        QVERIFY2(run.answer(x, w, QMessageBox::Ok, QMessageBox::Ok), qPrintable(run.log()));
        // The start goes on past the warning: project applied, model loaded.
        QVERIFY2(run.waitUntilSaved(x, w), qPrintable(run.log()));
        QVERIFY2(run.read().contains("Unsaved sequence rows were recovered from '" + rowsFile +
                                     "' (9999 rows)"),
                 qPrintable(run.log()));
        QCOMPARE(run.read().count(popupLine(warning)), 1);
        // The exit writes the table as it stands.
        QVERIFY2(run.closeAndWait(x), qPrintable(run.log()));
        QCOMPARE(run.process->exitCode(), 0);
        QCOMPARE(QString::fromUtf8(fileBytes(rowsFile)), lines.mid(0, 9999).join("\r\n"));
    }
};

HEX_TEST_MAIN(TestMainWindow)
#include "tst_project_blackbox.moc"
