// The journeys' additions to the shared X client for black-box runs of the
// program: a close that answers question boxes, and waiting until the 3D
// view shows the machine.
// Events go through XSendEvent, which the Qt xcb plugin handles like
// real input.
#pragma once

#include "hexmachinecolours.h"
#include "hextest.h"
#include "hexxclient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QString>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <functional>
#include <memory>

using hexx::XClient;

// One start of a program with its own data and temporary folders; adjust,
// when given, changes the environment last (a test's own stand-ins).
struct JourneyRun
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QString output;

    void start(const QString &program, const QString &base, const QStringList &arguments = {},
               const std::function<void(QProcessEnvironment &)> &adjust = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TALORYN_DATA_DIR", base + "/data");
        env.insert("TMPDIR", base + "/tmp");
        env.insert("QT_QPA_PLATFORM", "xcb");
        QDir().mkpath(base + "/tmp/runtime");
        QFile::setPermissions(base + "/tmp/runtime",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", base + "/tmp/runtime");
        if (adjust)
            adjust(env);
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(program, arguments);
    }
    QString read()
    {
        output += QString::fromLocal8Bit(process->readAll());
        return output;
    }
    Window waitForWindow(XClient &x, int ms = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms && process->state() != QProcess::NotRunning) {
            if (Window w = x.windowNamed(process->processId(), hexx::kMainTitle))
                return w;
            QTest::qWait(50);
        }
        return 0;
    }
    bool waitForText(const QString &text, int ms = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!read().contains(text) && timer.elapsed() < ms &&
               process->state() != QProcess::NotRunning)
            QTest::qWait(50);
        return read().contains(text);
    }
    bool closeAndWait(XClient &x, int *boxes = nullptr);
    ~JourneyRun()
    {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
        }
    }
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
                x.key(w, XK_Return);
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

// The part of the main window where the 3D view lies: right of the
// controls, below the title bar, above the bottom edge.
inline QRect hexViewArea(const QSize &window)
{
    return QRect(window.width() * 3 / 10, window.height() / 8, window.width() * 6 / 10,
                 window.height() * 3 / 4);
}

// Waits until the 3D view of the window shows the demo machine's own
// colours, its platforms' blue and its actuators' grey-blue in large areas
// (the overlay texts alone give some 1600 and 150 pixels, the machine over
// 100000 and 20000): the model is then loaded, and a project applied at
// start is in place, since the model's signal comes before its meshes are
// drawn. Keeps the picture once the next grab agrees with it on the 3D view
// (the camera restore and the last frames are then in). Null, with a message
// of what the last grab held, when the machine does not show within ms.
inline QImage hexWaitForMachine(Window w, int ms = HEX_HANG_MS)
{
    QElapsedTimer timer;
    timer.start();
    QImage image;
    while (image.isNull() && timer.elapsed() < ms) {
        image = QGuiApplication::primaryScreen()->grabWindow(WId(w)).toImage();
        if (image.isNull())
            QTest::qWait(50);
    }
    const QRect area = hexViewArea(image.size());
    int blue = 0, grey = 0;
    const auto machineShown = [&](const QImage &shot) {
        hexCountMachinePixels(shot, area, blue, grey);
        return blue > 8000 && grey > 3000;
    };
    const int left = int(qMax<qint64>(0, ms - timer.elapsed()));
    if (image.isNull() || !hexGrabWhenSettled(WId(w), area, machineShown, image, left)) {
        qWarning("no machine in the 3D view of the window: blue %d, grey %d", blue, grey);
        return QImage();
    }
    return image;
}

inline bool JourneyRun::closeAndWait(XClient &x, int *boxes)
{
    const bool ended = hexCloseAndWait(x, *process, hexx::kMainTitle, boxes);
    read();
    return ended;
}
