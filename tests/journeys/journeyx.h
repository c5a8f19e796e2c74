// The journeys' X client for black-box runs of the program: find a process's
// windows, close one as a desktop does, click and press keys in one.
// Events go through XSendEvent, which the Qt xcb plugin handles like
// real input.
#pragma once

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QString>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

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

    // Mapped top-level windows of a process, by _NET_WM_PID.
    QList<Window> windowsOf(qint64 pid)
    {
        QList<Window> found;
        Window rootReturn, parent, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(dpy, DefaultRootWindow(dpy), &rootReturn, &parent, &children, &count);
        const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(dpy, children[i], &attributes) ||
                attributes.map_state != IsViewable)
                continue;
            Atom type;
            int format = 0;
            unsigned long n = 0, after = 0;
            unsigned char *data = nullptr;
            if (XGetWindowProperty(dpy, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &n, &after, &data) == Success &&
                data != nullptr) {
                if (format == 32 && n == 1 && *reinterpret_cast<long *>(data) == pid)
                    found << children[i];
                XFree(data);
            }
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
    void pressReturn(Window w) { pressKey(w, XK_Return); }
    void pressKey(Window w, KeySym key)
    {
        for (int type : {KeyPress, KeyRelease}) {
            XEvent event = {};
            event.xkey.type = type;
            event.xkey.display = dpy;
            event.xkey.window = w;
            event.xkey.root = DefaultRootWindow(dpy);
            event.xkey.time = CurrentTime;
            event.xkey.same_screen = True;
            event.xkey.keycode = XKeysymToKeycode(dpy, key);
            XSendEvent(dpy, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
        }
        XFlush(dpy);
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

private:
    Display *dpy;
};

// Closes a program's main window as a desktop does and waits for the process
// to end. Any other window of the process (a question box) gets Return, its
// default button; the close is sent again while the process still runs.
// Returns whether it ended; *boxes counts the boxes answered.
inline bool hexCloseAndWait(XClient &x, QProcess &process, const QString &mainTitle,
                            int *boxes = nullptr, int ms = 60000)
{
    QElapsedTimer timer, sinceClose;
    timer.start();
    int answered = 0;
    bool closing = false;
    while (process.state() != QProcess::NotRunning && timer.elapsed() < ms) {
        const qint64 pid = process.processId();
        QList<Window> others;
        Window main = 0;
        for (Window w : x.windowsOf(pid)) {
            if (x.name(w) == mainTitle)
                main = w;
            else
                others << w;
        }
        if (!others.isEmpty()) {
            QTest::qWait(300); // let the box take the focus
            for (Window w : others)
                x.pressReturn(w);
            ++answered;
            QTest::qWait(300);
            closing = false;
        } else if (main != 0 && (!closing || sinceClose.elapsed() > 2000)) {
            x.close(main);
            closing = true;
            sinceClose.start();
        }
        process.waitForFinished(200);
    }
    if (boxes)
        *boxes = answered;
    return process.state() == QProcess::NotRunning;
}

// Waits until the window shows a drawn 3D view: the right part of its picture
// holds many colours (a machine, a grid, texts) rather than a blank area.
// The model is then loaded and a project applied at start is in place.
// Returns the last picture taken.
inline QImage hexWaitUntilDrawn(Window w, int ms = 60000)
{
    QElapsedTimer timer;
    timer.start();
    QImage image;
    while (timer.elapsed() < ms) {
        QTest::qWait(300);
        image = QGuiApplication::primaryScreen()->grabWindow(w).toImage();
        if (image.isNull())
            continue;
        QSet<QRgb> colours;
        for (int y = image.height() / 8; y < image.height() * 7 / 8; y += 3)
            for (int x = image.width() * 3 / 10; x < image.width() * 9 / 10; x += 3)
                colours.insert(image.pixel(x, y) & 0xffffff);
        if (colours.size() > 50)
            break;
    }
    QTest::qWait(500); // the camera restore and the last frames
    return QGuiApplication::primaryScreen()->grabWindow(w).toImage();
}
