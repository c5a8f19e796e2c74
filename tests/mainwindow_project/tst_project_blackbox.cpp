// Black-box runs of the built program: a pose typed into the window, the
// exit answered with No, and the next start shows the pose again; the
// command-line project, and a missing one. Keys reach the program through X
// as a keyboard's would; how many Tab presses lead to a field or button is
// measured on the same window and message box built in this process.
#include "app/cl_mainwindow.h"
#include "core/appconfig.h"
#include "core/projectfile.h"
#include "core/projectrecord.h"
#include "gui/cl_custompositionwidget.h"
#include "gui/cl_generic.h"
#include "gui/cl_popupmanager.h"
#include "hexdemo.h"
#include "hextest.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <functional>
#include <memory>

namespace {

const char *const kTitle = "Taloryn - 1.1";
const char *const kReallyExit = "Do you really want to exit the software?";
const char *const kSaveBeforeExit = "Do you want to save the project before exiting the software?";

QString popupLine(const char *text)
{
    return QString("Info: Popup : \"%1\"\t").arg(text);
}

// Presses of Tab (or Shift+Tab) from the focus a window has now until the
// target holds it; -1 when the path crosses the 3D view, whose native window
// takes the keyboard once it has the focus. No window manager runs, so
// windows are never active: the focus is the window's own focus child, as
// in the started program.
int tabsUntil(QWidget *window, QWidget *target, bool backwards = false)
{
    for (int n = 0; n <= 200; ++n) {
        QWidget *focus = window->focusWidget();
        if (focus == target)
            return n;
        if (focus != nullptr && focus->inherits("QWindowContainer"))
            return -1;
        QTest::keyClick(focus != nullptr ? focus : window,
                        backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
    }
    return -1;
}

class XClient
{
public:
    XClient() : dpy(XOpenDisplay(nullptr)) {}
    ~XClient()
    {
        if (dpy != nullptr)
            XCloseDisplay(dpy);
    }
    bool ok() const { return dpy != nullptr; }

    QList<Window> windowsOf(qint64 pid)
    {
        QList<Window> found;
        Window rootReturn, parent, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(dpy, DefaultRootWindow(dpy), &rootReturn, &parent, &children, &count);
        const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
        for (unsigned int i = 0; i < count; ++i) {
            if (pidOf(children[i], pidAtom) == pid && viewable(children[i]))
                found << children[i];
        }
        if (children != nullptr)
            XFree(children);
        return found;
    }
    QString name(Window w)
    {
        char *text = nullptr;
        QString result;
        if (XFetchName(dpy, w, &text) && text != nullptr) {
            result = QString::fromUtf8(text);
            XFree(text);
        }
        return result;
    }
    void close(Window w)
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, w, False, NoEventMask, &event);
        XFlush(dpy);
    }
    // One key press and release sent to the window.
    void key(Window w, KeySym symbol, unsigned int state = 0)
    {
        XKeyEvent event = {};
        event.display = dpy;
        event.window = w;
        event.root = DefaultRootWindow(dpy);
        event.subwindow = None;
        event.time = CurrentTime;
        event.same_screen = True;
        event.state = state;
        event.keycode = XKeysymToKeycode(dpy, symbol);
        event.type = KeyPress;
        XSendEvent(dpy, w, True, KeyPressMask, reinterpret_cast<XEvent *>(&event));
        event.type = KeyRelease;
        XSendEvent(dpy, w, True, KeyReleaseMask, reinterpret_cast<XEvent *>(&event));
        XFlush(dpy);
    }
    void text(Window w, const QString &text)
    {
        for (const QChar c : text) {
            KeySym symbol = NoSymbol;
            if (c == '.')
                symbol = XK_period;
            else if (c == '-')
                symbol = XK_minus;
            else if (c.isDigit())
                symbol = XK_0 + (c.unicode() - '0');
            key(w, symbol);
        }
    }

private:
    qint64 pidOf(Window w, Atom property)
    {
        Atom type;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        qint64 pid = -1;
        if (XGetWindowProperty(dpy, w, property, 0, 1, False, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr) {
            if (format == 32 && count == 1)
                pid = reinterpret_cast<long *>(data)[0];
            XFree(data);
        }
        return pid;
    }
    bool viewable(Window w)
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(dpy, w, &attributes) && attributes.map_state == IsViewable;
    }

    Display *dpy;
};

// One start of the program with its own data and temporary folders.
struct Run
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QString output;

    void start(const QString &base, const QStringList &arguments = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TALORYN_DATA_DIR", base + "/data");
        env.insert("TMPDIR", base + "/tmp");
        env.insert("QT_QPA_PLATFORM", "xcb");
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QStringLiteral(TALORYN_BINARY), arguments);
    }
    QString read()
    {
        output += QString::fromLocal8Bit(process->readAll());
        return output;
    }
    // Waits until cond holds or the program has ended.
    bool waitFor(const std::function<bool()> &cond, int ms = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!cond() && timer.elapsed() < ms && process->state() != QProcess::NotRunning)
            QTest::qWait(50);
        return cond();
    }
    bool ended(int ms = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (process->state() != QProcess::NotRunning && timer.elapsed() < ms)
            process->waitForFinished(100);
        read();
        return process->state() == QProcess::NotRunning;
    }
    ~Run()
    {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
        }
    }
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir root{QDir::tempPath() + "/project-blackbox-XXXXXX"};
    XClient x;
    int tabsToCommand = -1; // Tab presses from the focus the started window has
    bool commandBackwards = false;
    QMap<QString, int> tabsToButton;

    QString newBase(const QString &name)
    {
        const QString base = root.filePath(name);
        QDir().mkpath(base + "/tmp");
        const QString keep = G_DataFolder;
        G_DataFolder = base + "/data";
        const bool installed = hexInstallDemo();
        G_DataFolder = keep;
        return installed ? base : QString();
    }

    // Starts the program, waits for its window and for the project to be applied.
    Window startAndWait(Run &run, const QString &base, const QStringList &arguments = {})
    {
        run.start(base, arguments);
        Window w = 0;
        run.waitFor([&]() { return (w = windowNamed(run, kTitle)) != 0; });
        // The deferred start and the model load that follows it; here the
        // load takes well under a second.
        QTest::qWait(5000);
        return w;
    }
    Window windowNamed(Run &run, const QString &title)
    {
        for (Window w : x.windowsOf(run.process->processId()))
            if (x.name(w) == title)
                return w;
        return 0;
    }
    // A window of the program other than the main window: the message box.
    Window otherWindow(Run &run, Window main)
    {
        for (Window w : x.windowsOf(run.process->processId()))
            if (w != main)
                return w;
        return 0;
    }

    // Closes the window and answers the question it asks: No to saving, or
    // Yes to leaving a saved project.
    bool exitWithoutSaving(Run &run, Window main)
    {
        const int asked = run.read().count("Info: Popup :");
        x.close(main);
        if (!run.waitFor([&]() { return run.read().count("Info: Popup :") > asked; }))
            return false;
        const bool saved = run.output.contains(popupLine(kReallyExit));
        const QString button = saved ? "yes of two" : "no of three";
        Window box = 0;
        if (!run.waitFor([&]() { return (box = otherWindow(run, main)) != 0; }, 5000))
            return false;
        QTest::qWait(300);
        for (int i = 0; i < tabsToButton.value(button); ++i)
            x.key(box, XK_Tab);
        x.key(box, XK_space);
        return run.ended();
    }

    static QList<double> autosavedCommand(const QString &base)
    {
        QSettings file(base + "/data/project_autosave.taloryn", QSettings::IniFormat);
        QList<double> values;
        for (const QString &v : file.value("Control/Manual_Command_uTo").toStringList())
            values << v.toDouble();
        return values;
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
            QTRY_COMPARE_WITH_TIMEOUT(window.projectState, int(PROJECT_SAVED), 20000);
            QTest::qWait(300);
            QLineEdit *tx =
                window.findChild<CL_customPositionWidget *>()->pb_fn_GetLineEdits().at(0);
            // The commanded pose is the position widget on the positioning page.
            for (CL_customPositionWidget *editor : window.findChildren<CL_customPositionWidget *>())
                if (editor->isVisible())
                    tx = editor->pb_fn_GetLineEdits().at(0);
            QWidget *start = window.focusWidget();
            tabsToCommand = tabsUntil(&window, tx, false);
            if (tabsToCommand < 0) {
                if (start != nullptr)
                    start->setFocus(Qt::OtherFocusReason);
                else if (window.focusWidget() != nullptr)
                    window.focusWidget()->clearFocus();
                tabsToCommand = tabsUntil(&window, tx, true);
                commandBackwards = true;
            }
            QVERIFY2(tabsToCommand >= 0, "no way to the commanded Tx that avoids the 3D view");
            qInfo() << "Tab presses to the commanded Tx:" << tabsToCommand
                    << (commandBackwards ? "backwards" : "forwards");
            CL_PopUpManager::pb_fn_SetPopUpHook(
                [](const ST_POPUP_RECORD &) { return QMessageBox::No; });
            window.close();
            CL_PopUpManager::pb_fn_SetPopUpHook({});
        }
        // Message boxes with the buttons the close questions have.
        const QList<QPair<QString, QMessageBox::StandardButtons>> boxes = {
            {"yes of two", QMessageBox::Yes | QMessageBox::No},
            {"no of three", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel}};
        for (const auto &entry : boxes) {
            QMessageBox box;
            box.setIcon(QMessageBox::Question);
            box.setStandardButtons(entry.second);
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            const QMessageBox::StandardButton target =
                entry.first.startsWith("yes") ? QMessageBox::Yes : QMessageBox::No;
            const int n = tabsUntil(&box, box.button(target));
            QVERIFY(n >= 0);
            tabsToButton.insert(entry.first, n);
            qInfo() << "Tab presses to" << entry.first << n;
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
            QVERIFY2(w, qPrintable(run.read()));
            for (int i = 0; i < tabsToCommand; ++i)
                x.key(w, XK_Tab, commandBackwards ? ShiftMask : 0);
            // An inactive window gets no focus-in, so nothing selected the old text.
            x.key(w, XK_a, ControlMask);
            x.text(w, "12.5");
            x.key(w, XK_Return);
            QTest::qWait(500);
            QVERIFY2(exitWithoutSaving(run, w), qPrintable(run.read()));
            QVERIFY2(run.output.contains(popupLine(kSaveBeforeExit)), qPrintable(run.output));
            QCOMPARE(run.process->exitCode(), 0);
        }
        QCOMPARE(autosavedCommand(base).value(0), 12.5);
        // Nothing typed this time: what the second exit writes is what the start showed.
        {
            Run run;
            const Window w = startAndWait(run, base);
            QVERIFY2(w, qPrintable(run.read()));
            QFile::remove(base + "/data/project_autosave.taloryn");
            QVERIFY2(exitWithoutSaving(run, w), qPrintable(run.read()));
            // Untouched since its start, the project counts as saved.
            QVERIFY2(run.output.contains(popupLine(kReallyExit)), qPrintable(run.output));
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
            QVERIFY(saveProjectFile(project));
            G_Project = keep;
        }
        {
            Run run;
            const Window w = startAndWait(run, base, {project});
            QVERIFY2(w, qPrintable(run.read()));
            QFile::remove(base + "/data/project_autosave.taloryn");
            QVERIFY2(exitWithoutSaving(run, w), qPrintable(run.read()));
        }
        QCOMPARE(autosavedCommand(base).value(2), 4.0);
        {
            Run run;
            const Window w = startAndWait(run, base, {base + "/not there.taloryn"});
            QVERIFY2(w, qPrintable(run.read()));
            QFile::remove(base + "/data/project_autosave.taloryn");
            QVERIFY2(exitWithoutSaving(run, w), qPrintable(run.read()));
        }
        QCOMPARE(autosavedCommand(base).value(2), 4.0);
    }
};

HEX_TEST_MAIN(TestMainWindow)
#include "tst_project_blackbox.moc"
