// The demo machine's colours as the 3D view shows them after lighting, for
// the render tests: a frame that holds only the grid or the overlay texts has
// none of them where the machine is drawn.
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <QtGlobal>

#include <functional>

// The blue of the platforms.
inline bool hexIsPlatformBlue(QRgb c)
{
    return qBlue(c) > qRed(c) + 40 && qBlue(c) > qGreen(c) + 20;
}

// The grey-blue of the actuators: bluer than the neutral grey floor, less
// than the platform's blue.
inline bool hexIsActuatorGrey(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    return b - r >= 8 && b - r < 45 && r > 90 && qAbs(g - (r + b) / 2) < 20;
}

// Counts the machine's pixels within area of image.
inline void hexCountMachinePixels(const QImage &image, const QRect &area, int &blue, int &grey)
{
    blue = grey = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRect inside = area.intersected(rgb.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb c = rgb.pixel(x, y);
            blue += hexIsPlatformBlue(c);
            grey += hexIsActuatorGrey(c);
        }
    }
}

// Grabs the X window (the GL content included) until a grab shows what
// shows() asks for and agrees within area with the grab before it, and keeps
// that one in image: a frame that already shows the machine can still be one
// from before the latest scene changes reached the renderer, which draws on
// demand and stops once the scene holds still. False after ms, image then
// holding the last grab, the one shows() saw last.
inline bool hexGrabWhenSettled(WId window, const QRect &area,
                               const std::function<bool(const QImage &)> &shows, QImage &image,
                               int ms)
{
    QElapsedTimer timer;
    timer.start();
    QImage previous;
    for (;;) {
        QCoreApplication::processEvents();
        image = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
        const bool shown = shows(image);
        if (shown && !previous.isNull() && image.copy(area) == previous.copy(area))
            return true;
        if (timer.elapsed() > ms)
            return false;
        previous = image;
        QTest::qWait(50); // a frame or more between two grabs
    }
}
