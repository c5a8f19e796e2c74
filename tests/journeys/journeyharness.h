// Shared pieces of the end-to-end journeys: where screenshots go, a second
// model built from the demo model's text, and waiting on the event loop.
#pragma once

#include "hextest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTextStream>
#include <QWidget>

// Screenshots of the journeys, in build/test-artifacts/ (HEX_TEST_ARTIFACTS).
inline QString hexArtifactPath(const QString &name)
{
    QString dir = QString::fromLocal8Bit(qgetenv("HEX_TEST_ARTIFACTS"));
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    return dir + "/" + name + ".png";
}

// Grabs the X window from the server, so the GL-drawn 3D view is in the
// picture (a widget grab leaves it black). Returns the image saved.
inline QImage hexSaveWindowShot(WId window, const QString &name)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QImage image = screen ? screen->grabWindow(window).toImage() : QImage();
    if (!image.isNull())
        image.save(hexArtifactPath(name));
    return image;
}

// Number of distinct colours in a rectangle of the image: a window drawn
// with its panels, fields and a shaded machine has hundreds, a blank or
// black area one or two.
inline int hexColourCount(const QImage &image, const QRect &area)
{
    QSet<QRgb> colours;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2)
            colours.insert(image.pixel(x, y) & 0xffffff);
    return colours.size();
}

// A second model, "TARN": the demo model's text with another product name
// and wider translation limits (+-40 mm instead of +-30 mm), built by the
// project's own model tool. Shares the demo model's meshes.
inline QString hexBuildSecondModel(const QString &tool, const QString &folder, QString *error)
{
    QFile in(hexSourcePath("data/models/VEKO.txt"));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = "cannot read the demo model text";
        return QString();
    }
    QStringList lines = QString::fromUtf8(in.readAll()).split('\n');
    for (QString &line : lines) {
        if (line.startsWith("sProductName\t"))
            line = "sProductName\tTARN";
        else if (line.startsWith("sLabel\t"))
            line = "sLabel\tTARN second test hexapod";
        else if (line.startsWith("aMvt_Limit_mTp_Inf\t"))
            line.replace("-0.03\t-0.03\t", "-0.04\t-0.04\t");
        else if (line.startsWith("aMvt_Limit_mTp_Sup\t"))
            line.replace("0.03\t0.03\t", "0.04\t0.04\t");
    }
    QDir().mkpath(folder);
    const QString text = folder + "/TARN.txt";
    QFile out(text);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text) ||
        out.write(lines.join('\n').toUtf8()) < 0) {
        *error = "cannot write the second model text";
        return QString();
    }
    out.close();
    const QString model = folder + "/TARN.vqm";
    QProcess build;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TALORYN_DATA_DIR", folder + "/tooldata");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LSAN_OPTIONS", "detect_leaks=0");
    build.setProcessEnvironment(env);
    build.setProcessChannelMode(QProcess::MergedChannels);
    build.start(tool, {text, model});
    if (!build.waitForFinished(30000) || build.exitCode() != 0 || !QFile::exists(model)) {
        *error = "model tool failed: " + QString::fromLocal8Bit(build.readAll());
        return QString();
    }
    return model;
}
