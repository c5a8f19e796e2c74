// The real main window on the demo model, for the position-controller,
// set-up and model tests; and an independent computation of what the
// window should show (kin_reference.h's plain engine, hand constants).
#pragma once

#include "app/cl_mainwindow.h"
#include "core/appconfig.h"
#include "core/cl_simulationmode.h"
#include "gui/cl_custompositionwidget.h"
#include "gui/cl_generic.h"
#include "gui/cl_guimanager.h"
#include "gui/ctkrangeslider.h"
#include "hexdemo.h"
#include "hextest.h"
#include "kin_reference.h"
#include "scene3d/cl_scenemodifier.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace mw {

// Soft-limit offsets of the demo model (VEKO.txt, field 135: 0.5 mm and
// 0.0017453293 rad), in mm and degrees.
constexpr double kSoftOffset[6] = {0.5, 0.5, 0.5, 0.1, 0.1, 0.1};
// Its workspace (fields 126 and 127): +-30, +-30, +-20 mm, +-15, +-15, +-20 deg.
constexpr double kWorkspace[6] = {30, 30, 20, 15, 15, 20};
// Maximum payload (field 124), kg.
constexpr double kPayloadMax = 10;

inline CL_MainWindow *openWindow()
{
    if (!hexInstallDemo())
        return nullptr;
    initConfig();
    CL_Generic::pb_fn_InitGenericTexts();
    auto *w = new CL_MainWindow(nullptr);
    QSignalSpy loaded(w->pb_fn_GetSceneModifier(), &CL_SceneModifier::pb_sg_ModelLoaded);
    w->show();
    if (!loaded.wait(HEX_HANG_MS))
        return nullptr;
    QCoreApplication::processEvents();
    return w;
}

// Types text into a field and presses Return, as the user does.
inline void type(QLineEdit *field, const QString &text)
{
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// The timeout only fails a hang: a motion lasts its time however slow the
// machine is.
inline bool waitMotionEnd(int ms = 60000)
{
    return QTest::qWaitFor([] { return !CL_SimulationMode::pb_fn_GetInstance()->pb_fn_IsMoving(); },
                           ms);
}

// The equivalent of an angle nearest a reference, written from its
// definition (the angle modulo one turn, or that minus/plus a turn).
inline double nearestAngle(double reference, double angle)
{
    const double a = std::fmod(angle, 360.0);
    const double b = a < 0 ? a + 360.0 : a - 360.0;
    return std::fabs(reference - b) >= std::fabs(reference - a) ? a : b;
}

// Status bits of a pose by the plain reference engine.
inline int referenceStatus(const float pose[6])
{
    CL_KinematicCalcul *e = CL_KinematicCalcul::pb_fn_GetInstance();
    double torsions[6];
    for (int i = 0; i < 6; ++i)
        torsions[i] = e->referenceTorsions[i];
    ST_KINEMATIC_RESULT r;
    kinref::checkPose(*e, torsions, r, pose);
    return r.status;
}

// The twelve range texts (min, max per axis) for a valid pose: the
// reference search, the soft-limit offsets, the zero command and the
// pose's own value inside.
inline QStringList referenceRangeTexts(const float pose[6], const double home[6],
                                       const double *offsets = kSoftOffset)
{
    CL_KinematicCalcul *e = CL_KinematicCalcul::pb_fn_GetInstance();
    double torsions[6];
    for (int i = 0; i < 6; ++i)
        torsions[i] = e->referenceTorsions[i];
    QStringList texts;
    for (int i = 0; i < 6; ++i) {
        double lo = kinref::travelLimit(*e, torsions, i, false, pose) + offsets[i];
        double hi = kinref::travelLimit(*e, torsions, i, true, pose) - offsets[i];
        double present = pose[i];
        if (i > 2) {
            lo = nearestAngle(0, lo);
            hi = nearestAngle(0, hi);
            present = nearestAngle(0, present);
        }
        texts << QString::number(std::min({home[i], present, lo}), 'f', 1)
              << QString::number(std::max({home[i], present, hi}), 'f', 1);
    }
    return texts;
}

// Whether a label shows the named icon of the 3D-view resources.
inline bool showsIcon(const QLabel *label, const QString &name)
{
    const QImage expected =
        QPixmap(":/resources/windows/sub_win_3d_view/" + name + ".png").toImage();
    return !expected.isNull() && label->pixmap(Qt::ReturnByValue).toImage() == expected;
}

// Whether a widget, as drawn, holds a pixel of exactly this colour.
inline bool drawsColour(QWidget *widget, const QColor &colour)
{
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                return true;
    return false;
}

} // namespace mw
