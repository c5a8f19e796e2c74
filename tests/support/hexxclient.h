// Black-box runs of the built program on the test's X server: its windows
// found, closed and typed into through X itself, as a desktop and a keyboard
// would, and the question the main window asks when it is closed answered.
// A test that includes this links Xlib; one that starts the program (Run)
// defines TALORYN_BINARY.
#pragma once

#include <QElapsedTimer>
#include <QMap>
#include <QMessageBox>
#include <QPoint>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <algorithm>
#include <functional>
#include <memory>

namespace hexx {

const char *const kMainTitle = "Taloryn - 1.1";
// The two questions closing the main window asks: a saved project, and any other.
const char *const kReallyExit = "Do you really want to exit the software?";
const char *const kSaveBeforeExit = "Do you want to save the project before exiting the software?";

// The message boxes a program's log shows, by their text.
inline QStringList popupTexts(const QString &output)
{
    QStringList texts;
    for (const QString &line : output.split('\n')) {
        const int at = line.indexOf("Popup : \"");
        if (at >= 0)
            texts << line.mid(at + 9).section('"', 0, 0);
    }
    return texts;
}

// How the message-box service logs a box it shows.
inline QString popupLine(const QString &text)
{
    return QString("Info: Popup : \"%1\"\t").arg(text);
}

// Presses of Tab (or Shift+Tab) from the focus a window has now until the
// target holds it; -1 when the path crosses a native child window (the 3D
// view), which takes the keyboard once it has the focus. No window manager
// runs, so windows are never active: the focus is the window's own focus
// child, as in the started program.
inline int tabsUntil(QWidget *window, QWidget *target, bool backwards = false)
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

// Tab presses after one Shift+Tab to the target button of a message box with
// these buttons, measured once on a box built in this process with the
// program's flags: the button order is the platform's, the same in both.
// A box whose default button comes first in the focus chain sets no focus
// when shown; it gets one only if and when its window is activated, which
// races with the keys. Shift+Tab from no focus or from the first button both
// lead to the last one, so the count holds either way.
inline int tabsToButton(QMessageBox::StandardButtons buttons, QMessageBox::StandardButton target)
{
    static QMap<QPair<int, int>, int> measured;
    const QPair<int, int> key{int(buttons), int(target)};
    if (!measured.contains(key)) {
        QMessageBox box;
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(buttons);
        box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
        box.show();
        if (!QTest::qWaitForWindowExposed(&box) || box.button(target) == nullptr)
            return -1;
        QTest::keyClick(box.focusWidget() != nullptr ? box.focusWidget() : &box, Qt::Key_Backtab,
                        Qt::ShiftModifier);
        measured.insert(key, tabsUntil(&box, box.button(target)));
    }
    return measured.value(key);
}

// The few X requests the tests need.
class XClient
{
public:
    XClient() : dpy(XOpenDisplay(nullptr))
    {
        // A window can go between listing it and asking about it; Xlib's
        // default handler would end the test on that BadWindow.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    }
    ~XClient()
    {
        if (dpy != nullptr)
            XCloseDisplay(dpy);
    }
    XClient(const XClient &) = delete;
    XClient &operator=(const XClient &) = delete;
    bool ok() const { return dpy != nullptr; }

    // Mapped top-level windows of a process, by _NET_WM_PID.
    QList<Window> windowsOf(qint64 pid)
    {
        QList<Window> found;
        Window rootReturn, parent, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(dpy, DefaultRootWindow(dpy), &rootReturn, &parent, &children, &count);
        const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
        for (unsigned int i = 0; i < count; ++i) {
            const QList<long> values = longs(children[i], pidAtom, XA_CARDINAL);
            if (!values.isEmpty() && values.first() == pid && viewable(children[i]))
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

    Window windowNamed(qint64 pid, const QString &title)
    {
        for (Window w : windowsOf(pid))
            if (name(w) == title)
                return w;
        return 0;
    }

    QStringList states(Window w)
    {
        QStringList names;
        for (long atom : longs(w, XInternAtom(dpy, "_NET_WM_STATE", False), XA_ATOM)) {
            char *text = XGetAtomName(dpy, static_cast<Atom>(atom));
            names << QString::fromLatin1(text);
            XFree(text);
        }
        return names;
    }

    QRect geometry(Window w)
    {
        XWindowAttributes attributes;
        XGetWindowAttributes(dpy, w, &attributes);
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
        return QRect(x, y, attributes.width, attributes.height);
    }

    // What a window manager sends when the user closes a window.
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
        keyEvent(w, symbol, state, KeyPress, CurrentTime);
        keyEvent(w, symbol, state, KeyRelease, CurrentTime);
    }

    // A key pressed and, apart from it, released, for a key held while the
    // keyboard moves: the window that gets each is the one given. These and
    // the button events below carry the server's time, as a real keyboard's
    // and mouse's do: a program asks for the keyboard with the time of the
    // last event it saw, which the server refuses when it is older than the
    // last focus change (focus() below).
    void keyDown(Window w, KeySym symbol, unsigned int state = 0)
    {
        keyEvent(w, symbol, state, KeyPress, now());
    }
    void keyUp(Window w, KeySym symbol, unsigned int state = 0)
    {
        keyEvent(w, symbol, state, KeyRelease, now());
    }
    // Returns the time of the press.
    Time keyStroke(Window w, KeySym symbol, unsigned int state = 0)
    {
        const Time pressed = now();
        keyEvent(w, symbol, state, KeyPress, pressed);
        keyUp(w, symbol, state);
        return pressed;
    }

    // A pointer button (1 left, 3 right, 4 and 5 the wheel up and down)
    // pressed or released at a point of the window, in window coordinates.
    void buttonDown(Window w, const QPoint &at, unsigned int button)
    {
        buttonEvent(w, at, button, ButtonPress, 0);
    }
    void buttonUp(Window w, const QPoint &at, unsigned int button)
    {
        buttonEvent(w, at, button, ButtonRelease, Button1Mask << (button - 1));
    }
    void leftClick(Window w, const QPoint &at)
    {
        buttonDown(w, at, Button1);
        buttonUp(w, at, Button1);
    }
    // One turn of the wheel over a point of the window, up or down.
    void wheel(Window w, const QPoint &at, bool up)
    {
        buttonDown(w, at, up ? Button4 : Button5);
        buttonUp(w, at, up ? Button4 : Button5);
    }

    // Gives the keyboard to a window, as a window manager does on Alt+Tab.
    // A window manager's change comes with events of that time; a property
    // change on the window tells its program the time in the same way.
    void focus(Window w)
    {
        XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
        XChangeProperty(dpy, w, XInternAtom(dpy, "HEX_TIME_STAMP", False), XA_INTEGER, 8,
                        PropModeAppend, nullptr, 0);
        XFlush(dpy);
    }

    // Gives the keyboard to a window as a window manager does when the
    // window that had it goes (a box that closes): with the time of the
    // user's event that made it go, the latest one the window manager knows.
    // A program that then asks for the keyboard with that time or a later
    // one gets it; a window the user chooses afterwards has a later time.
    void focusAt(Window w, Time time)
    {
        XSetInputFocus(dpy, w, RevertToParent, time);
        XSync(dpy, False);
    }

    // The server's time now, read from a property change on a window of
    // this client's own.
    Time now()
    {
        if (clock == 0) {
            clock = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
            XSelectInput(dpy, clock, PropertyChangeMask);
        }
        const Atom stamp = XInternAtom(dpy, "HEX_TIME_STAMP", False);
        XChangeProperty(dpy, clock, stamp, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
        XEvent event;
        XWindowEvent(dpy, clock, PropertyChangeMask, &event);
        return event.xproperty.time;
    }

    // A mapped top-level window of this client's own, standing for another
    // program's window; 0 when it could not be shown.
    Window createWindow(const QRect &area)
    {
        const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), area.x(), area.y(),
                                             unsigned(area.width()), unsigned(area.height()), 0, 0,
                                             WhitePixel(dpy, DefaultScreen(dpy)));
        XSelectInput(dpy, w, KeyPressMask | KeyReleaseMask | FocusChangeMask);
        XMapRaised(dpy, w);
        XSync(dpy, False);
        return viewable(w) ? w : 0;
    }
    void destroyWindow(Window w)
    {
        XDestroyWindow(dpy, w);
        XSync(dpy, False);
    }

    // The window that has the X keyboard focus now.
    Window focused()
    {
        Window w = 0;
        int revert = 0;
        XGetInputFocus(dpy, &w, &revert);
        return w;
    }

    // A left click at a point of the window, in window coordinates.
    void click(Window w, const QPoint &at)
    {
        int rootX = 0, rootY = 0;
        Window child;
        XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), at.x(), at.y(), &rootX, &rootY,
                              &child);
        for (int type : {MotionNotify, ButtonPress, ButtonRelease}) {
            XEvent event = {};
            event.type = type;
            XButtonEvent &b = event.xbutton; // same layout as a motion event
            b.display = dpy;
            b.window = w;
            b.root = DefaultRootWindow(dpy);
            b.time = CurrentTime;
            b.x = at.x();
            b.y = at.y();
            b.x_root = rootX;
            b.y_root = rootY;
            b.same_screen = True;
            b.state = type == ButtonRelease ? Button1Mask : 0;
            if (type == MotionNotify)
                event.xmotion.is_hint = NotifyNormal;
            else
                b.button = Button1;
            const long mask = type == MotionNotify  ? PointerMotionMask
                              : type == ButtonPress ? ButtonPressMask
                                                    : ButtonReleaseMask;
            XSendEvent(dpy, w, True, mask, &event);
            XFlush(dpy);
        }
    }

    // Digits, '.' and '-' typed one key at a time.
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
    void keyEvent(Window w, KeySym symbol, unsigned int state, int type, Time time)
    {
        XKeyEvent event = {};
        event.display = dpy;
        event.window = w;
        event.root = DefaultRootWindow(dpy);
        event.subwindow = None;
        event.time = time;
        event.same_screen = True;
        event.state = state;
        event.keycode = XKeysymToKeycode(dpy, symbol);
        event.type = type;
        XSendEvent(dpy, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent *>(&event));
        XFlush(dpy);
    }

    void buttonEvent(Window w, const QPoint &at, unsigned int button, int type, unsigned int state)
    {
        XEvent event = {};
        event.type = type;
        XButtonEvent &b = event.xbutton;
        b.display = dpy;
        b.window = w;
        b.root = DefaultRootWindow(dpy);
        b.time = now();
        b.x = at.x();
        b.y = at.y();
        Window child;
        XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), at.x(), at.y(), &b.x_root, &b.y_root,
                              &child);
        b.same_screen = True;
        b.state = state;
        b.button = button;
        XSendEvent(dpy, w, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        XFlush(dpy);
    }

    QList<long> longs(Window w, Atom property, Atom type)
    {
        QList<long> values;
        Atom actualType;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(dpy, w, property, 0, 64, False, type, &actualType, &format, &count,
                               &after, &data) == Success &&
            data != nullptr) {
            if (format == 32)
                for (unsigned long i = 0; i < count; ++i)
                    values << reinterpret_cast<long *>(data)[i];
            XFree(data);
        }
        return values;
    }
    bool viewable(Window w)
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(dpy, w, &attributes) && attributes.map_state == IsViewable;
    }

    Display *dpy;
    Window clock = 0; // for now()
};

#ifdef TALORYN_BINARY
// One start of the program with its own data and temporary folders.
struct Run
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QString output;

    Run() = default;
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;
    ~Run()
    {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
        }
    }

    // The data folder is base/data unless one is given.
    void start(const QString &base, const QStringList &arguments = {},
               const QString &dataFolder = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TALORYN_DATA_DIR", dataFolder.isEmpty() ? base + "/data" : dataFolder);
        env.insert("TMPDIR", base + "/tmp");
        env.insert("QT_QPA_PLATFORM", "xcb");
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QStringLiteral(TALORYN_BINARY), arguments);
    }
    bool running() const { return process->state() != QProcess::NotRunning; }
    qint64 pid() const { return process->processId(); }

    // Everything the program has written so far.
    QString read()
    {
        output += QString::fromLocal8Bit(process->readAll());
        return output;
    }
    int popupCount() { return read().count("Info: Popup :"); }
    // The end of the output without the default-value notes of a fresh
    // project, for a failure message.
    QString log(int length = 900)
    {
        QStringList lines = read().split('\n');
        lines.erase(
            std::remove_if(lines.begin(), lines.end(),
                           [](const QString &l) { return l.contains("has been set to default"); }),
            lines.end());
        const QString status = running() ? QString("[running]\n")
                                         : QString("[ended: status %1, code %2, %3]\n")
                                               .arg(int(process->exitStatus()))
                                               .arg(process->exitCode())
                                               .arg(process->errorString());
        return status + lines.join('\n').right(length);
    }

    // Waits until cond holds or the program has ended.
    bool waitFor(const std::function<bool()> &cond, int ms = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!cond() && timer.elapsed() < ms && running())
            QTest::qWait(50);
        return cond();
    }
    bool waitForText(const QString &text, int ms = 60000)
    {
        return waitFor([&]() { return read().contains(text); }, ms);
    }
    Window waitForWindow(XClient &x, const QString &title = kMainTitle, int ms = 60000)
    {
        Window w = 0;
        waitFor([&]() { return (w = x.windowNamed(pid(), title)) != 0; }, ms);
        return w;
    }
    // A window of the program other than the given one (a message box).
    Window otherWindow(XClient &x, Window main)
    {
        for (Window w : x.windowsOf(pid()))
            if (w != main)
                return w;
        return 0;
    }
    // True when the program has ended within ms.
    bool ended(int ms = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (running() && timer.elapsed() < ms)
            process->waitForFinished(100);
        read();
        return !running();
    }

    // Presses the button of the message box shown now. Keys that reach a box
    // still being shown can find no focus yet and go nowhere: when the box
    // stays up, it is closed (a refusal) and false returned, so that the
    // caller asks again.
    bool answer(XClient &x, Window main, QMessageBox::StandardButtons buttons,
                QMessageBox::StandardButton button, int ms = 60000)
    {
        const int tabs = tabsToButton(buttons, button);
        Window box = 0;
        if (tabs < 0 || !waitFor([&]() { return (box = otherWindow(x, main)) != 0; }, ms))
            return false;
        x.key(box, XK_Tab, ShiftMask);
        for (int i = 0; i < tabs; ++i)
            x.key(box, XK_Tab);
        x.key(box, XK_space);
        const auto shown = [&]() { return x.windowsOf(pid()).contains(box); };
        if (!waitFor([&]() { return !shown(); }, qMin(ms, 3000))) {
            x.close(box);
            waitFor([&]() { return !shown(); }, ms);
            return false;
        }
        return true;
    }

    // Answers the question the main window asks on its close when one of
    // the boxes logged after the first `after` is that question: Yes to
    // leaving a saved project, No to saving any other. False when none is.
    bool answerExitQuestion(XClient &x, Window main, int after, int ms = 60000)
    {
        const QStringList boxes = read().split("Info: Popup :").mid(1 + after);
        for (const QString &box : boxes) {
            const QString line = "Info: Popup :" + box;
            if (line.startsWith(popupLine(kReallyExit)))
                return answer(x, main, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, ms);
            if (line.startsWith(popupLine(kSaveBeforeExit)))
                return answer(x, main, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                              QMessageBox::No, ms);
        }
        return false;
    }

    // Waits until the program's project counts as saved: its start-up
    // project applied and the model loaded, nothing changed since. Closing
    // the window tells: a saved project asks whether to leave (answered No),
    // any other whether to save first (answered Cancel, and asked again
    // later). Both answers leave the window open and change nothing.
    bool waitUntilSaved(XClient &x, Window main, int ms = 90000)
    {
        QElapsedTimer timer;
        timer.start();
        const auto left = [&]() { return int(qMax<qint64>(0, ms - timer.elapsed())); };
        while (running() && timer.elapsed() < ms) {
            const int asked = popupCount();
            x.close(main);
            if (!waitFor([&]() { return popupCount() > asked; }, left()))
                return false;
            const QString line = "Info: Popup :" + read().split("Info: Popup :").value(1 + asked);
            const bool saved = line.startsWith(popupLine(kReallyExit));
            if (!saved && !line.startsWith(popupLine(kSaveBeforeExit)))
                return false;
            const bool answered =
                saved ? answer(x, main, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, left())
                      : answer(x, main, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                               QMessageBox::Cancel, left());
            if (answered && saved)
                return running();
            QTest::qWait(200);
        }
        return false;
    }

    // Closes every window of the program, message boxes first, then the main
    // window with its question answered by answerExitQuestion; true when the
    // program then ends by itself.
    bool closeAndWait(XClient &x, int ms = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        const auto left = [&]() { return int(qMax<qint64>(0, ms - timer.elapsed())); };
        while (running() && timer.elapsed() < ms) {
            const Window main = x.windowNamed(pid(), kMainTitle);
            bool others = false;
            for (Window w : x.windowsOf(pid())) {
                if (w != main) {
                    x.close(w);
                    others = true;
                }
            }
            if (others || main == 0) {
                process->waitForFinished(200);
                continue;
            }
            // A box on its way before this close (a start-up message) blocks
            // the window, which then ignores the close: that box is closed on
            // the next turn and the window again.
            const int asked = popupCount();
            x.close(main);
            waitFor([&]() { return popupCount() > asked || otherWindow(x, main) != 0; }, left());
            if (running() && popupCount() == asked)
                waitFor([&]() { return popupCount() > asked; }, qMin(1000, left()));
            if (answerExitQuestion(x, main, asked, left()))
                return ended(left());
        }
        read();
        return !running();
    }
};
#endif

} // namespace hexx
