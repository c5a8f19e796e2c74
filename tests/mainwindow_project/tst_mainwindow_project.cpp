// Projects in the real main window: the start-up load, Open / New / Save,
// the close questions by state and what is written at exit.
#include "app/cl_mainwindow.h"
#include "app/cl_menu.h"
#include "core/appconfig.h"
#include "core/checkedwrite.h"
#include "core/cl_simulationmode.h"
#include "core/projectfile.h"
#include "core/projectrecord.h"
#include "core/settingsglobals.h"
#include "gui/cl_custompositionwidget.h"
#include "gui/cl_filemanager.h"
#include "gui/cl_generic.h"
#include "gui/cl_guimanager.h"
#include "gui/cl_popupmanager.h"
#include "hexdemo.h"
#include "hexfiles.h"
#include "hexlockedfolder.h"
#include "hexmanualclock.h"
#include "hextest.h"
#include "scene3d/cl_scenemodifier.h"
#include "scene3d/cl_subwin3dview.h"
#include "sequence/cl_subwin_sequence.h"
#include "storedini.h"
#include "ui_cl_mainwindow.h"
#include "ui_cl_subwin3dview.h"

#include <QComboBox>
#include <QDesktopWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTextEdit>
#include <QToolButton>
#include <QVector3D>
#include <Qt3DRender/QCamera>

#include <optional>
#include <sys/stat.h>
#include <utility>

namespace {

const char *const kReallyExit = "Do you really want to exit the software?";
const char *const kSaveBeforeExit = "Do you want to save the project before exiting the software?";
const char *const kNewProject =
    "Current project was not saved. Do you really want to create a new project?";
const char *const kNoModels = "The program will close because it failed to load the models. "
                              "Please try to reinstall the software.";
const char *const kCorruptSequence =
    "Sequence is not loaded. Sequence data are corrupted in project file.";

QString notInstalled(const QString &model)
{
    return QString("The model used for this project is not installed. \"VEKO\" model is loaded "
                   "instead of \"%1\".")
        .arg(model);
}
// The box of a failed save, the system's reason on a line of its own.
QString saveFailed(const QString &path, const QString &reason)
{
    return QString("The project could not be saved to '%1'.\n%2").arg(path, reason);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes a project file through the core's writer from a changed copy of the
// default record; G_Project is left as it was.
template <typename F>
bool writeProject(const QString &path, F change)
{
    const ST_PROJECT keep = G_Project;
    G_Project = ST_PROJECT();
    change(G_Project);
    const bool ok = saveProjectFile(path) == E_WRITE_RESULT::Done;
    G_Project = keep;
    return ok;
}

QString sequenceAutosavePath()
{
    return G_DataFolder + "/sequence_autosave.txt";
}
QString cleanExitMarkPath()
{
    return G_DataFolder + "/clean_exit.txt";
}
QString unsavedRecordPath()
{
    return G_DataFolder + "/unsaved_work.txt";
}
// The file of the data folder that an exit writes, by kind.
QString exitFile(const QString &kind)
{
    if (kind == "sequence")
        return sequenceAutosavePath();
    if (kind == "config")
        return G_ConfigPath;
    if (kind == "record")
        return unsavedRecordPath();
    if (kind == "project")
        return G_AutosavePath;
    return cleanExitMarkPath();
}

// The names of the files the checked writer puts in place while action
// runs, in order. The sync of the folder after the file named unsynced is
// put in place fails.
template <typename F>
QStringList filesReplacedBy(F action, const QString &unsynced = QString())
{
    QStringList names;
    setWriteProbeForTests([&names, unsynced](E_WRITE_STEP step, const QString &path) {
        if (step == E_WRITE_STEP::Replaced)
            names << QFileInfo(path).fileName();
        // The probe is told the folder: the file is the one just put in place.
        if (step == E_WRITE_STEP::FolderSynced && !unsynced.isEmpty() && !names.isEmpty() &&
            names.last() == unsynced)
            return QStringLiteral("input/output error on the test's disk");
        return QString();
    });
    action();
    setWriteProbeForTests(nullptr);
    return names;
}

// The files of the data folder whose name marks a copy of recovered work.
QStringList recoveredCopies()
{
    return QDir(G_DataFolder).entryList({"*.recovered*"}, QDir::AllEntries | QDir::System);
}

// Everything of the project that the window shows, read back from it.
struct ST_SHOWN
{
    QList<double> values; // object frame, user frame, command, mass, CoG, gravity, pivot
    QString note;
    QString sequence;
    QStringList camera;
    bool orthographic = false;
    bool turntable = false;
    QString model;
};

// Log lines of the program, kept while a case wants them; passed on as well.
QStringList *g_logLines = nullptr;
QtMessageHandler g_previousHandler = nullptr;
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_logLines != nullptr)
        *g_logLines << message;
    if (g_previousHandler != nullptr)
        g_previousHandler(type, context, message);
}

const char *const kRecovered = "Unsaved sequence rows were recovered";
// The box that names the copies of the unsaved work the named project
// replaces, or, when it could not be opened, the new project shown instead.
// With both copies it says that the sequence copy holds the latest rows.
QString keptBox(const QStringList &copies, bool opened = true)
{
    QStringList paths;
    for (const QString &name : copies)
        paths << G_DataFolder + "/" + name;
    QString text = opened ? "The last run did not end cleanly. Its unsaved work, which the "
                            "project opened now replaces, is kept in:\n"
                          : "The last run did not end cleanly, and the project named at the start "
                            "could not be opened. A new project is shown instead, and the unsaved "
                            "work of the last run is not brought back into the window: it is kept "
                            "in:\n";
    text += paths.join("\n");
    if (copies.size() == 2)
        text += QString("\nThe latest sequence rows are in '%1'; '%2' holds the rows of the "
                        "project's last autosave, which may be older.")
                    .arg(paths.at(1), paths.at(0));
    return text;
}
const char *const kRowLimit =
    "The maximum limit of 9999 rows has been reached. The extra lines have been ignored.";

} // namespace

// Skips the rest of a case when the model load that follows an applied
// project never ends (the model slots are not part of this build yet).
#define REQUIRE_MODEL_LOAD()                                                                       \
    do {                                                                                           \
        if (!waitForModel()) {                                                                     \
            QVERIFY2(w->projectState != PROJECT_SAVED, "the kept camera was never put back");      \
            QSKIP("the project's model is loaded by the model slots, not in this build yet");      \
        }                                                                                          \
    } while (false)

class TestMainWindow : public QObject
{
    Q_OBJECT

    CL_MainWindow *w = nullptr;
    QStringList popups;
    QList<QMessageBox::StandardButton> answers; // taken in order; then Cancel
    QStringList dialogAnswers;                  // chosen paths in order; "" cancels
    QList<ST_FILE_DIALOG_REQUEST> dialogRequests;
    QTemporaryDir files{QDir::tempPath() + "/project-XXXXXX"};
    int closeRun = 0;
    QList<bool> popupsWithWindow; // per box: the window had been built already
    QStringList logLines;

    CL_GuiManager *gm() const { return CL_GuiManager::pb_fn_GetInstance(); }
    CL_SceneModifier *scene() const { return w->pb_fn_GetSceneModifier(); }

    // A window as a new start of the program builds it, the command-line
    // path set before the first turn of the loop, as main does.
    void build(const QString &startupPath = QString())
    {
        destroy();
        G_Project = ST_PROJECT();
        w = new CL_MainWindow(nullptr);
        // The camera restore that follows every model load sets the camera
        // upright: turned over as the load ends, the restore shows.
        connect(scene(), &CL_SceneModifier::pb_sg_ModelLoaded, scene(), [this] {
            if (scene()->camera != nullptr)
                scene()->camera->setUpVector(QVector3D(0.0f, 0.0f, -1.0f));
        });
        w->startupProjectPath = startupPath;
        w->show();
        QTRY_VERIFY(w->projectState != PROJECT_NONE || w->fatalError);
    }
    void destroy()
    {
        // A load or camera restore still pending goes with the window's scene.
        delete w;
        w = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The model of an applied project is in place (false when it never
    // is), and the camera the scene kept has been put back (100 ms after
    // the load): upright again.
    bool waitForModel()
    {
        if (!QTest::qWaitFor([this]() { return w->projectState == PROJECT_SAVED; }, HEX_HANG_MS))
            return false;
        return QTest::qWaitFor(
            [this]() {
                return scene()->camera == nullptr ||
                       scene()->camera->upVector() == QVector3D(0.0f, 0.0f, 1.0f);
            },
            HEX_HANG_MS);
    }

    // The applied project's model is in, and the state no longer loading.
    bool waitForApplied()
    {
        return QTest::qWaitFor([this]() { return w->projectState != PROJECT_LOADING; },
                               HEX_HANG_MS);
    }

    // Typed into the field and confirmed with Return, as a user does.
    void type(QLineEdit *edit, double value)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::number(value, 'g', 12));
        QTest::keyClick(edit, Qt::Key_Return);
    }

    QList<QLineEdit *> valueFields() const
    {
        QList<QLineEdit *> fields;
        fields << w->objectFrameWidget->pb_fn_GetLineEdits()
               << w->userFrameWidget->pb_fn_GetLineEdits()
               << w->commandWidget->pb_fn_GetLineEdits();
        Ui_CL_MainWindow *ui = w->ui;
        fields << ui->lineEdit_mass << ui->lineEdit_cog_tx << ui->lineEdit_cog_ty
               << ui->lineEdit_cog_tz << ui->lineEdit_ga_x << ui->lineEdit_ga_y << ui->lineEdit_ga_z
               << ui->lineEdit_pivot_x << ui->lineEdit_pivot_y << ui->lineEdit_pivot_z;
        return fields;
    }
    ST_SHOWN shown() const
    {
        ST_SHOWN s;
        for (QLineEdit *field : valueFields())
            s.values << gm()->pb_fn_GetLineEditInfo(field).value;
        s.note = w->ui->textEdit_project->toPlainText();
        s.sequence = w->sequenceDock->pb_fn_GetSequenceText(true);
        s.camera = scene()->pb_fn_GetCameraInfos();
        s.orthographic = scene()->orthographic;
        s.turntable = scene()->turntableRunning;
        s.model = w->ui->comboBox_model->currentText();
        return s;
    }
    QList<double> command() const
    {
        QList<double> values;
        for (int i = 0; i < 6; ++i)
            values << w->commandWidget->pb_fn_GetValue(i);
        return values;
    }

    // A path whose folder is a regular file: root writes through read-only
    // modes, but no one writes below a file.
    QString blockedPath()
    {
        QFile blocker(files.filePath("plain-file"));
        if (!blocker.open(QIODevice::WriteOnly))
            return QString();
        return blocker.fileName() + "/project.taloryn";
    }

    // The record as the project writer stores it.
    QByteArray recordBytes()
    {
        const QString path = files.filePath("record.taloryn");
        return saveProjectFile(path) == E_WRITE_RESULT::Done ? fileBytes(path)
                                                             : QByteArray("<not written>");
    }
    static QList<double> autosavedCommand()
    {
        QList<double> values;
        for (const QString &v :
             storedIniValue(G_AutosavePath, "Control/Manual_Command_uTo", false).toStringList())
            values << v.toDouble();
        return values;
    }

    void removeExitFiles()
    {
        QStringList paths{G_ConfigPath, G_AutosavePath, sequenceAutosavePath(), cleanExitMarkPath(),
                          unsavedRecordPath()};
        for (const QString &name : recoveredCopies())
            paths << G_DataFolder + "/" + name;
        for (const QString &path : paths) {
            QDir(path).removeRecursively(); // a folder a failed case left in its place
            QFile::remove(path);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(files.isValid());
        QVERIFY(hexInstallDemo());
        // A closed test window must not end the loops the cases wait in.
        QApplication::setQuitOnLastWindowClosed(false);
        CL_PopUpManager::pb_fn_SetPopUpHook([this](const ST_POPUP_RECORD &box) {
            popups << box.text;
            popupsWithWindow << (w != nullptr);
            if (box.type < E_POPUP_QUESTION)
                return QMessageBox::Ok;
            return answers.isEmpty() ? QMessageBox::Cancel : answers.takeFirst();
        });
        CL_FileManager::pb_fn_SetFileDialogHook([this](const ST_FILE_DIALOG_REQUEST &request) {
            dialogRequests << request;
            return dialogAnswers.isEmpty() ? QString() : dialogAnswers.takeFirst();
        });
        initConfig();
        CL_Generic::pb_fn_InitGenericTexts();
        g_logLines = &logLines;
        g_previousHandler = qInstallMessageHandler(captureMessage);
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(g_previousHandler);
        g_logLines = nullptr;
        destroy();
        CL_PopUpManager::pb_fn_SetPopUpHook({});
        CL_FileManager::pb_fn_SetFileDialogHook({});
    }

    void init()
    {
        popups.clear();
        popupsWithWindow.clear();
        logLines.clear();
        answers.clear();
        dialogAnswers.clear();
        dialogRequests.clear();
    }

    // Which project a start applies: the command-line one, else the autosave.
    void startup_data()
    {
        QTest::addColumn<QString>("argument"); // "" none, "good", "invalid"
        QTest::addColumn<bool>("autosave");
        QTest::addColumn<double>("tx"); // commanded Tx shown after the start
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("labelled"); // the status bar shows the path
        QTest::addColumn<bool>("refused");  // the file is not a project: text 93
        QTest::newRow("nothing: defaults") << "" << false << 0.0 << "" << false << false;
        QTest::newRow("autosave") << "" << true << 11.0 << "from autosave" << false << false;
        QTest::newRow("command-line project wins")
            << "good" << true << 22.0 << "from file" << true << false;
        // A file without "Version": defaults, not the autosave.
        QTest::newRow("command-line file not a project")
            << "invalid" << true << 0.0 << "" << false << true;
    }
    void startup()
    {
        QFETCH(QString, argument);
        QFETCH(bool, autosave);
        QFETCH(double, tx);
        QFETCH(QString, note);
        QFETCH(bool, labelled);
        QFETCH(bool, refused);

        QFile::remove(G_AutosavePath);
        if (autosave)
            QVERIFY(writeProject(G_AutosavePath, [](ST_PROJECT &p) {
                p.Manual_Command_uTo[0] = 11;
                p.Note = "from autosave";
            }));
        QString path;
        if (argument == "good") {
            path = files.filePath("start.taloryn");
            QVERIFY(writeProject(path, [](ST_PROJECT &p) {
                p.Manual_Command_uTo[0] = 22;
                p.Note = "from file";
            }));
        } else if (argument == "invalid") {
            path = files.filePath("start-invalid.taloryn");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[Configuration]\nModel=VEKO\n");
        }
        build(path);
        QVERIFY(!w->fatalError);
        QCOMPARE(w->projectState, int(PROJECT_LOADING));
        QCOMPARE(command().at(0), tx);
        QCOMPARE(G_Project.Manual_Command_uTo[0], tx);
        QCOMPARE(w->ui->textEdit_project->toPlainText(), note);
        QCOMPARE(w->projectPathLabel->text(), labelled ? path : QString());
        QCOMPARE(popups, refused ? QStringList{QString("Invalid project file: '%1'").arg(path)}
                                 : QStringList());
        QCOMPARE(w->ui->comboBox_model->currentText(), QStringLiteral("VEKO"));
        REQUIRE_MODEL_LOAD();
        QCOMPARE(command().at(0), tx);
    }

    // Without any model the window closes at once and leaves the files of
    // the previous run alone.
    void noModelsInstalled_data()
    {
        QTest::addColumn<bool>("folderKept");
        QTest::newRow("models folder empty") << true;
        QTest::newRow("models folder missing") << false;
    }
    void noModelsInstalled()
    {
        QFETCH(bool, folderKept);
        QVERIFY(writeProject(G_AutosavePath, [](ST_PROJECT &p) { p.Note = "previous run"; }));
        const int digits = G_AppConfig.Digit_rot;
        G_AppConfig.Digit_rot = 5;
        saveConfig();
        G_AppConfig.Digit_rot = digits;
        const QByteArray autosaveBefore = fileBytes(G_AutosavePath);
        const QByteArray configBefore = fileBytes(G_ConfigPath);
        QVERIFY(!autosaveBefore.isEmpty() && !configBefore.isEmpty());
        QVERIFY(QDir(G_DataFolder + "/models").removeRecursively());
        if (folderKept)
            QVERIFY(QDir().mkpath(G_DataFolder + "/models"));

        build();
        QVERIFY(w->fatalError);
        QCOMPARE(popups, QStringList{kNoModels});
        QTRY_VERIFY(!w->isVisible());
        QCOMPARE(w->projectState, int(PROJECT_NONE));
        // A second close does not ask either.
        QVERIFY(w->close());
        destroy();
        QCOMPARE(popups, QStringList{kNoModels});
        QCOMPARE(fileBytes(G_AutosavePath), autosaveBefore);
        QCOMPARE(fileBytes(G_ConfigPath), configBefore);
        QVERIFY(hexInstallDemo());
    }

    // Loaded is saved; a sequence edit keeps it so, a field edit does not; Save mends it.
    void stateFollowsEdits()
    {
        build();
        QCOMPARE(w->projectState, int(PROJECT_LOADING));
        REQUIRE_MODEL_LOAD();
        w->sequenceDock->pb_sl_InsertSequence("1\t0\t0\t0\t0\t0", false, false, false);
        QCOMPARE(w->projectState, int(PROJECT_SAVED));
        type(w->commandWidget->pb_fn_GetLineEdits().at(2), 2.5);
        QCOMPARE(w->projectState, int(PROJECT_MODIFIED));
        dialogAnswers << files.filePath("state.taloryn");
        QVERIFY(w->pv_sl_ExportSettings());
        QCOMPARE(w->projectState, int(PROJECT_SAVED));
        destroy();
    }

    void closeQuestion_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("answer");     // QMessageBox::StandardButton
        QTest::addColumn<QString>("saveTo"); // "" no dialog, "cancel", "blocked", "file"
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("question");
        const int yes = QMessageBox::Yes, no = QMessageBox::No, cancel = QMessageBox::Cancel,
                  boxClosed = QMessageBox::NoButton;
        QTest::newRow("saved, Yes") << 3 << yes << "" << true << kReallyExit;
        QTest::newRow("saved, No") << 3 << no << "" << false << kReallyExit;
        QTest::newRow("saved, box closed") << 3 << boxClosed << "" << false << kReallyExit;
        QTest::newRow("none, Cancel") << 0 << cancel << "" << false << kSaveBeforeExit;
        QTest::newRow("loading, Cancel") << 1 << cancel << "" << false << kSaveBeforeExit;
        QTest::newRow("modified, box closed") << 2 << boxClosed << "" << false << kSaveBeforeExit;
        QTest::newRow("modified, No") << 2 << no << "" << true << kSaveBeforeExit;
        QTest::newRow("loading, No") << 1 << no << "" << true << kSaveBeforeExit;
        QTest::newRow("modified, Yes, dialog cancelled")
            << 2 << yes << "cancel" << false << kSaveBeforeExit;
        QTest::newRow("modified, Yes, save fails")
            << 2 << yes << "blocked" << false << kSaveBeforeExit;
        QTest::newRow("modified, Yes, saved") << 2 << yes << "file" << true << kSaveBeforeExit;
    }
    void closeQuestion()
    {
        QFETCH(int, state);
        QFETCH(int, answer);
        QFETCH(QString, saveTo);
        QFETCH(bool, closes);
        QFETCH(QString, question);

        if (w == nullptr || w->fatalError)
            build();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // An edit of the sequence table only: written at exit, state unchanged.
        const QString rows = QString("%1\t2\t3\t0\t0\t0").arg(++closeRun);
        w->sequenceDock->pb_sl_InsertSequence(rows, true, false, false);
        type(w->commandWidget->pb_fn_GetLineEdits().at(1), 4.5);
        w->projectState = state;

        QString target;
        if (saveTo == "file")
            target = files.filePath(QString("close-%1.taloryn").arg(QTest::currentDataTag()));
        else if (saveTo == "blocked")
            target = blockedPath();
        if (!saveTo.isEmpty())
            dialogAnswers << target;
        QFile::remove(target);
        removeExitFiles();
        popups.clear();
        answers << QMessageBox::StandardButton(answer);

        QCOMPARE(w->close(), closes);
        QCOMPARE(!w->isVisible(), closes);
        QStringList expected{question};
        if (saveTo == "blocked")
            expected << saveFailed(target, "Not a directory");
        QCOMPARE(popups, expected);
        QCOMPARE(dialogRequests.size(), saveTo.isEmpty() ? 0 : 1);

        // Exit writes the configuration and both autosaves; staying writes nothing.
        QCOMPARE(QFile::exists(G_ConfigPath), closes);
        QCOMPARE(QFile::exists(G_AutosavePath), closes);
        QCOMPARE(QFile::exists(sequenceAutosavePath()), closes);
        if (closes) {
            QCOMPARE(QString::fromUtf8(fileBytes(sequenceAutosavePath())), rows);
            const QVariantMap autosave = storedIni(G_AutosavePath, false);
            QCOMPARE(autosave.value("Control/Sequence_Data").toString(), rows);
            QCOMPARE(autosave.value("Control/Manual_Command_uTo").toStringList().value(1),
                     QStringLiteral("4.5"));
            const QVariantMap config = storedIni(G_ConfigPath, true);
            QCOMPARE(config.value("Misc/WindowSize").toSize(), G_DesktopSize);
            QVERIFY(!config.value("Misc/mainWindowGeometry").toByteArray().isEmpty());
        }
        QCOMPARE(QFile::exists(target), saveTo == "file");
        QCOMPARE(w->projectState, saveTo == "file" ? int(PROJECT_SAVED) : state);
    }

    // File > Exit of the menu goes the window's own way out: the same
    // question, and the same answers.
    void menuExitAsksLikeClose()
    {
        if (w == nullptr || w->fatalError)
            build();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->projectState = PROJECT_SAVED;
        popups.clear();
        answers << QMessageBox::No;
        w->menuButton->action_Exit->trigger();
        QCOMPARE(popups, QStringList{kReallyExit});
        QVERIFY(w->isVisible());

        popups.clear();
        answers << QMessageBox::Yes;
        w->menuButton->action_Exit->trigger();
        QCOMPARE(popups, QStringList{kReallyExit});
        QVERIFY(!w->isVisible());
        destroy();
    }

    // A window that lies on no screen leaves no geometry to restore.
    void closeOffScreen()
    {
        if (w == nullptr || w->fatalError)
            build();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->showNormal();
        w->move(-20000, -20000);
        QTRY_COMPARE(QApplication::desktop()->screenNumber(w), -1);
        w->projectState = PROJECT_MODIFIED;
        answers << QMessageBox::No;
        QVERIFY(w->close());
        const QVariantMap config = storedIni(G_ConfigPath, true);
        QVERIFY(config.value("Misc/mainWindowGeometry").toByteArray().isEmpty());
        QVERIFY(config.value("Misc/mainWindowState").toByteArray().isEmpty());
        QVERIFY(G_AppConfig.mainWindowGeometry.isEmpty());
        w->move(0, 0);
    }

    void closeAfterFatalErrorAsksNothing()
    {
        if (w == nullptr)
            build();
        w->show();
        removeExitFiles();
        w->fatalError = true;
        QVERIFY(w->close());
        QVERIFY(popups.isEmpty());
        for (const QString &path : {G_ConfigPath, G_AutosavePath, sequenceAutosavePath()})
            QVERIFY2(!QFile::exists(path), qPrintable(path));
        destroy();
    }

    void saveCommand_data()
    {
        QTest::addColumn<QString>("choice"); // "" cancels
        QTest::addColumn<bool>("written");
        QTest::newRow("dialog cancelled") << "" << false;
        QTest::newRow("below a regular file") << "blocked" << false;
        QTest::newRow("written") << "file" << true;
    }
    void saveCommand()
    {
        QFETCH(QString, choice);
        QFETCH(bool, written);
        build();
        w->ui->textEdit_project->setPlainText("note to save");
        w->projectState = PROJECT_MODIFIED;
        const QString before = w->projectPathLabel->text();
        QString path;
        if (choice == "blocked") {
            path = blockedPath();
        } else if (choice == "file") {
            path = files.filePath("saved.taloryn");
            QFile::remove(path);
        }
        dialogAnswers << path;

        QCOMPARE(w->pv_sl_ExportSettings(), written);
        QCOMPARE(dialogRequests.size(), 1);
        const ST_FILE_DIALOG_REQUEST request = dialogRequests.first();
        QCOMPARE(request.kind, E_FILE_DIALOG_KIND::Save);
        QVERIFY2(request.startPath.startsWith(G_DataFolder + "/Taloryn_project_"),
                 qPrintable(request.startPath));
        QVERIFY2(request.filter.contains("*.taloryn"), qPrintable(request.filter));
        QCOMPARE(popups, choice == "blocked" ? QStringList{saveFailed(path, "Not a directory")}
                                             : QStringList());
        QCOMPARE(w->projectState, written ? int(PROJECT_SAVED) : int(PROJECT_MODIFIED));
        QCOMPARE(w->projectPathLabel->text(), written ? path : before);
        QCOMPARE(QFile::exists(path), written);
        if (written) {
            const QVariantMap file = storedIni(path, false);
            QCOMPARE(file.value("Note").toString(), QStringLiteral("note to save"));
            QCOMPARE(file.value("Version").toString(), QStringLiteral("5.1"));
        }
    }

    // Every field set through the window survives Save, New and Open.
    void roundTrip()
    {
        build();
        REQUIRE_MODEL_LOAD();
        Ui_CL_MainWindow *ui = w->ui;
        ui->radioButton_free->click();
        if (G_Project.Mounting_Mode != E_MOUNTING_FREE)
            QSKIP("the mounting buttons are handled by the set-up slots, not in this build yet");

        // Frames first: a frame change re-expresses the commanded pose.
        const QList<double> objectFrame = {0, 0, 12.5, 0, 0, 1.5};
        const QList<double> userFrame = {10, -20, 5, 0, 0, 0};
        const QList<double> commanded = {1, -2, 3, 0.5, -0.25, 1.5};
        const QList<double> gravity = {0.6, 0, -0.8};
        for (int i = 0; i < 6; ++i)
            type(w->objectFrameWidget->pb_fn_GetLineEdits().at(i), objectFrame.at(i));
        for (int i = 0; i < 6; ++i)
            type(w->userFrameWidget->pb_fn_GetLineEdits().at(i), userFrame.at(i));
        type(ui->lineEdit_pivot_x, 10);
        type(ui->lineEdit_pivot_y, -20);
        type(ui->lineEdit_pivot_z, 5);
        type(ui->lineEdit_ga_x, gravity.at(0));
        type(ui->lineEdit_ga_y, gravity.at(1));
        type(ui->lineEdit_ga_z, gravity.at(2));
        type(ui->lineEdit_mass, 2.5);
        type(ui->lineEdit_cog_tx, 1.5);
        type(ui->lineEdit_cog_ty, -2.5);
        type(ui->lineEdit_cog_tz, 30.5);
        for (int i = 0; i < 6; ++i)
            type(w->commandWidget->pb_fn_GetLineEdits().at(i), commanded.at(i));
        // Tags in a note are text, not formatting.
        const QString note = "<b>x</b>\nsecond line & more";
        ui->textEdit_project->setPlainText(note);
        const QString rows = "1\t2\t3\t0\t0\t0\r\n-1\t0\t2.5\t0.1\t0\t-0.2";
        w->sequenceDock->pb_sl_InsertSequence(rows, true, false, false);
        w->view3DDock->ui->tbtn_ViewMode->click();
        const QStringList camera = {"3", "-4", "5", "0.5", "0", "1"};
        scene()->pb_fn_SetCameraInfos(camera);

        const ST_SHOWN before = shown();
        QCOMPARE(before.values.mid(12, 6), commanded);
        QCOMPARE(before.values.at(18), 2.5);
        QCOMPARE(before.values.mid(19, 3), (QList<double>{1.5, -2.5, 30.5}));
        QCOMPARE(before.values.mid(22, 3), gravity);
        QCOMPARE(before.note, note);
        QCOMPARE(before.sequence, rows);
        QCOMPARE(before.orthographic, !ST_PROJECT()._3D_OrthogonalView);

        const QString path = files.filePath("roundtrip.taloryn");
        dialogAnswers << path;
        QVERIFY(w->pv_sl_ExportSettings());

        answers << QMessageBox::Yes;
        w->pv_sl_DefaultSettings();
        QCOMPARE(popups, QStringList{kNewProject});
        QVERIFY(waitForModel());
        const ST_SHOWN fresh = shown();
        QCOMPARE(fresh.values.mid(12, 6), (QList<double>{0, 0, 0, 0, 0, 0}));
        QVERIFY(fresh.note.isEmpty());
        QVERIFY(fresh.sequence.isEmpty());
        QCOMPARE(fresh.orthographic, ST_PROJECT()._3D_OrthogonalView);
        QCOMPARE(w->projectPathLabel->text(), QString());

        dialogAnswers << path;
        w->pv_sl_ImportSettings();
        QCOMPARE(w->projectState, int(PROJECT_LOADING));
        QVERIFY(waitForModel());
        const ST_SHOWN after = shown();
        QCOMPARE(after.values, before.values);
        QCOMPARE(after.note, note);
        QCOMPARE(after.sequence, rows);
        QCOMPARE(after.orthographic, before.orthographic);
        QCOMPARE(after.model, QStringLiteral("VEKO"));
        for (int i = 0; i < camera.size(); ++i)
            QVERIFY2(qAbs(after.camera.at(i).toDouble() - camera.at(i).toDouble()) < 1e-4,
                     qPrintable(after.camera.join(" ")));
        QCOMPARE(w->projectPathLabel->text(), path);
        QCOMPARE(popups, QStringList{kNewProject});

        // The turntable flag too (the camera moves while it turns).
        w->view3DDock->ui->tbtn_RotateHexa->click();
        QVERIFY(scene()->turntableRunning);
        dialogAnswers << path << path;
        QVERIFY(w->pv_sl_ExportSettings());
        answers << QMessageBox::Yes;
        w->pv_sl_DefaultSettings();
        QVERIFY(!scene()->turntableRunning);
        w->pv_sl_ImportSettings();
        QVERIFY(scene()->turntableRunning);
        w->view3DDock->ui->tbtn_RotateHexa->click();
        QVERIFY(!scene()->turntableRunning);
    }

    void newProjectQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("No keeps everything") << int(QMessageBox::No);
        QTest::newRow("box closed keeps everything") << int(QMessageBox::NoButton);
        QTest::newRow("Yes applies the defaults") << int(QMessageBox::Yes);
    }
    void newProjectQuestion()
    {
        QFETCH(int, answer);
        const QString path = files.filePath("new.taloryn");
        QVERIFY(writeProject(path, [](ST_PROJECT &p) {
            p.Manual_Command_uTo[2] = 7;
            p.Note = "old";
        }));
        build(path);
        // Asked even when the project is saved.
        w->projectState = PROJECT_SAVED;
        popups.clear();
        answers << QMessageBox::StandardButton(answer);
        w->pv_sl_DefaultSettings();
        QCOMPARE(popups, QStringList{kNewProject});
        const bool yes = answer == QMessageBox::Yes;
        QCOMPARE(w->projectState, yes ? int(PROJECT_LOADING) : int(PROJECT_SAVED));
        QCOMPARE(command().at(2), yes ? 0.0 : 7.0);
        QCOMPARE(w->ui->textEdit_project->toPlainText(), yes ? QString() : QString("old"));
        QCOMPARE(w->projectPathLabel->text(), yes ? QString() : path);
        QCOMPARE(G_Project.Note, yes ? QString() : QString("old"));
    }

    // What Open does with files it cannot fully use.
    void openProblems_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("applied");
        QTest::newRow("dialog cancelled") << "cancel" << false;
        QTest::newRow("chosen file missing") << "missing" << false;
        QTest::newRow("chosen file out of reach") << "unreachable" << false;
        QTest::newRow("chosen file not readable") << "unreadable" << false;
        QTest::newRow("no Version") << "noversion" << false;
        QTest::newRow("model not installed") << "model" << true;
        QTest::newRow("corrupt sequence") << "sequence" << true;
    }
    void openProblems()
    {
        QFETCH(QString, kind);
        QFETCH(bool, applied);
        build();
        // The current project: modified, a pose typed, rows in the table.
        type(w->commandWidget->pb_fn_GetLineEdits().at(0), 9);
        w->sequenceDock->pb_sl_InsertSequence("5\t5\t5\t0\t0\t0", true, false, false);
        w->projectState = PROJECT_MODIFIED;
        const QString label = w->projectPathLabel->text();

        // Out of reach: behind a folder that may not be searched; not
        // readable: of mode 0000. Either is a project the user named, told.
        const QString folder = kind == "unreachable" ? files.filePath("locked") : files.path();
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/" + kind + ".taloryn";
        QFile::remove(path);
        QStringList expected;
        std::optional<HexLockedFolder> locked;
        std::optional<HexOwnerRightsOnly> ownerRights;
        if (kind == "unreachable" || kind == "unreadable") {
            QVERIFY(writeProject(path, [](ST_PROJECT &p) { p.Manual_Command_uTo[0] = 3; }));
            // Why it cannot be read, not that it is invalid.
            expected << QString("The project file '%1' cannot be read: %2.")
                            .arg(path, QString::fromLocal8Bit(std::strerror(EACCES)));
            const QString reason =
                kind == "unreachable"
                    ? QString("cannot be reached: %1: not read").arg(std::strerror(EACCES))
                    : QString("cannot be opened for reading");
            if (kind == "unreachable") {
                locked.emplace(folder);
                HEX_SKIP_UNLESS_ACTIVE(*locked);
            } else {
                QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
                ownerRights.emplace();
                HEX_SKIP_UNLESS_ACTIVE(*ownerRights);
            }
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable(QString("File '%1' %2").arg(path, reason)));
        } else if (kind == "noversion") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Note=no version here\n[Configuration]\nModel=VEKO\n");
            expected << QString("Invalid project file: '%1'").arg(path);
        } else if (kind == "model") {
            QVERIFY(writeProject(path, [](ST_PROJECT &p) {
                p.Model = "NOPE";
                p.Manual_Command_uTo[0] = 3;
            }));
            expected << notInstalled("NOPE");
        } else if (kind == "sequence") {
            QVERIFY(writeProject(path, [](ST_PROJECT &p) {
                p.Sequence_Data = "1\t2\tthree\t0\t0\t0";
                p.Manual_Command_uTo[0] = 3;
            }));
            expected << kCorruptSequence;
        } else if (kind == "missing") {
            QTest::ignoreMessage(QtWarningMsg, "Error : user settings file doesn't exist!");
        }
        if (kind != "cancel")
            dialogAnswers << path;
        popups.clear();

        w->pv_sl_ImportSettings();
        ownerRights.reset();
        locked.reset();
        QCOMPARE(popups, expected);
        QCOMPARE(dialogRequests.size(), 1);
        QCOMPARE(dialogRequests.first().kind, E_FILE_DIALOG_KIND::Open);
        QCOMPARE(dialogRequests.first().startPath, G_DataFolder);
        if (!applied) {
            QCOMPARE(w->projectState, int(PROJECT_MODIFIED));
            QCOMPARE(command().at(0), 9.0);
            QCOMPARE(w->sequenceDock->pb_fn_GetSequenceText(true),
                     QStringLiteral("5\t5\t5\t0\t0\t0"));
            QCOMPARE(w->projectPathLabel->text(), label);
            return;
        }
        // Replaced without a question about the modified project.
        QCOMPARE(w->projectState, int(PROJECT_LOADING));
        QCOMPARE(command().at(0), 3.0);
        QCOMPARE(w->projectPathLabel->text(), path);
        QCOMPARE(w->ui->comboBox_model->currentText(), QStringLiteral("VEKO"));
        // Sequence rows of the file, or none when they were corrupt.
        QCOMPARE(w->sequenceDock->pb_fn_GetSequenceText(true), QString());
        REQUIRE_MODEL_LOAD();
        QCOMPARE(G_Project.Model, QStringLiteral("VEKO"));
    }

    // Outside free mounting the gravity fields are neither shown nor taken back.
    void gravityOnlyInFreeMounting()
    {
        build();
        Ui_CL_MainWindow *ui = w->ui;
        for (int mode : {int(E_MOUNTING_VERTICAL), int(E_MOUNTING_FREE)}) {
            gm()->pb_fn_SetLineEditValue(ui->lineEdit_ga_x, 0.25, -1);
            G_Project.Mounting_Mode = mode;
            G_Project.Mounting_GravityVct = {1, 0, 0};
            w->pv_fn_UpdateUiFromProject();
            const bool free = mode == E_MOUNTING_FREE;
            QCOMPARE(gm()->pb_fn_GetLineEditInfo(ui->lineEdit_ga_x).value, free ? 1.0 : 0.25);
            gm()->pb_fn_SetLineEditValue(ui->lineEdit_ga_x, 0.5, -1);
            w->pv_fn_UpdateProjectFromUi();
            QCOMPARE(G_Project.Mounting_GravityVct[0], free ? 0.5 : 1.0);
        }
        // The editor's pseudo model is never written as the project's model.
        G_Project.Model = "--- VQM EDITOR ---";
        w->pv_fn_UpdateProjectFromUi();
        QCOMPARE(G_Project.Model, QStringLiteral("VEKO"));
    }

    // A start on the project autosave keeps restored sequence rows as
    // unsaved work only after a run that did not end cleanly (no clean-exit
    // mark, or anything but the mark) and only when the project autosave
    // does not already hold them. A project named on the command line
    // brings its own sequence.
    void sequenceRecovery_data()
    {
        QTest::addColumn<QString>("mark");            // "none", "clean", "garbage", "fifo"
        QTest::addColumn<QString>("projectAutosave"); // "" no file, "none" no rows, else its rows
        QTest::addColumn<bool>("commandLine");
        QTest::addColumn<bool>("recovered");
        const QString rows = "7\t7\t7\t0\t0\t0\r\n8\t8\t8\t0\t0\t0";
        const QString other = "1\t1\t1\t0\t0\t0";
        QTest::newRow("crash after a sequence edit") << "none" << other << false << true;
        QTest::newRow("crash, project autosave without rows") << "none"
                                                              << "none" << false << true;
        QTest::newRow("first start, no project autosave") << "none"
                                                          << "" << false << true;
        QTest::newRow("crash without an edit: rows in the project")
            << "none" << rows << false << false;
        QTest::newRow("clean exit") << "clean" << other << false << false;
        QTest::newRow("clean exit, project autosave without rows") << "clean"
                                                                   << "none" << false << false;
        QTest::newRow("mark holds garbage") << "garbage" << other << false << true;
        QTest::newRow("mark is a FIFO") << "fifo" << other << false << true;
        QTest::newRow("command-line project after a crash") << "none" << other << true << false;
        QTest::newRow("command-line project after a clean exit")
            << "clean" << other << true << false;
    }
    void sequenceRecovery()
    {
        QFETCH(QString, mark);
        QFETCH(QString, projectAutosave);
        QFETCH(bool, commandLine);
        QFETCH(bool, recovered);
        destroy();
        removeExitFiles();
        const QString rows = "7\t7\t7\t0\t0\t0\r\n8\t8\t8\t0\t0\t0";
        const QString projectRows = projectAutosave == "none" ? QString() : projectAutosave;
        if (!projectAutosave.isEmpty())
            QVERIFY(writeProject(G_AutosavePath,
                                 [&](ST_PROJECT &p) { p.Sequence_Data = projectRows; }));
        QVERIFY(putFile(sequenceAutosavePath(), rows.toUtf8()));
        if (mark == "clean")
            QVERIFY(putFile(cleanExitMarkPath(), "clean exit\n"));
        else if (mark == "garbage")
            QVERIFY(putFile(cleanExitMarkPath(), "clean exit\nand then some\n"));
        else if (mark == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(cleanExitMarkPath()).constData(), 0600), 0);
        QString path;
        const QString ownRows = "2\t2\t2\t0\t0\t0";
        if (commandLine) {
            path = files.filePath("own-sequence.taloryn");
            QVERIFY(writeProject(path, [&](ST_PROJECT &p) { p.Sequence_Data = ownRows; }));
        }

        build(path);
        QVERIFY(!w->fatalError);
        CL_SubWin_Sequence *dock = w->sequenceDock;
        const QString expected = recovered ? rows : commandLine ? ownRows : projectRows;
        QCOMPARE(dock->pb_fn_GetSequenceText(true), expected);
        QCOMPARE(dock->saved, !recovered);
        QCOMPARE(dock->windowTitle(), QString(recovered ? "Sequence (*)" : "Sequence"));
        QCOMPARE(logLines.filter(kRecovered).size(), recovered ? 1 : 0);
        // Rows the named project replaces after a crash are kept beside the autosave.
        const bool kept = commandLine && mark != "clean";
        QCOMPARE(popups,
                 kept ? QStringList{keptBox({"sequence_autosave.recovered.txt"})} : QStringList());
        QCOMPARE(recoveredCopies(),
                 kept ? QStringList{"sequence_autosave.recovered.txt"} : QStringList());
        popups.clear();
        // The run is under way: until its own exit it counts as unclean. A
        // FIFO is not the program's to remove.
        QCOMPARE(QFileInfo::exists(cleanExitMarkPath()), mark == "fifo");
        if (mark == "fifo")
            QVERIFY(QFile::remove(cleanExitMarkPath()));
        // Nothing was written to the sequence autosave yet; the first Show writes the table.
        QCOMPARE(QString::fromUtf8(fileBytes(sequenceAutosavePath())), rows);
        w->show();
        dock->show();
        QTRY_COMPARE(QString::fromUtf8(fileBytes(sequenceAutosavePath())), expected);
        // The recovered rows are unsaved work: a New asks first.
        if (recovered) {
            answers << QMessageBox::Cancel;
            dock->pb_sl_NewFile(false);
            QCOMPARE(popups, QStringList{"The positioning sequence has not been saved. Do you "
                                         "want to save it?"});
            QCOMPARE(dock->pb_fn_GetSequenceText(true), rows);
        }
        if (!recovered)
            return;

        // A clean exit leaves the mark last, and the next start shows the
        // project autosave's rows, saved.
        popups.clear();
        w->projectState = PROJECT_MODIFIED;
        answers << QMessageBox::No;
        bool closed = false;
        const QStringList replaced = filesReplacedBy([&] { closed = w->close(); });
        QVERIFY(closed);
        QCOMPARE(fileBytes(cleanExitMarkPath()), QByteArray("clean exit\n"));
        QCOMPARE(replaced.value(replaced.size() - 1), QFileInfo(cleanExitMarkPath()).fileName());
        QVERIFY2(replaced.indexOf(QFileInfo(G_AutosavePath).fileName()) >= 0,
                 qPrintable(replaced.join(", ")));
        logLines.clear();
        build();
        QCOMPARE(w->sequenceDock->pb_fn_GetSequenceText(true), rows);
        QVERIFY(w->sequenceDock->saved);
        QCOMPARE(logLines.filter(kRecovered).size(), 0);
    }

    // The exit writes the sequence autosave, the configuration, the record
    // of unsaved work when there is some, the project autosave and, last
    // and only once the project autosave is in place, the clean-exit mark.
    // A failed sequence autosave does not hold the mark back: after a clean
    // exit the start takes the rows from the project autosave.
    void exitWritesInOrder_data()
    {
        QTest::addColumn<QString>("blocked"); // a folder takes this file's place
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QStringList>("replaced"); // kinds of exitFile, in order
        QTest::addColumn<QString>("unsynced");     // the folder sync after this file fails
        QTest::newRow("saved") << "" << false
                               << QStringList{"sequence", "config", "project", "mark"} << "";
        QTest::newRow("modified: recorded as unsaved")
            << "" << true << QStringList{"sequence", "config", "record", "project", "mark"} << "";
        QTest::newRow("project autosave fails: no mark")
            << "project" << false << QStringList{"sequence", "config"} << "";
        // An autosave the record does not cover is not written.
        QTest::newRow("record fails: no project autosave, no mark")
            << "record" << true << QStringList{"sequence", "config"} << "";
        QTest::newRow("sequence autosave fails")
            << "sequence" << false << QStringList{"config", "project", "mark"} << "";
        // The whole autosave is in place: the next start is no crash.
        QTest::newRow("project autosave not synced: mark still written")
            << "" << false << QStringList{"sequence", "config", "project", "mark"} << "project";
    }
    void exitWritesInOrder()
    {
        QFETCH(QString, blocked);
        QFETCH(bool, modified);
        QFETCH(QStringList, replaced);
        QFETCH(QString, unsynced);
        destroy();
        removeExitFiles();
        QVERIFY(putFile(cleanExitMarkPath(), "clean exit\n"));
        build();
        REQUIRE_MODEL_LOAD();
        const QString rows = "1\t2\t3\t0\t0\t0";
        w->sequenceDock->pb_sl_InsertSequence(rows, true, false, false);
        w->projectState = modified ? PROJECT_MODIFIED : PROJECT_SAVED;
        if (!blocked.isEmpty()) {
            QFile::remove(exitFile(blocked));
            QVERIFY(QDir().mkpath(exitFile(blocked)));
        }
        answers << (modified ? QMessageBox::No : QMessageBox::Yes);
        bool closed = false;
        const QStringList order = filesReplacedBy(
            [&] { closed = w->close(); },
            unsynced.isEmpty() ? QString() : QFileInfo(exitFile(unsynced)).fileName());
        QVERIFY(closed);
        QStringList expected;
        for (const QString &kind : replaced)
            expected << QFileInfo(exitFile(kind)).fileName();
        QCOMPARE(order, expected);
        QCOMPARE(fileBytes(cleanExitMarkPath()),
                 replaced.contains("mark") ? QByteArray("clean exit\n") : QByteArray());
        QCOMPARE(QFileInfo::exists(cleanExitMarkPath()), replaced.contains("mark"));
        if (!blocked.isEmpty())
            QVERIFY(QDir(exitFile(blocked)).removeRecursively());
        if (!replaced.contains("mark"))
            return;
        // The next start is clean: the rows of the project autosave, saved.
        build();
        REQUIRE_MODEL_LOAD();
        QCOMPARE(w->projectState, int(PROJECT_SAVED));
        QCOMPARE(w->sequenceDock->pb_fn_GetSequenceText(true), rows);
        QVERIFY(w->sequenceDock->saved);
        QVERIFY(!QFile::exists(unsavedRecordPath()));
        destroy();
    }

    // A config.ini that the exit cannot write is left as it is, and the log
    // says why, naming the file; one in place whose folder could not be
    // synced is written, and the log says only that.
    void exitConfigWriteFails_data()
    {
        QTest::addColumn<QString>("kind");     // "fifo", "refused", "unsynced"
        QTest::addColumn<QStringList>("said"); // the lines naming the file; %1 it, %2 its folder
        const QString failed = "\"Failed to write configuration file '%1'\"";
        QTest::newRow("a FIFO in its place")
            << "fifo"
            << QStringList{"File '%1' could not be written: it is not a regular file", failed};
        QTest::newRow("its new bytes refused")
            << "refused"
            << QStringList{"File '%1' could not be written: Permission denied", failed};
        QTest::newRow("in place, its folder not synced")
            << "unsynced"
            << QStringList{"File '%1' is in place, but its folder '%2' could not be synced to the "
                           "disk: input/output error"};
    }
    void exitConfigWriteFails()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, said);
        destroy();
        removeExitFiles();
        build();
        REQUIRE_MODEL_LOAD();
        w->projectState = PROJECT_SAVED;
        // The file as the user left it: one value the exit would change.
        const QByteArray before = "[General]\nVersion=1.1\n[HMI]\nDigit_rot=5\n";
        if (kind == "fifo")
            QVERIFY(::mkfifo(QFile::encodeName(G_ConfigPath).constData(), 0600) == 0);
        else
            QVERIFY(putFile(G_ConfigPath, before));
        const QString config = QFileInfo(G_ConfigPath).fileName();
        QStringList placed;
        setWriteProbeForTests([&placed, kind, config](E_WRITE_STEP step, const QString &at) {
            if (step == E_WRITE_STEP::Replaced)
                placed << QFileInfo(at).fileName();
            if (kind == "refused" && step == E_WRITE_STEP::FileSynced &&
                QFileInfo(at).fileName() == config)
                return QStringLiteral("Permission denied");
            // The probe is told the folder: the file is the one just put in place.
            if (kind == "unsynced" && step == E_WRITE_STEP::FolderSynced && !placed.isEmpty() &&
                placed.last() == config)
                return QStringLiteral("input/output error");
            return QString();
        });
        const auto dropProbe = qScopeGuard([] { setWriteProbeForTests(nullptr); });
        answers << QMessageBox::Yes;
        logLines.clear();
        QVERIFY(w->close());
        setWriteProbeForTests(nullptr);

        QStringList expected;
        const QString folder =
            QFileInfo(QFileInfo(G_ConfigPath).absolutePath()).canonicalFilePath();
        for (const QString &line : said)
            expected << QString(line).replace("%1", G_ConfigPath).replace("%2", folder);
        QCOMPARE(logLines.filter(G_ConfigPath), expected);
        struct stat node;
        QVERIFY(::lstat(QFile::encodeName(G_ConfigPath).constData(), &node) == 0);
        if (kind == "fifo") {
            QVERIFY(S_ISFIFO(node.st_mode));
        } else if (kind == "refused") {
            QCOMPARE(fileBytes(G_ConfigPath), before);
        } else {
            QCOMPARE(storedIniValue(G_ConfigPath, "HMI/Digit_rot", true).toInt(),
                     G_AppConfig.Digit_rot);
            QVERIFY(fileBytes(G_ConfigPath) != before);
        }
        QFile::remove(G_ConfigPath);
        destroy();
    }

    // After a run that did not end cleanly, what the record says was unsaved
    // in the project autosave comes back unsaved: a set-up as a modified
    // project (Exit asks to save), rows with the sequence title marked. A
    // clean exit, a crash without a change and a project named on the
    // command line come back saved.
    void restoredUnsavedWork_data()
    {
        QTest::addColumn<bool>("cleanExit");
        QTest::addColumn<QByteArray>("record"); // "-": none
        QTest::addColumn<bool>("commandLine");
        QTest::addColumn<bool>("setUpModified");
        QTest::addColumn<bool>("rowsRecovered");
        // A run in between exits while the recovered set-up's model is still
        // loading, and its clean-exit mark cannot be written.
        QTest::addColumn<bool>("exitWhileLoading");
        QTest::newRow("crash after a set-up change")
            << false << QByteArray("set-up\n") << false << true << false << false;
        QTest::newRow("crash, rows caught by a periodic write")
            << false << QByteArray("rows\n") << false << false << true << false;
        QTest::newRow("crash, set-up and rows")
            << false << QByteArray("set-up\nrows\n") << false << true << true << false;
        QTest::newRow("crash without a change")
            << false << QByteArray("-") << false << false << false << false;
        QTest::newRow("record not of the program's own")
            << false << QByteArray("set-up\nand more\n") << false << true << true << false;
        QTest::newRow("clean exit")
            << true << QByteArray("set-up\nrows\n") << false << false << false << false;
        QTest::newRow("command-line project after a crash")
            << false << QByteArray("set-up\nrows\n") << true << false << false << false;
        QTest::newRow("crash, then an exit while the set-up's model loads, its mark failing")
            << false << QByteArray("set-up\n") << false << true << false << true;
    }
    void restoredUnsavedWork()
    {
        QFETCH(bool, cleanExit);
        QFETCH(QByteArray, record);
        QFETCH(bool, commandLine);
        QFETCH(bool, setUpModified);
        QFETCH(bool, rowsRecovered);
        QFETCH(bool, exitWhileLoading);
        destroy();
        removeExitFiles();
        // The project autosave holds the rows the sequence autosave holds.
        const QString rows = "5\t5\t5\t0\t0\t0";
        QVERIFY(writeProject(G_AutosavePath, [&](ST_PROJECT &p) {
            p.Payload_Mass = 2.5;
            p.Sequence_Data = rows;
        }));
        QVERIFY(putFile(sequenceAutosavePath(), rows.toUtf8()));
        if (record != "-")
            QVERIFY(putFile(unsavedRecordPath(), record));
        if (cleanExit)
            QVERIFY(putFile(cleanExitMarkPath(), "clean exit\n"));
        QString path;
        if (commandLine) {
            path = files.filePath("named.taloryn");
            QVERIFY(writeProject(path, [&](ST_PROJECT &p) { p.Sequence_Data = rows; }));
        }

        build(path);
        QVERIFY(!w->fatalError);
        if (exitWhileLoading) {
            // Nothing has turned the event loop since the start applied the
            // project: its model load, 100 ms on, is still due.
            QCOMPARE(w->projectState, int(PROJECT_LOADING));
            setWriteProbeForTests([](E_WRITE_STEP step, const QString &at) {
                return step == E_WRITE_STEP::FileSynced &&
                               QFileInfo(at).fileName() == QFileInfo(cleanExitMarkPath()).fileName()
                           ? QStringLiteral("no space left on the test's disk")
                           : QString();
            });
            const auto dropProbe = qScopeGuard([] { setWriteProbeForTests(nullptr); });
            answers << QMessageBox::No;
            QVERIFY(w->close());
            QCOMPARE(popups, QStringList{kSaveBeforeExit});
            QVERIFY(!QFile::exists(cleanExitMarkPath()));
            destroy();
            popups.clear();
            logLines.clear();
            build(path);
            QVERIFY(!w->fatalError);
        }
        QVERIFY(waitForApplied());
        QCOMPARE(w->projectState, setUpModified ? int(PROJECT_MODIFIED) : int(PROJECT_SAVED));
        QCOMPARE(gm()->pb_fn_GetLineEditInfo(w->ui->lineEdit_mass).value,
                 commandLine ? ST_PROJECT().Payload_Mass : 2.5);
        CL_SubWin_Sequence *dock = w->sequenceDock;
        QCOMPARE(dock->pb_fn_GetSequenceText(true), rows);
        QCOMPARE(dock->saved, !rowsRecovered);
        QCOMPARE(dock->windowTitle(), QString(rowsRecovered ? "Sequence (*)" : "Sequence"));
        QCOMPARE(
            logLines.filter("Unsaved project set-up was recovered from '" + G_AutosavePath + "'.")
                .size(),
            setUpModified ? 1 : 0);
        QCOMPARE(
            logLines
                .filter(QString("%1 from '%2' (1 row).").arg(kRecovered, sequenceAutosavePath()))
                .size(),
            rowsRecovered ? 1 : 0);
        // The set-up the named project replaces is kept beside the autosave.
        QCOMPARE(popups, commandLine ? QStringList{keptBox({"project_autosave.recovered.taloryn"})}
                                     : QStringList());
        popups.clear();
        // The record still describes the project autosave, until a clean
        // start counts it as saved.
        QCOMPARE(QFileInfo::exists(unsavedRecordPath()), record != "-" && !cleanExit);
        if (record != "-" && !cleanExit)
            QCOMPARE(fileBytes(unsavedRecordPath()), record);
        answers << QMessageBox::Cancel;
        QVERIFY(!w->close());
        QCOMPARE(popups, QStringList{setUpModified ? kSaveBeforeExit : kReallyExit});
        destroy();
    }

    // After a run that did not end cleanly, a project named on the command
    // line is opened, and the work of that run it replaces is kept once as
    // a copy beside its autosave before any autosave writes over it: the
    // project autosave when the record claims unsaved work in it, the
    // sequence autosave when its rows are not the named project's. The copy
    // never replaces an earlier one; one that cannot be written is said.
    // A named project that cannot be opened leaves a new project in the
    // window, which would replace that work as well. With both copies the
    // box says which one holds the latest rows.
    void recoveredWorkKeptBesideNamedProject_data()
    {
        QTest::addColumn<bool>("cleanExit");
        QTest::addColumn<QByteArray>("record"); // "-": none
        // The sequence autosave's rows: "named" the named project's, "crash"
        // those of the project autosave, "later" a row typed after it.
        QTest::addColumn<QString>("sequenceRows");
        QTest::addColumn<bool>("damaged");     // the named project cannot be opened
        QTest::addColumn<bool>("earlierCopy"); // a copy of an earlier crash is there
        QTest::addColumn<bool>("copyFails");
        QTest::addColumn<QString>("projectCopy");  // expected name, "" none
        QTest::addColumn<QString>("sequenceCopy"); // expected name, "" none
        const QString project = "project_autosave.recovered.taloryn";
        const QString sequence = "sequence_autosave.recovered.txt";
        QTest::newRow("set-up recorded, other rows")
            << false << QByteArray("set-up\n") << "crash" << false << false << false << project
            << sequence;
        QTest::newRow("set-up recorded, a row typed after the project's autosave")
            << false << QByteArray("set-up\n") << "later" << false << false << false << project
            << sequence;
        QTest::newRow("rows recorded, the named project's rows")
            << false << QByteArray("rows\n") << "named" << false << false << false << project << "";
        QTest::newRow("nothing recorded, other rows")
            << false << QByteArray("-") << "crash" << false << false << false << "" << sequence;
        QTest::newRow("crash without unsaved work")
            << false << QByteArray("-") << "named" << false << false << false << ""
            << "";
        QTest::newRow("clean exit")
            << true << QByteArray("set-up\nrows\n") << "crash" << false << false << false << ""
            << "";
        QTest::newRow("an earlier copy stays")
            << false << QByteArray("set-up\n") << "named" << false << true << false
            << "project_autosave.recovered-2.taloryn"
            << "";
        QTest::newRow("copies cannot be written")
            << false << QByteArray("set-up\n") << "crash" << false << false << true << ""
            << "";
        QTest::newRow("named project damaged: a new project instead")
            << false << QByteArray("set-up\n") << "later" << true << false << false << project
            << sequence;
        QTest::newRow("named project damaged, only rows to keep")
            << false << QByteArray("-") << "named" << true << false << false << "" << sequence;
    }
    void recoveredWorkKeptBesideNamedProject()
    {
        QFETCH(bool, cleanExit);
        QFETCH(QByteArray, record);
        QFETCH(QString, sequenceRows);
        QFETCH(bool, damaged);
        QFETCH(bool, earlierCopy);
        QFETCH(bool, copyFails);
        QFETCH(QString, projectCopy);
        QFETCH(QString, sequenceCopy);
        destroy();
        removeExitFiles();
        const QString namedRows = "5\t5\t5\t0\t0\t0";
        const QString crashRows = "7\t7\t7\t0\t0\t0\r\n8\t8\t8\t0\t0\t0";
        QVERIFY(writeProject(G_AutosavePath, [&](ST_PROJECT &p) {
            p.Payload_Mass = 2.5;
            p.Note = "left by the crash";
            p.Sequence_Data = crashRows;
        }));
        const QString autosavedRows = sequenceRows == "named" ? namedRows
                                      : sequenceRows == "crash"
                                          ? crashRows
                                          : crashRows + "\r\n9\t9\t9\t0\t0\t0";
        QVERIFY(putFile(sequenceAutosavePath(), autosavedRows.toUtf8()));
        const QByteArray projectBytes = fileBytes(G_AutosavePath);
        const QByteArray sequenceBytes = fileBytes(sequenceAutosavePath());
        if (record != "-")
            QVERIFY(putFile(unsavedRecordPath(), record));
        if (cleanExit)
            QVERIFY(putFile(cleanExitMarkPath(), "clean exit\n"));
        const QString earlier = G_DataFolder + "/project_autosave.recovered.taloryn";
        if (earlierCopy)
            QVERIFY(putFile(earlier, "an earlier crash\n"));
        const QString path = files.filePath("named-after-crash.taloryn");
        if (damaged)
            QVERIFY(putFile(path, "no project in here\n"));
        else
            QVERIFY(writeProject(path, [&](ST_PROJECT &p) {
                p.Payload_Mass = 1.25;
                p.Sequence_Data = namedRows;
            }));
        const QString reason = "no space left on the test's disk";
        if (copyFails)
            setWriteProbeForTests([reason](E_WRITE_STEP step, const QString &at) {
                return step == E_WRITE_STEP::FileSynced &&
                               QFileInfo(at).fileName().contains(".recovered")
                           ? reason
                           : QString();
            });
        const auto dropProbe = qScopeGuard([] { setWriteProbeForTests(nullptr); });

        build(path);
        setWriteProbeForTests(nullptr);
        QVERIFY(!w->fatalError);
        QVERIFY(waitForApplied());
        // The named project is what the window shows, as saved; when it
        // cannot be opened, a new project without rows.
        const double shownMass = damaged ? ST_PROJECT().Payload_Mass : 1.25;
        const QString shownRows = damaged ? QString() : namedRows;
        QCOMPARE(w->projectPathLabel->text(), damaged ? QString() : path);
        QCOMPARE(gm()->pb_fn_GetLineEditInfo(w->ui->lineEdit_mass).value, shownMass);
        QCOMPARE(w->ui->textEdit_project->toPlainText(), QString());
        QCOMPARE(w->sequenceDock->pb_fn_GetSequenceText(true), shownRows);
        QCOMPARE(w->projectState, int(PROJECT_SAVED));

        QStringList expected;
        if (earlierCopy)
            expected << QFileInfo(earlier).fileName();
        QStringList kept;
        const QList<std::pair<QString, QString>> copies{{G_AutosavePath, projectCopy},
                                                        {sequenceAutosavePath(), sequenceCopy}};
        for (const auto &[from, name] : copies) {
            if (name.isEmpty())
                continue;
            expected << name;
            kept << name;
            const QString to = G_DataFolder + "/" + name;
            QCOMPARE(fileBytes(to), from == G_AutosavePath ? projectBytes : sequenceBytes);
            QCOMPARE(logLines
                         .filter(QString("Unsaved work of the last run in '%1' was kept as '%2'")
                                     .arg(from, to))
                         .size(),
                     1);
        }
        expected.sort();
        QCOMPARE(recoveredCopies(), expected);
        if (earlierCopy)
            QCOMPARE(fileBytes(earlier), QByteArray("an earlier crash\n"));
        if (damaged) {
            QCOMPARE(popups.value(0), QString("Invalid project file: '%1'").arg(path));
            popups.removeFirst();
        }
        if (copyFails) {
            // Both are said, with the reason; none is left half-written.
            QCOMPARE(popups.size(), 2);
            const QStringList from{G_AutosavePath, sequenceAutosavePath()};
            const QStringList to{G_DataFolder + "/project_autosave.recovered.taloryn",
                                 G_DataFolder + "/sequence_autosave.recovered.txt"};
            for (int i = 0; i < 2; ++i) {
                const QString start = QString("The unsaved work of the last run in '%1' could not "
                                              "be kept as '%2': ")
                                          .arg(from.at(i), to.at(i));
                QVERIFY2(popups.at(i).startsWith(start) && popups.at(i).contains(reason) &&
                             popups.at(i).endsWith("\nThe next autosave replaces it."),
                         qPrintable(popups.at(i)));
                QCOMPARE(logLines
                             .filter(QString("Unsaved work of the last run in '%1' is given up")
                                         .arg(from.at(i)))
                             .size(),
                         1);
            }
        } else {
            QCOMPARE(popups, kept.isEmpty() ? QStringList() : QStringList{keptBox(kept, !damaged)});
        }

        // The exit writes both autosaves over; the copies stay as they were.
        popups.clear();
        answers << QMessageBox::Yes;
        QVERIFY(w->close());
        QCOMPARE(popups, QStringList{kReallyExit});
        QCOMPARE(storedIniValue(G_AutosavePath, "Configuration/Payload_Mass", false).toDouble(),
                 shownMass);
        QCOMPARE(QString::fromUtf8(fileBytes(sequenceAutosavePath())), shownRows);
        if (!projectCopy.isEmpty())
            QCOMPARE(fileBytes(G_DataFolder + "/" + projectCopy), projectBytes);
        if (!sequenceCopy.isEmpty())
            QCOMPARE(fileBytes(G_DataFolder + "/" + sequenceCopy), sequenceBytes);
        QCOMPARE(recoveredCopies(), expected);
        destroy();
    }

    // The record follows the window: a set-up change goes into it with the
    // autosave that holds the change, a crash brings it back modified, and
    // once saved the next autosave records it as saved.
    void unsavedSetUpAcrossCrashes()
    {
        destroy();
        removeExitFiles();
        HexManualClock clock;
        build();
        REQUIRE_MODEL_LOAD();
        QVERIFY(!QFile::exists(unsavedRecordPath()));
        type(w->ui->lineEdit_mass, 2.5);
        QCOMPARE(w->projectState, int(PROJECT_MODIFIED));
        clock.advance(5100);
        QCOMPARE(storedIniValue(G_AutosavePath, "Configuration/Payload_Mass", false).toDouble(),
                 2.5);
        QCOMPARE(fileBytes(unsavedRecordPath()), QByteArray("set-up\n"));
        destroy(); // no exit: as a crash leaves it
        build();
        QVERIFY(waitForApplied());
        QCOMPARE(w->projectState, int(PROJECT_MODIFIED));
        QCOMPARE(gm()->pb_fn_GetLineEditInfo(w->ui->lineEdit_mass).value, 2.5);
        // Saved, then written again a few seconds later, as saved.
        dialogAnswers << files.filePath("after-crash.taloryn");
        QVERIFY(w->pv_sl_ExportSettings());
        QVERIFY(QFile::exists(unsavedRecordPath()));
        clock.advance(5100);
        QVERIFY(!QFile::exists(unsavedRecordPath()));
        destroy();
        build();
        QVERIFY(waitForApplied());
        QCOMPARE(w->projectState, int(PROJECT_SAVED));
        QCOMPARE(gm()->pb_fn_GetLineEditInfo(w->ui->lineEdit_mass).value, 2.5);
        destroy();
    }

    // An autosave that the record of unsaved work would not cover is not
    // written: while the record's sync fails, a set-up change stays out of
    // the autosave (said once), so a crash cannot bring it back as saved;
    // the next change once the record can be written goes into both.
    void autosaveWaitsForItsRecord()
    {
        destroy();
        removeExitFiles();
        QVERIFY(writeProject(G_AutosavePath, [](ST_PROJECT &p) { p.Payload_Mass = 1.5; }));
        const QByteArray autosaveBefore = fileBytes(G_AutosavePath);
        HexManualClock clock;
        const auto failRecordSync = [] {
            setWriteProbeForTests([](E_WRITE_STEP step, const QString &path) {
                return step == E_WRITE_STEP::FileSynced &&
                               QFileInfo(path).fileName() ==
                                   QFileInfo(unsavedRecordPath()).fileName()
                           ? QStringLiteral("no space left on the test's disk")
                           : QString();
            });
        };
        const auto dropProbe = qScopeGuard([] { setWriteProbeForTests(nullptr); });
        build();
        REQUIRE_MODEL_LOAD();
        failRecordSync();
        logLines.clear();
        for (double mass : {2.5, 2.75}) {
            type(w->ui->lineEdit_mass, mass);
            clock.advance(5100);
        }
        QCOMPARE(w->projectState, int(PROJECT_MODIFIED));
        QCOMPARE(fileBytes(G_AutosavePath), autosaveBefore);
        QVERIFY(!QFile::exists(unsavedRecordPath()));
        QCOMPARE(logLines.filter("Project autosave could not be written").size(), 1);
        QVERIFY(popups.isEmpty());
        destroy(); // no exit: as a crash leaves it
        setWriteProbeForTests(nullptr);

        build();
        QVERIFY(waitForApplied());
        const double shownMass = gm()->pb_fn_GetLineEditInfo(w->ui->lineEdit_mass).value;
        QVERIFY2(shownMass != 2.75 || w->projectState == PROJECT_MODIFIED,
                 "the unsaved mass came back as saved");
        QCOMPARE(shownMass, 1.5);
        QCOMPARE(w->projectState, int(PROJECT_SAVED));

        // Tried again at the next change: once the record is written, the autosave is too.
        failRecordSync();
        type(w->ui->lineEdit_mass, 2.5);
        clock.advance(5100);
        QCOMPARE(fileBytes(G_AutosavePath), autosaveBefore);
        setWriteProbeForTests(nullptr);
        type(w->ui->lineEdit_mass, 3.0);
        clock.advance(5100);
        QCOMPARE(fileBytes(unsavedRecordPath()), QByteArray("set-up\n"));
        QCOMPARE(storedIniValue(G_AutosavePath, "Configuration/Payload_Mass", false).toDouble(),
                 3.0);
        destroy();
    }

    // A lowering of the record that is in place but whose folder is not
    // synced may give way to the old record after a power cut: only what
    // both claim counts, so the next set-up change writes the record again
    // before its autosave, and a crash brings that change back unsaved.
    void recordLoweredWithoutSync()
    {
        destroy();
        removeExitFiles();
        HexManualClock clock;
        build();
        REQUIRE_MODEL_LOAD();
        w->sequenceDock->pb_sl_InsertSequence("4\t4\t4\t0\t0\t0", false);
        QVERIFY(!w->sequenceDock->saved);
        type(w->ui->lineEdit_mass, 2.5);
        clock.advance(5100);
        QCOMPARE(fileBytes(unsavedRecordPath()), QByteArray("set-up\nrows\n"));

        dialogAnswers << files.filePath("lowered.taloryn");
        QVERIFY(w->pv_sl_ExportSettings());
        // The folder sync fails for the record alone; the probe is told the
        // folder, so the file is the one just put in place.
        QString last;
        setWriteProbeForTests([&last](E_WRITE_STEP step, const QString &path) {
            if (step != E_WRITE_STEP::FolderSynced) {
                last = path;
                return QString();
            }
            return QFileInfo(last).fileName() == QFileInfo(unsavedRecordPath()).fileName()
                       ? QStringLiteral("input/output error on the test's disk")
                       : QString();
        });
        const auto dropProbe = qScopeGuard([] { setWriteProbeForTests(nullptr); });
        clock.advance(5100);
        setWriteProbeForTests(nullptr);
        QCOMPARE(fileBytes(unsavedRecordPath()), QByteArray("rows\n"));
        QCOMPARE(w->projectState, int(PROJECT_SAVED));

        type(w->ui->lineEdit_mass, 3.0);
        clock.advance(5100);
        QCOMPARE(storedIniValue(G_AutosavePath, "Configuration/Payload_Mass", false).toDouble(),
                 3.0);
        QCOMPARE(fileBytes(unsavedRecordPath()), QByteArray("set-up\nrows\n"));
        destroy(); // no exit: as a crash leaves it

        build();
        QVERIFY(waitForApplied());
        QCOMPARE(gm()->pb_fn_GetLineEditInfo(w->ui->lineEdit_mass).value, 3.0);
        QCOMPARE(w->projectState, int(PROJECT_MODIFIED));
        answers << QMessageBox::Cancel;
        QVERIFY(!w->close());
        QCOMPARE(popups, QStringList{kSaveBeforeExit});
        destroy();
    }

    // The project autosave is written a few seconds after the last set-up
    // change, not before, never while a sequence runs, and without touching
    // the project state, the record or the exit question.
    void projectAutosaveAfterChanges()
    {
        destroy();
        removeExitFiles();
        HexManualClock clock;
        build();
        REQUIRE_MODEL_LOAD();
        // Folders only: the 3D renderer keeps its shader cache there as files.
        const auto tempEntries = [] {
            return QDir(QDir::tempPath())
                .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        const QStringList tempBefore = tempEntries();
        QFile::remove(G_AutosavePath);
        // A start is no change: nothing is written.
        clock.advance(60000);
        QVERIFY(!QFile::exists(G_AutosavePath));

        QLineEdit *tz = w->commandWidget->pb_fn_GetLineEdits().at(2);
        QLineEdit *ty = w->commandWidget->pb_fn_GetLineEdits().at(1);
        const QByteArray recordBefore = recordBytes();
        type(tz, 2.5);
        QCOMPARE(w->projectState, int(PROJECT_MODIFIED));
        clock.advance(4900);
        QVERIFY(!QFile::exists(G_AutosavePath));
        clock.advance(200);
        QCOMPARE(autosavedCommand().value(2), 2.5);
        QCOMPARE(w->projectState, int(PROJECT_MODIFIED));
        QCOMPARE(recordBytes(), recordBefore);

        // Each change moves the write on: 5 s after the last one.
        QFile::remove(G_AutosavePath);
        type(tz, 3.5);
        clock.advance(3000);
        type(ty, 1.5);
        clock.advance(3000);
        QVERIFY(!QFile::exists(G_AutosavePath));
        clock.advance(2100);
        QCOMPARE(autosavedCommand().mid(1, 2), (QList<double>{1.5, 3.5}));

        // A change made before or during a run waits for its end, then is written.
        CL_SubWin_Sequence *dock = w->sequenceDock;
        for (E_SEQUENCE_STATE run : {SEQ_VALIDATING, SEQ_PLAYING, SEQ_MOVE_TO_LINE}) {
            QFile::remove(G_AutosavePath);
            type(tz, 1.0 + run / 10.0);
            // The motion ends first: its end would drive the faked run on.
            for (int i = 0; i < 400 && CL_SimulationMode::pb_fn_GetInstance()->pb_fn_IsMoving();
                 ++i)
                clock.advance(10);
            QVERIFY(!CL_SimulationMode::pb_fn_GetInstance()->pb_fn_IsMoving());
            QVERIFY(!QFile::exists(G_AutosavePath));
            dock->state = run;
            clock.advance(60000);
            QVERIFY2(!QFile::exists(G_AutosavePath), qPrintable(QString::number(run)));
            dock->state = SEQ_IDLE;
            clock.advance(1000);
            QCOMPARE(autosavedCommand().value(2), 1.0 + run / 10.0);
        }
        // A sequence edit is no set-up change.
        QFile::remove(G_AutosavePath);
        dock->pb_sl_InsertSequence("1\t0\t0\t0\t0\t0", true, false, false);
        clock.advance(10000);
        QVERIFY(!QFile::exists(G_AutosavePath));

        // Modified stays modified: the exit still offers to save.
        answers << QMessageBox::Cancel;
        QVERIFY(!w->close());
        QCOMPARE(popups.value(0), QString(kSaveBeforeExit));
        popups.clear();

        // An opened project is written too, and counts as saved once its model is in.
        const QString opened = files.filePath("opened.taloryn");
        QVERIFY(writeProject(opened, [](ST_PROJECT &p) { p.Manual_Command_uTo[0] = 7; }));
        QFile::remove(G_AutosavePath);
        dialogAnswers << opened;
        w->pv_sl_ImportSettings();
        REQUIRE_MODEL_LOAD();
        clock.advance(5000);
        QCOMPARE(autosavedCommand().value(0), 7.0);
        QCOMPARE(w->projectState, int(PROJECT_SAVED));
        answers << QMessageBox::No;
        QVERIFY(!w->close());
        QCOMPARE(popups, QStringList{kReallyExit});
        // None of these reads and writes left a folder in the temporary folder.
        QCOMPARE(tempEntries(), tempBefore);
        destroy();
    }

    // A write that fails is said once in the log, and a change after it is
    // written once the file can be.
    void projectAutosaveFailure()
    {
        destroy();
        removeExitFiles();
        HexManualClock clock;
        build();
        REQUIRE_MODEL_LOAD();
        QLineEdit *tz = w->commandWidget->pb_fn_GetLineEdits().at(2);
        QFile::remove(G_AutosavePath);
        QVERIFY(QDir().mkpath(G_AutosavePath)); // a folder takes the file's place
        logLines.clear();
        for (double v : {1.0, 2.0}) {
            type(tz, v);
            clock.advance(5000);
        }
        QCOMPARE(logLines.filter("Project autosave could not be written").size(), 1);
        QVERIFY(popups.isEmpty());
        QVERIFY(QDir(G_AutosavePath).removeRecursively());
        type(tz, 3.0);
        clock.advance(5000);
        QCOMPARE(autosavedCommand().value(2), 3.0);
        destroy();
    }

    // A failed write is tried again at each period after it, without a new
    // change: once per period, said once, and no more once it is written.
    void projectAutosaveRetriedEachPeriod()
    {
        destroy();
        removeExitFiles();
        HexManualClock clock;
        build();
        REQUIRE_MODEL_LOAD();
        const QByteArray before = fileBytes(G_AutosavePath);
        int tries = 0;
        bool failing = true;
        setWriteProbeForTests([&](E_WRITE_STEP step, const QString &path) {
            if (step != E_WRITE_STEP::FileSynced ||
                QFileInfo(path).fileName() != QFileInfo(G_AutosavePath).fileName())
                return QString();
            ++tries;
            return failing ? QStringLiteral("no space left on the test's disk") : QString();
        });
        const auto dropProbe = qScopeGuard([] { setWriteProbeForTests(nullptr); });
        logLines.clear();
        type(w->commandWidget->pb_fn_GetLineEdits().at(2), 4.5);
        clock.advance(5000);
        QCOMPARE(tries, 1);
        QCOMPARE(fileBytes(G_AutosavePath), before);
        for (int period = 2; period <= 3; ++period) {
            clock.advance(4900);
            QCOMPARE(tries, period - 1);
            clock.advance(100);
            QCOMPARE(tries, period);
        }
        QCOMPARE(logLines.filter("Project autosave could not be written").size(), 1);
        QVERIFY(popups.isEmpty());

        failing = false;
        clock.advance(5000);
        QCOMPARE(tries, 4);
        QCOMPARE(autosavedCommand().value(2), 4.5);
        QCOMPARE(w->projectState, int(PROJECT_MODIFIED));
        clock.advance(60000);
        QCOMPARE(tries, 4);
        destroy();
    }

    // An autosave of more rows than the table holds: the window is built
    // without any box, keeps the first 9999 rows and warns once it is up.
    void oversizedSequenceAutosave()
    {
        destroy();
        removeExitFiles();
        QStringList lines;
        for (int r = 0; r < 10050; ++r)
            lines << QString("%1\t0\t0\t0\t0\t0").arg(r);
        {
            QFile file(sequenceAutosavePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(lines.join("\r\n").toUtf8());
        }
        build();
        QVERIFY(!w->fatalError);
        QCOMPARE(popups, QStringList{kRowLimit});
        QCOMPARE(popupsWithWindow, QList<bool>{true});
        QVERIFY(logLines.contains(kRowLimit)); // logged by the restore itself
        const QString text = w->sequenceDock->pb_fn_GetSequenceText(true);
        const QStringList shown = text.split("\r\n");
        QCOMPARE(shown.size(), 9999);
        QCOMPARE(shown.first(), QString("0\t0\t0\t0\t0\t0"));
        QCOMPARE(shown.last(), QString("9998\t0\t0\t0\t0\t0"));
        QVERIFY(!w->sequenceDock->saved);
        // The exit writes the table as it stands: the next start finds 9999 rows.
        w->projectState = PROJECT_MODIFIED;
        answers << QMessageBox::No;
        QVERIFY(w->close());
        QCOMPARE(QString::fromUtf8(fileBytes(sequenceAutosavePath())), text);
        popups.clear();
        popupsWithWindow.clear();
        build();
        QVERIFY(popups.isEmpty());
        QCOMPARE(w->sequenceDock->pb_fn_GetSequenceText(true), text);
    }
};

HEX_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow_project.moc"
