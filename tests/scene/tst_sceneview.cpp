// Camera record, preset views, zoom and its bounds, projection, aspect ratio,
// overlay, turntable, display switches, grid, the two user objects, and the
// parts of the machine's placement that follow the model's twists, joints and
// height above the floor.
#include "core/appconfig.h"
#include "core/cl_kinematiccalcul.h"
#include "core/cl_kinematicfile.h"
#include "core/projectrecord.h"
#include "core/vqmwriter.h"
#include "gui/cl_popupmanager.h"
#include "hextest.h"
#include "scene3d/cl_3darrow.h"
#include "scene3d/cl_3dcoordsystem.h"
#include "scene3d/cl_3ddebug.h"
#include "scene3d/cl_3dhexapode.h"
#include "scene3d/cl_3dobject.h"
#include "scene3d/cl_3dsphere.h"
#include "scene3d/cl_3dtext.h"
#include "scenetestutil.h"

#include <QTimer>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QDiffuseSpecularMaterial>
#include <Qt3DExtras/QPhongAlphaMaterial>
#include <Qt3DExtras/QPlaneMesh>
#include <Qt3DExtras/QTextureMaterial>
#include <Qt3DRender/QAbstractTexture>
#include <Qt3DRender/QCameraLens>
#include <Qt3DRender/QMesh>
#include <Qt3DRender/QTexture>
#include <QtMath>

#include <cmath>
#include <limits>

namespace {

// The tolerance is relative once |b| is over 1. For example, with |b| = 15.45 and tol 1e-4, a
// distance up to about 0.0015 still passes.
bool nearV(const QVector3D &a, const QVector3D &b, float tol = 1e-4f)
{
    return (a - b).length() <= tol * qMax(1.0f, b.length());
}

// Eight significant digits keep failure messages precise enough to see float-sized misses.
QString text(const QVector3D &v)
{
    return QStringLiteral("(%1, %2, %3)")
        .arg(v.x(), 0, 'g', 8)
        .arg(v.y(), 0, 'g', 8)
        .arg(v.z(), 0, 'g', 8);
}

// All fourteen display switches are set on. Fields not named keep the values ST_APP_CONFIG gives
// them.
ST_APP_CONFIG allOn()
{
    ST_APP_CONFIG c;
    c._3D_Floor = c._3D_MachineCS = c._3D_PlatformCS = c._3D_UserCS = c._3D_ObjectCS = true;
    c._3D_PlayloadCOG = c._3D_FixedPlatform = c._3D_MobilePlatform = c._3D_Actuator = true;
    c._3D_GravityVct = c._3D_Description = c._3D_ProjectParameters = c._3D_Position = true;
    c._3D_Advanced = true;
    return c;
}

// v turned by angle (radians) about the unit axis k, written out by hand.
QVector3D turned(const QVector3D &v, const QVector3D &k, double angle)
{
    // This is the Rodrigues formula, and k must have unit length. Example: v = (1,0,0), k = Z,
    // angle π/2 gives c = 0, s = 1, and the result is Z×v = (0,1,0).
    const float c = float(std::cos(angle)), s = float(std::sin(angle));
    return v * c + QVector3D::crossProduct(k, v) * s + k * QVector3D::dotProduct(k, v) * (1.0f - c);
}

// v turned by the shortest arc that takes the unit vector a onto the unit vector b.
QVector3D shortestArc(const QVector3D &v, const QVector3D &a, const QVector3D &b)
{
    const QVector3D axis = QVector3D::crossProduct(a, b);
    // When the cross product is shorter than 1e-6, v comes back unchanged.
    if (axis.length() < 1e-6f)
        return v;
    // atan2 of |a×b| and a·b gives the angle between the unit vectors in [0, π]. It stays stable
    // near 0, where acos would lose precision.
    return turned(v, axis.normalized(),
                  std::atan2(double(axis.length()), double(QVector3D::dotProduct(a, b))));
}

// Homogeneous transform of a pose (mm, degrees), R = Rz(c)·Ry(b)·Rx(a).
QMatrix4x4 poseMatrix(const double p[6])
{
    // Angles p[3..5] are in degrees. p[3] turns about X, p[4] about Y and p[5] about Z.
    const double a = qDegreesToRadians(p[3]), b = qDegreesToRadians(p[4]),
                 c = qDegreesToRadians(p[5]);
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b),
                 cc = std::cos(c), sc = std::sin(c);
    // QMatrix4x4 takes its sixteen values row by row. The rotation fills the upper 3×3, the
    // translation p[0..2] goes in the last column, and the bottom row is 0 0 0 1.
    return QMatrix4x4(float(cb * cc), float(cc * sb * sa - ca * sc), float(sc * sa + cc * sb * ca),
                      float(p[0]), float(cb * sc), float(ca * cc + sb * sc * sa),
                      float(sb * sc * ca - cc * sa), float(p[1]), float(-sb), float(cb * sa),
                      float(ca * cb), float(p[2]), 0, 0, 0, 1);
}

// Leg i of a 3 x 6 field stored row by row, as the model file holds it.
QVector3D leg(const QStringList &values, int i, float factor = 1.0f)
{
    // For leg 2, x is at index 2, y at 8 and z at 14. An index past the end gives an empty string,
    // which toFloat turns into 0.
    return factor * QVector3D(values.value(i).toFloat(), values.value(i + 6).toFloat(),
                              values.value(i + 12).toFloat());
}

QVector3D axisOf(const QMatrix4x4 &m, const QVector3D &local)
{
    // mapVector drops the translation, so the result is just the direction the local axis points
    // in the transform's parent space.
    return m.mapVector(local);
}

void writeCube(const QString &path)
{
    // The parent folder is created first, since QFile does not create folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Text);
    // The file has four vertices and four triangles, with 1-based OBJ indices. That is enough
    // geometry for the loader to accept.
    f.write("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 2 4\nf 1 3 4\nf 2 3 4\n");
}

} // namespace

// Tests of CL_SceneModifier's camera, overlay, display switches, grid, user objects and machine
// placement. Each builds its own scenetest::Scene, and most use the demo model VEKO.
class TST_SceneView : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function. Resetting the global project lets each test start at zoom
    // 1, as zoom() checks first.
    void init() { G_Project = ST_PROJECT(); }

    void presetViews_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QVector3D>("position");
        // s = sqrt(15.454813² / 3) = 8.922835..., written with 6 digits.
        QTest::newRow("default") << "pb_sl_cameraMiddle" << QVector3D(8.92284f, 8.92284f, 8.92284f);
        // The top view stands 0.1 off the vertical in x, with the full distance 15.4548 in z.
        QTest::newRow("top, beside the centre")
            << "pb_sl_cameraUp" << QVector3D(0.1f, 0.0f, 15.4548f);
        // The side and front views stand at height 1.3 and distance 15.4548 along X and along Y.
        QTest::newRow("side") << "pb_sl_cameraLeft" << QVector3D(15.4548f, 0.0f, 1.3f);
        QTest::newRow("front") << "pb_sl_cameraRight" << QVector3D(0.0f, 15.4548f, 1.3f);
    }

    void presetViews()
    {
        QFETCH(QString, slot);
        QFETCH(QVector3D, position);
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        // Zoom 3 and a 40-degree turntable are set first, so the preset view's reset of both is
        // visible.
        sm->pb_fn_SetZoom(3.0f);
        sm->turntableTransform->setRotationZ(40.0f);
        sm->turntableAngle = 40.0f;

        // The slot is found by name, so it must be invokable through the meta-object system.
        QVERIFY(QMetaObject::invokeMethod(sm, slot.toLatin1().constData()));
        QVERIFY2(nearV(scene.camera->position(), position),
                 qPrintable(text(scene.camera->position())));
        QVERIFY(nearV(scene.camera->viewCenter(), QVector3D(0, 0, 1.25f)));
        QCOMPARE(scene.camera->upVector(), QVector3D(0, 0, 1));
        QCOMPARE(G_Project._3D_Zoom, 1.0f);
        QCOMPARE(sm->zoomTransform->scale(), 1.0f);
        QCOMPARE(sm->turntableAngle, 0.0f);
        QCOMPARE(sm->turntableTransform->rotationZ(), 0.0f);

        // The camera record has six strings. Index 5 is the view centre's z, 1.25, printed with
        // nine decimals.
        const ST_CAMERA_INFOS infos = sm->pb_fn_GetCameraInfos();
        QCOMPARE(infos.size(), 6);
        QCOMPARE(infos.at(5), QStringLiteral("1.250000000"));
    }

    void axisClicks()
    {
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        // Axis 0 gives the side view, axis 1 the front and axis 2 the top.
        QVERIFY(QMetaObject::invokeMethod(sm, "pv_sl_AxisClicked", Q_ARG(int, 0)));
        QVERIFY(nearV(scene.camera->position(), QVector3D(15.4548f, 0, 1.3f)));
        QVERIFY(QMetaObject::invokeMethod(sm, "pv_sl_AxisClicked", Q_ARG(int, 1)));
        QVERIFY(nearV(scene.camera->position(), QVector3D(0, 15.4548f, 1.3f)));
        QVERIFY(QMetaObject::invokeMethod(sm, "pv_sl_AxisClicked", Q_ARG(int, 2)));
        QVERIFY(nearV(scene.camera->position(), QVector3D(0.1f, 0, 15.4548f)));
        // An index of -1 matches no axis, so the camera stays in the top view from the previous
        // click.
        QVERIFY(QMetaObject::invokeMethod(sm, "pv_sl_AxisClicked", Q_ARG(int, -1)));
        QVERIFY(nearV(scene.camera->position(), QVector3D(0.1f, 0, 15.4548f)));
    }

    void cameraRecord()
    {
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        // Zoom is set to 1 because the view centre scales with zoom (see zoomBoundsAndCamera). At
        // 1 the values come back exactly as written.
        G_Project._3D_Zoom = 1.0f;
        // The order is position x, y, z, then view centre x, y, z, as the two checks below show.
        sm->pb_fn_SetCameraInfos(QStringList{"1.5", "-2", "3", "0", "0.5", "1"});
        QCOMPARE(scene.camera->position(), QVector3D(1.5f, -2, 3));
        QCOMPARE(scene.camera->viewCenter(), QVector3D(0, 0.5f, 1));
        QCOMPARE(sm->pb_fn_GetCameraInfos(),
                 (QStringList{"1.500000000", "-2.000000000", "3.000000000", "0.000000000",
                              "0.500000000", "1.000000000"}));

        // The kept camera is re-applied after a default one.
        sm->keptCamera = QStringList{"4", "4", "4", "0", "0", "0"};
        sm->pb_sl_ReloadCameraInfos();
        QCOMPARE(scene.camera->position(), QVector3D(4, 4, 4));
        // Nothing kept yet: the default camera of a fresh project.
        sm->keptCamera.clear();
        sm->pb_sl_ReloadCameraInfos();
        // This fresh-project default at (11, 11, 11) differs from the middle preset view at about
        // 8.92 on each axis.
        QCOMPARE(scene.camera->position(), QVector3D(11, 11, 11));
        QCOMPARE(scene.camera->viewCenter(), QVector3D(0, 0, 1.25f));
    }

    void zoom_data()
    {
        QTest::addColumn<bool>("zoomIn");
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("expected");
        // Each unit of value steps the zoom by 0.05: in by 2 gives 1 + 2 × 0.05 = 1.1.
        QTest::newRow("in by 2") << true << 2.0f << 1.1f;
        QTest::newRow("out by 2") << false << 2.0f << 0.9f;
        QTest::newRow("in by 1") << true << 1.0f << 1.05f;
        // 1 - 25 x 0.05 would be -0.25: held at the lowest zoom a project may hold.
        QTest::newRow("out past zero") << false << 25.0f << 1e-05f;
        // 1 - 20 × 0.05 = 0 exactly, which is also held at 1e-05 rather than left at zero.
        QTest::newRow("out to exactly zero") << false << 20.0f << 1e-05f;
    }

    void zoom()
    {
        QFETCH(bool, zoomIn);
        QFETCH(float, value);
        QFETCH(float, expected);
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        // This relies on init() having reset the project.
        QCOMPARE(G_Project._3D_Zoom, 1.0f);
        sm->pb_sl_ZoomChanged(zoomIn, value);
        QVERIFY(qAbs(G_Project._3D_Zoom - expected) < 1e-6f);
        QVERIFY(qAbs(sm->zoomTransform->scale() - expected) < 1e-6f);
        QVERIFY(G_Project._3D_Zoom > 0.0f);
        // The six labels outside the scaled scene keep their size: scale 0.15 · zoom.
        const QList<CL_3DText *> labels = {sm->machineFrame->nameLabel,  sm->userFrame->nameLabel,
                                           sm->platformFrame->nameLabel, sm->objectFrame->nameLabel,
                                           sm->cogMarker->label,         sm->gravityLabel};
        // The labels are compared through G_DisplayScale, so the check holds whatever display
        // scale is in force.
        for (CL_3DText *label : labels)
            QVERIFY(qAbs(label->outerTransform->scale() - 0.15f * expected / G_DisplayScale) <
                    1e-6f);
    }

    void zoomBoundsAndCamera()
    {
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        const QVector3D p0 = scene.camera->position();
        const QVector3D c0 = scene.camera->viewCenter(); // (0, 0, 1.25)

        // Doubling the zoom doubles the view centre and moves the camera by
        // the same step, so the same scene point stays in view.
        sm->pb_fn_SetZoom(2.0f);
        // c0 is (0, 0, 1.25). At zoom 2 the centre is (0, 0, 2.5), and the camera is p0 + (0, 0,
        // 1.25).
        QVERIFY(nearV(scene.camera->viewCenter(), 2.0f * c0));
        QVERIFY(nearV(scene.camera->position(), p0 + c0));
        // Setting the same zoom again must not compound: the centre and position stay where zoom 2
        // first put them.
        sm->pb_fn_SetZoom(2.0f);
        QVERIFY(nearV(scene.camera->viewCenter(), 2.0f * c0));
        QVERIFY(nearV(scene.camera->position(), p0 + c0));

        // Zoom is held between 1e-05 and 100000. Zero, a negative value and 1e9 are each clamped.
        sm->pb_fn_SetZoom(0.0f);
        QCOMPARE(G_Project._3D_Zoom, 1e-05f);
        sm->pb_fn_SetZoom(-4.0f);
        QCOMPARE(G_Project._3D_Zoom, 1e-05f);
        sm->pb_fn_SetZoom(1e9f);
        QCOMPARE(G_Project._3D_Zoom, 100000.0f);
        // Even at the largest zoom the camera position stays finite.
        QVERIFY(std::isfinite(scene.camera->position().length()));
    }

    // Object frame 20 from the origin, user frame 8: 0.25 x 20 = 5 > 1, so
    // the preset view ends at zoom 1 / 5.
    void fitZoom()
    {
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->objectHolder->transform->setTranslation(QVector3D(0, 20, 0));
        sm->userHolder->transform->setTranslation(QVector3D(8, 0, 0));
        sm->pb_sl_cameraMiddle();
        // This is the 1 / 5 from the comment above, stored in the project and in the zoom
        // transform alike.
        QVERIFY(qAbs(G_Project._3D_Zoom - 0.2f) < 1e-6f);
        QVERIFY(qAbs(sm->zoomTransform->scale() - 0.2f) < 1e-6f);
        // The labels outside the scaled scene shrink their compensation with it.
        QVERIFY(qAbs(sm->objectFrame->nameLabel->outerTransform->scale() -
                     0.15f * 0.2f / G_DisplayScale) < 1e-6f);
        QVERIFY(qAbs(sm->cogMarker->label->outerTransform->scale() -
                     0.15f * 0.2f / G_DisplayScale) < 1e-6f);

        // Frames within reach: the preset zoom of 1 stays.
        sm->objectHolder->transform->setTranslation(QVector3D(0, 3, 0));
        sm->userHolder->transform->setTranslation(QVector3D(2, 0, 0));
        // Now 0.25 × 3 = 0.75 does not exceed 1, so the top view keeps zoom 1.
        sm->pb_sl_cameraUp();
        QCOMPARE(G_Project._3D_Zoom, 1.0f);
    }

    void projection()
    {
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        QVERIFY(!sm->orthographic);
        // Each call flips between perspective and orthographic.
        sm->pb_sl_SetViewMode();
        QVERIFY(sm->orthographic);
        Qt3DRender::QCameraLens *lens = scene.camera->lens();
        QCOMPARE(lens->projectionType(), Qt3DRender::QCameraLens::OrthographicProjection);
        // The orthographic box is 4 high each way. Its width is 4 × 16/9 ≈ 7.111 each way, taken
        // from the default aspect ratio.
        QVERIFY(qAbs(lens->left() + 4.0f * 1.7777778f) < 1e-5f);
        QVERIFY(qAbs(lens->right() - 4.0f * 1.7777778f) < 1e-5f);
        QCOMPARE(lens->top(), 4.0f);
        QCOMPARE(lens->bottom(), -4.0f);
        QCOMPARE(lens->farPlane(), 1024.0f);
        // Overlay zoom 1 in orthographic mode: the indicator's arrows at 0.2.
        QVERIFY(qAbs(sm->viewIndicator->xArrow->scaleTransform->scale() - 0.2f) < 1e-6f);
        QCOMPARE(sm->positionBlock->zoom, 1.0);

        sm->pb_sl_SetViewMode();
        QVERIFY(!sm->orthographic);
        QCOMPARE(lens->projectionType(), Qt3DRender::QCameraLens::PerspectiveProjection);
        // In perspective the parameters block zoom is about 66.67. The indicator's arrow scale is
        // 0.2 divided by that value, rather than 0.2 as in orthographic mode.
        QVERIFY(qAbs(sm->parametersBlock->zoom - 66.666664) < 1e-4);
        QVERIFY(qAbs(sm->viewIndicator->xArrow->scaleTransform->scale() - 0.2f / 66.666664f) <
                1e-6f);
        QCOMPARE(scene.camera->fieldOfView(), 30.0f);
    }

    void aspectRatio()
    {
        QVERIFY(scenetest::installDemo());
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->pb_fn_BuildModelList();
        QVERIFY(scene.load("VEKO", true));

        // A collapsed view: no ratio, nothing divided by zero.
        sm->pb_fn_SetAspectRatio(800, 0);
        QCOMPARE(sm->aspectRatio, 1.7777778f);
        QVERIFY(!sm->aspectChanged);
        sm->pb_fn_SetAspectRatio(0, 600);
        QCOMPARE(sm->aspectRatio, 1.7777778f);

        // The ratio is 1000 / 500 = 2, and the change is flagged until it is consumed.
        sm->pb_fn_SetAspectRatio(1000, 500);
        QCOMPARE(sm->aspectRatio, 2.0f);
        QVERIFY(sm->aspectChanged);
        // Switching the mode consumes the flag. The box's right edge is 4 × 2 = 8.
        sm->pb_sl_SetViewMode(); // orthographic, box 4 high
        QVERIFY(!sm->aspectChanged);
        QVERIFY(qAbs(scene.camera->lens()->right() - 8.0f) < 1e-5f);

        sm->pb_fn_SetAspectRatio(600, 600);
        // Here the view indicator update consumes the flag and applies ratio 1, so both edges are
        // at 4.
        sm->pb_fn_UpdateViewIndicator();
        QVERIFY(!sm->aspectChanged);
        QVERIFY(qAbs(scene.camera->lens()->right() - 4.0f) < 1e-5f);
        QVERIFY(qAbs(scene.camera->lens()->left() + 4.0f) < 1e-5f);

        // Every label turned like the camera.
        const QQuaternion cam = scene.camera->transform()->rotation();
        QVERIFY(qFuzzyCompare(sm->userFrame->nameLabel->outerTransform->rotation(), cam));
        QVERIFY(qFuzzyCompare(sm->viewIndicator->zLabel->outerTransform->rotation(), cam));
        QVERIFY(qFuzzyCompare(sm->positionBlock->transform->rotation(), cam));
    }

    void turntable()
    {
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        QVERIFY(!sm->turntableRunning);
        sm->pb_sl_Start_HexapodRotation();
        QVERIFY(sm->turntableRunning);
        QVERIFY(sm->turntableTimer->isActive());
        // The timer fires every 33 ms.
        QCOMPARE(sm->turntableTimer->interval(), 33);

        for (int i = 0; i < 3; ++i)
            QVERIFY(QMetaObject::invokeMethod(sm, "pv_sl_RotateHexapod"));
        // Three steps give 0.99, that is 0.33 degrees per step.
        QVERIFY(qAbs(sm->turntableTransform->rotationZ() - 0.99f) < 1e-4f);
        // Not wrapped past a full turn.
        for (int i = 3; i < 1100; ++i)
            QMetaObject::invokeMethod(sm, "pv_sl_RotateHexapod");
        // Across the loop's 1100 steps, 1100 × 0.33 = 363. The angle keeps counting past 360
        // instead of wrapping to 3.
        QVERIFY(qAbs(sm->turntableAngle - 363.0f) < 0.05f);

        // A reset zeroes the angle and its transform but leaves the timer running.
        sm->pb_sl_Reset_HexapodRotation();
        QCOMPARE(sm->turntableAngle, 0.0f);
        QCOMPARE(sm->turntableTransform->rotationZ(), 0.0f);
        QVERIFY(sm->turntableRunning);
        QVERIFY(sm->turntableTimer->isActive());

        // A preset view resets the angle but leaves the turntable running.
        QMetaObject::invokeMethod(sm, "pv_sl_RotateHexapod");
        sm->pb_sl_cameraLeft();
        QCOMPARE(sm->turntableAngle, 0.0f);
        QVERIFY(sm->turntableRunning);

        // The real timer turns it too.
        QTRY_VERIFY_WITH_TIMEOUT(sm->turntableAngle > 0.5f, HEX_HANG_MS);

        // Restarting picks up the transform's angle.
        sm->pb_sl_Start_HexapodRotation();
        // Start toggles: called while running, it stops the turntable.
        QVERIFY(!sm->turntableRunning);
        QVERIFY(!sm->turntableTimer->isActive());
        sm->turntableTransform->setRotationZ(12.0f);
        // Starting again reads the transform's current 12 degrees rather than the last stored
        // angle.
        sm->pb_sl_Start_HexapodRotation();
        QCOMPARE(sm->turntableAngle, 12.0f);
        // This toggles the turntable off again, so the test ends with the timer stopped.
        sm->pb_sl_Start_HexapodRotation();
    }

    // Each switch turned off alone hides exactly the parts it names.
    void displaySwitches_data()
    {
        // Rows pair a switch name with the part keys expected hidden. An empty name is the all-on
        // baseline, where nothing is hidden.
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("all on") << "" << QStringList();
        QTest::newRow("machine frame")
            << "_3D_MachineCS" << QStringList{"machineFrame", "machineName"};
        QTest::newRow("platform frame")
            << "_3D_PlatformCS" << QStringList{"platformFrame", "platformName"};
        QTest::newRow("user frame") << "_3D_UserCS" << QStringList{"userFrame", "userName"};
        QTest::newRow("object frame") << "_3D_ObjectCS" << QStringList{"objectFrame", "objectName"};
        // The description switch hides all six name labels but leaves the frames themselves shown.
        QTest::newRow("description")
            << "_3D_Description" << QStringList{"machineName", "platformName", "userName",
                                                "objectName",  "cogName",      "gravityName"};
        QTest::newRow("mobile platform") << "_3D_MobilePlatform" << QStringList{"mobile"};
        QTest::newRow("fixed platform") << "_3D_FixedPlatform" << QStringList{"fixed"};
        QTest::newRow("actuators") << "_3D_Actuator" << QStringList{"actuators"};
        QTest::newRow("gravity") << "_3D_GravityVct" << QStringList{"gravity", "gravityName"};
        QTest::newRow("centre of gravity") << "_3D_PlayloadCOG" << QStringList{"cog", "cogName"};
        QTest::newRow("floor") << "_3D_Floor" << QStringList{"grid"};
        QTest::newRow("joint arrows") << "_3D_Advanced" << QStringList{"joints"};
        QTest::newRow("position block") << "_3D_Position" << QStringList{"position"};
        QTest::newRow("parameters block") << "_3D_ProjectParameters" << QStringList{"parameters"};
    }

    void displaySwitches()
    {
        QFETCH(QString, flag);
        QFETCH(QStringList, hidden);
        QVERIFY(scenetest::installDemo());
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->pb_fn_BuildModelList();
        QVERIFY(scene.load("VEKO", true));

        ST_APP_CONFIG config = allOn();
        // First everything off, so that turning on is checked as well.
        ST_APP_CONFIG off;
        off._3D_Floor = off._3D_MachineCS = off._3D_PlatformCS = off._3D_UserCS = off._3D_ObjectCS =
            false;
        off._3D_PlayloadCOG = off._3D_FixedPlatform = off._3D_MobilePlatform = off._3D_Actuator =
            false;
        off._3D_GravityVct = off._3D_Description = off._3D_ProjectParameters = off._3D_Position =
            off._3D_Advanced = false;
        // Every switch is turned off first. Each part then has to be turned back on by the second
        // call, so a part that never reacts to switches would fail.
        sm->pb_fn_ApplyDisplayConfig(off);

        // Each pointer goes to a field of config, so a row can clear one field by name before
        // config is applied.
        const QMap<QString, bool *> flags = {
            {"_3D_MachineCS", &config._3D_MachineCS},
            {"_3D_PlatformCS", &config._3D_PlatformCS},
            {"_3D_UserCS", &config._3D_UserCS},
            {"_3D_ObjectCS", &config._3D_ObjectCS},
            {"_3D_Description", &config._3D_Description},
            {"_3D_MobilePlatform", &config._3D_MobilePlatform},
            {"_3D_FixedPlatform", &config._3D_FixedPlatform},
            {"_3D_Actuator", &config._3D_Actuator},
            {"_3D_GravityVct", &config._3D_GravityVct},
            {"_3D_PlayloadCOG", &config._3D_PlayloadCOG},
            {"_3D_Floor", &config._3D_Floor},
            {"_3D_Advanced", &config._3D_Advanced},
            {"_3D_Position", &config._3D_Position},
            {"_3D_ProjectParameters", &config._3D_ProjectParameters}};
        // The all-on row skips this and applies config unchanged.
        if (!flag.isEmpty())
            *flags.value(flag) = false;
        sm->pb_fn_ApplyDisplayConfig(config);

        QMap<QString, QList<Qt3DCore::QNode *>> parts;
        parts["machineFrame"] = {sm->machineFrame};
        parts["machineName"] = {sm->machineFrame->nameLabel};
        parts["platformFrame"] = {sm->platformFrame};
        parts["platformName"] = {sm->platformFrame->nameLabel};
        parts["userFrame"] = {sm->userFrame};
        parts["userName"] = {sm->userFrame->nameLabel};
        parts["objectFrame"] = {sm->objectFrame};
        parts["objectName"] = {sm->objectFrame->nameLabel};
        parts["mobile"] = {sm->hexapod->mobilePlatform->entity};
        parts["fixed"] = {sm->hexapod->fixedPlatform->entity};
        for (const auto &pair : sm->hexapod->actuators)
            parts["actuators"] << pair.first->entity << pair.second->entity;
        parts["gravity"] = {sm->gravityArrow};
        parts["gravityName"] = {sm->gravityLabel};
        parts["cog"] = {sm->cogMarker};
        parts["cogName"] = {sm->cogMarker->label};
        parts["grid"] = {sm->gridEntity};
        // Twelve arrows of each kind are checked: indices 0 to 5 are at the fixed joints and 6 to
        // 11 at the mobile ones, as the placing test shows.
        for (int i = 0; i < 12; ++i)
            parts["joints"] << sm->jointAxisArrows.at(i) << sm->jointRefArrows.at(i);
        parts["position"] = {sm->positionBlock};
        parts["parameters"] = {sm->parametersBlock};

        for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
            // Each key must list at least one node, so that no part passes without being checked.
            QCOMPARE(it.value().isEmpty(), false);
            for (Qt3DCore::QNode *node : it.value())
                QVERIFY2(node->isEnabled() == !hidden.contains(it.key()), qPrintable(it.key()));
        }
        // The frames' axis letters stay hidden, the view indicator shows.
        QVERIFY(!sm->machineFrame->xLabel->isEnabled());
        QVERIFY(!sm->objectFrame->zLabel->isEnabled());
        QVERIFY(sm->viewIndicator->isEnabled());
        QVERIFY(sm->viewIndicator->yLabel->isEnabled());
    }

    // The floor texture is addressed as a compiled-in resource that Qt3D can
    // open, and the grid is rebuilt, not duplicated.
    void gridTexture()
    {
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        Qt3DCore::QEntity *first = sm->gridEntity;
        QVERIFY(first);
        // The grid hangs under the turntable entity, so it turns with the turntable.
        QCOMPARE(first->parentEntity(), sm->turntableEntity);
        // The grid sits 0.01 below the floor plane, so the base plate resting at z = 0 stays above
        // it (see basePlateRestsOnTheFloor).
        QCOMPARE(sm->gridTransform->translation(), QVector3D(0, 0, -0.01f));

        // Two planes, turned +90 and -90 degrees about X, one textured material.
        QList<float> angles;
        QSet<Qt3DExtras::QTextureMaterial *> materials;
        // Only child entities are examined. Other child nodes, such as components, are skipped.
        for (Qt3DCore::QNode *node : first->childNodes()) {
            auto *side = qobject_cast<Qt3DCore::QEntity *>(node);
            if (!side)
                continue;
            QCOMPARE(side->componentsOfType<Qt3DExtras::QPlaneMesh>().size(), 1);
            QCOMPARE(side->componentsOfType<Qt3DExtras::QPlaneMesh>().first()->width(), 15.0f);
            angles << side->componentsOfType<Qt3DCore::QTransform>().first()->rotationX();
            for (auto *m : side->componentsOfType<Qt3DExtras::QTextureMaterial>())
                materials << m;
        }
        std::sort(angles.begin(), angles.end());
        // Sorted, the angles are -90 and 90. The test needs one plane at each angle about X,
        // whichever order they come in.
        QCOMPARE(angles, (QList<float>{-90.0f, 90.0f}));
        // A set removes repeats, so both planes must share one material to get a count of 1.
        QCOMPARE(materials.size(), 1);
        Qt3DExtras::QTextureMaterial *material = *materials.begin();
        QVERIFY(material->isAlphaBlendingEnabled());
        auto *loader = qobject_cast<Qt3DRender::QTextureLoader *>(material->texture());
        QVERIFY(loader);
        const QUrl source = loader->source();
        QCOMPARE(source.scheme(), QStringLiteral("qrc"));
        // A "qrc" URL path with ":" in front is Qt's resource path for the same file. This checks
        // the texture exists in the built resources.
        QVERIFY2(QFile::exists(":" + source.path()), qPrintable(source.toString()));
        QImage image(":" + source.path());
        // A width of 529 shows the image actually decoded.
        QCOMPARE(image.width(), 529);

        sm->pb_fn_ApplyDisplayConfig(allOn());
        // Applying a display config replaces the grid entity.
        QVERIFY(sm->gridEntity != first);
        // Deferred deletions are run first, so the old grid no longer counts among the children.
        scenetest::flushDeletes();
        int grids = 0;
        // Each child holding a plane mesh counts as one grid. Exactly one must remain.
        for (Qt3DCore::QNode *child : sm->turntableEntity->childNodes()) {
            if (!child->findChildren<Qt3DExtras::QPlaneMesh *>().isEmpty())
                ++grids;
        }
        QCOMPARE(grids, 1);
    }

    void userObjectFiles()
    {
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        const QString dir = G_DataFolder + "/user";
        const QString cube = dir + "/cube.obj";
        writeCube(cube);

        QStringList popups;
        // The hook records each popup as "type:text" and answers Ok, so no dialog waits for input.
        CL_PopUpManager::pb_fn_SetPopUpHook([&popups](const ST_POPUP_RECORD &r) {
            popups << QString::number(r.type) + ":" + r.text;
            return QMessageBox::Ok;
        });

        // A false second argument targets the environment object and true targets the payload, as
        // the mesh checks show. On success the loaded path is returned.
        QCOMPARE(sm->pb_fn_LoadEnvironmentObject(cube, false), cube);
        Qt3DRender::QMesh *mesh = sm->environmentObject->mesh;
        QVERIFY(mesh);
        QCOMPARE(mesh->source(), QUrl::fromLocalFile(cube));
        QCOMPARE(sm->environmentObject->sourcePath, cube);
        QVERIFY(sm->payloadObject->mesh == nullptr);

        // The same file again: no new mesh.
        QCOMPARE(sm->pb_fn_LoadEnvironmentObject(cube, false), cube);
        // Reloading the same path keeps the same mesh pointer.
        QCOMPARE(sm->environmentObject->mesh, mesh);

        // Gone from its place: found by name in the custom folder.
        const QString custom = G_DataFolder + "/objects/_CUSTOM/moved.obj";
        writeCube(custom);
        // The folder part of the path is ignored, and the file name is looked up under
        // objects/_CUSTOM. The path found there is returned.
        QCOMPARE(sm->pb_fn_LoadEnvironmentObject("/nowhere/at/all/moved.obj", true), custom);
        QCOMPARE(sm->payloadObject->mesh->source(), QUrl::fromLocalFile(custom));

        // Nowhere at all: a warning, and the object keeps its mesh.
        QCOMPARE(sm->pb_fn_LoadEnvironmentObject(dir + "/missing.obj", true), QString());
        QCOMPARE(popups, QStringList{"2:Failed to load imported scene object: file not found!"});
        QCOMPARE(sm->payloadObject->sourcePath, custom);
        QVERIFY(sm->payloadObject->mesh);

        // A file without usable geometry (a face naming a missing vertex, an
        // empty file): refused with a warning, the object keeps its mesh.
        for (const QByteArray &broken : {QByteArray("v 0 0 0\nv 1 0 0\nf 1 2 3\n"), QByteArray()}) {
            popups.clear();
            const QString brokenPath = dir + "/broken.obj";
            QFile file(brokenPath);
            // Truncate makes the second pass replace the first file's bytes rather than keep them.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(broken);
            file.close();
            QCOMPARE(sm->pb_fn_LoadEnvironmentObject(brokenPath, true), QString());
            QCOMPARE(popups, QStringList{"2:Failed to load imported scene object: the file holds "
                                         "no usable geometry!"});
            QCOMPARE(sm->payloadObject->sourcePath, custom);
            QCOMPARE(sm->payloadObject->mesh->source(), QUrl::fromLocalFile(custom));
        }
        popups.clear();

        // No ".obj" (case counts): the mesh goes.
        QCOMPARE(sm->pb_fn_LoadEnvironmentObject(dir + "/CUBE.OBJ", false), QString());
        QVERIFY(sm->environmentObject->mesh == nullptr);
        QVERIFY(sm->environmentObject->sourcePath.isEmpty());
        // An empty path also clears the payload silently, as the popup count of 0 confirms.
        QCOMPARE(sm->pb_fn_LoadEnvironmentObject(QString(), true), QString());
        QVERIFY(sm->payloadObject->mesh == nullptr);
        QCOMPARE(popups.size(), 0);
        // The hook is cleared so it does not reach later tests.
        CL_PopUpManager::pb_fn_SetPopUpHook({});
    }

    void userObjectPlacement_data()
    {
        QTest::addColumn<bool>("isPayload");
        QTest::addColumn<bool>("frameFlag");
        QTest::addColumn<QString>("holder");
        // Together, the payload choice and the frame flag choose one of four holders: an
        // environment object goes to the machine or user frame, a payload to the platform or
        // object frame.
        QTest::newRow("environment in machine frame") << false << true << "machine";
        QTest::newRow("environment in user frame") << false << false << "user";
        QTest::newRow("payload on platform") << true << true << "platform";
        QTest::newRow("payload in object frame") << true << false << "object";
    }

    void userObjectPlacement()
    {
        QFETCH(bool, isPayload);
        QFETCH(bool, frameFlag);
        QFETCH(QString, holder);
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        const QMap<QString, CL_3DObject *> holders = {{"machine", sm->machineHolder},
                                                      {"user", sm->userHolder},
                                                      {"platform", sm->platformHolder},
                                                      {"object", sm->objectHolder}};
        CL_3DObject *object = isPayload ? sm->payloadObject : sm->environmentObject;

        // The arguments are position, three angles, the frame flag, then shown and transparent.
        // Here the object is shown and opaque.
        sm->pb_fn_SetEnvironmentObject(10, -20, 30, 15, 25, 35, frameFlag, true, false,
                                       QColor(200, 101, 50), isPayload);
        QCOMPARE(object->entity->parentEntity(), holders.value(holder)->entity);
        QCOMPARE(object->transform->translation(), QVector3D(10, -20, 30));
        // Rz about Z first, then Rx about X, then Ry about Y.
        const QQuaternion expected = QQuaternion::fromAxisAndAngle(0, 1, 0, 25) *
                                     QQuaternion::fromAxisAndAngle(1, 0, 0, 15) *
                                     QQuaternion::fromAxisAndAngle(0, 0, 1, 35);
        const QVector3D probe(1, 2, 3);
        QVERIFY(nearV(object->transform->rotation().rotatedVector(probe),
                      expected.rotatedVector(probe)));
        QVERIFY(object->opaqueMaterial);
        QCOMPARE(object->opaqueMaterial->diffuse().value<QColor>(), QColor(200, 101, 50));
        // The ambient colour is half the diffuse in integer steps: (200, 101, 50) becomes (100,
        // 50, 25).
        QCOMPARE(object->opaqueMaterial->ambient(), QColor(100, 50, 25));
        QVERIFY(object->entity->isEnabled());

        // Transparent and hidden.
        sm->pb_fn_SetEnvironmentObject(0, 0, 0, 0, 0, 0, frameFlag, false, true, QColor(0, 255, 0),
                                       isPayload);
        QVERIFY(object->transparentMaterial);
        // The material keeps its own alpha; the colour is what was asked.
        QCOMPARE(object->transparentMaterial->diffuse().rgb(), QColor(0, 255, 0).rgb());
        // Halving again: (0, 255, 0) gives an ambient of (0, 127, 0).
        QCOMPARE(object->transparentMaterial->ambient().rgb(), QColor(0, 127, 0).rgb());
        QVERIFY(!object->entity->isEnabled());
        // The other object is left alone.
        CL_3DObject *other = isPayload ? sm->environmentObject : sm->payloadObject;
        // The object not targeted stays under the scene entity.
        QCOMPARE(other->entity->parentEntity(), sm->sceneEntity);
    }

    // Body and rod twists (fields 304, 305) and the joint arrows. The whole
    // orientation of each part is worked out here from the model file's own
    // vectors with a Rodrigues turn written by hand.
    void placingTwistsAndJointArrows()
    {
        QVERIFY(scenetest::installDemo());
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->pb_fn_BuildModelList();
        QVERIFY(scene.load("VEKO", true));
        CL_KinematicCalcul *engine = CL_KinematicCalcul::pb_fn_GetInstance();
        // Zeroed user and object frames let the pose below act directly on the machine.
        setUserCoordinateSystem(0, 0, 0, 0, 0, 0);
        setObjectCoordinateSystem(0, 0, 0, 0, 0, 0);

        // The demo file is read a second time, apart from the engine, so the expected vectors come
        // from the file and not from the code under test.
        ST_PARAM_TABLE file;
        parseFormalism(file, getFormalismText(readVqmFile(scenetest::demoModelPath())));
        QVERIFY(readAllValues(file));
        // The height at zero pose is scaled by 1000, like the joint coordinates read below.
        const float h =
            1000.0f * getParamValues(file, E_PARAM_ID_dHeightInZeroPos).value(0).toFloat();
        const QStringList fixedCoord = getParamValues(file, E_PARAM_ID_aCxA_FixedJointCoord),
                          mobileCoord = getParamValues(file, E_PARAM_ID_aCxA_MobileJointCoord);
        const QStringList fixedAxis = getParamValues(file, E_PARAM_ID_aCxA_FixedJointVct1),
                          mobileAxis = getParamValues(file, E_PARAM_ID_aCxA_MobileJointVct1);
        const QStringList fixedRef = getParamValues(file, E_PARAM_ID_aCxA_FixedOrgAngleVct),
                          mobileRef = getParamValues(file, E_PARAM_ID_aCxA_MobileOrgAngleVct);

        // Twists as a model file holds them, in radians; one leg left untwisted.
        double bodyDeg[6], rodDeg[6];
        QStringList bodyRad, rodRad;
        // Body twists run 10 to 60 degrees and rod twists -25 to 0. This makes leg 5's rod
        // untwisted as well as leg 3's body.
        for (int i = 0; i < 6; ++i) {
            bodyDeg[i] = 10.0 * (i + 1);
            rodDeg[i] = -25.0 + 5.0 * i;
            // The values are stored as radians with nine decimals, the form the model file uses.
            bodyRad << QString::number(qDegreesToRadians(bodyDeg[i]), 'f', 9);
            rodRad << QString::number(qDegreesToRadians(rodDeg[i]), 'f', 9);
        }
        bodyDeg[3] = 0.0;
        bodyRad[3] = QStringLiteral("0");
        // The twists are written straight into the engine's own table. A return of 0 means
        // accepted.
        QCOMPARE(setParamValue(engine->parameterFile.paramTable,
                               E_PARAM_ID_adActuatorBody_AngleInit, QVariant(bodyRad)),
                 0);
        QCOMPARE(setParamValue(engine->parameterFile.paramTable, E_PARAM_ID_adActuatorRod_AngleInit,
                               QVariant(rodRad)),
                 0);

        // The pose is in mm and degrees: x, y, z, then the turns about X, Y and Z. The same
        // numbers go to the scene on the next line.
        const double pose[6] = {2, -3, 4, 3, -2, 10};
        sm->pb_fn_MoveHexapod(2, -3, 4, 3, -2, 10, false);
        const QMatrix4x4 M = poseMatrix(pose);
        const QVector3D up(0, 0, h), X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

        for (int i = 0; i < 6; ++i) {
            const QString leg_ = QStringLiteral(" leg %1").arg(i);
            // The base joint stays in the fixed frame. The top joint is carried by the pose
            // matrix.
            const QVector3D base = leg(fixedCoord, i, 1000.0f);
            const QVector3D top = M.map(leg(mobileCoord, i, 1000.0f));
            const QVector3D u = (top - base).normalized();

            // The meshes run along their local +Y; the alignment (Rz(-90)·Rx(90))
            // puts their local X on -Y, the twist turns it about the leg, and the
            // shortest arc from +Z to the leg carries both onto the leg.
            const QVector3D untwistedX = shortestArc(-Y, Z, u);
            const QMatrix4x4 body = sm->hexapod->actuators.at(i).first->transform->matrix();
            const QMatrix4x4 rod = sm->hexapod->actuators.at(i).second->transform->matrix();
            QVERIFY2(nearV(axisOf(body, Y), u), qPrintable("body" + leg_));
            QVERIFY2(nearV(axisOf(body, X), turned(untwistedX, u, qDegreesToRadians(bodyDeg[i]))),
                     qPrintable("body twist" + leg_ + text(axisOf(body, X))));
            QVERIFY2(nearV(axisOf(rod, Y), u), qPrintable("rod" + leg_));
            QVERIFY2(nearV(axisOf(rod, X), turned(untwistedX, u, qDegreesToRadians(rodDeg[i]))),
                     qPrintable("rod twist" + leg_ + text(axisOf(rod, X))));
            // The body's origin sits on the base joint and the rod's on the top joint. Both are
            // lifted by the height at zero pose. The looser 1e-3 tolerance allows for
            // millimetre-scale coordinates.
            QVERIFY(nearV(body.map(QVector3D()), base + up, 1e-3f));
            QVERIFY(nearV(rod.map(QVector3D()), top + up, 1e-3f));

            // Joint arrows along their local +Y, local X first put on -Z by the
            // alignment Ry(90), then the shortest arc from +Y onto the joint's vector.
            struct Expect
            {
                // Each entry holds the arrow, the direction its local Y must take, the joint it
                // must start from, and a label for failure messages.
                CL_3DArrow *arrow;
                QVector3D along;
                QVector3D at;
                const char *name;
            };
            // Fixed-side vectors are used as read. Mobile-side vectors are turned by the pose
            // matrix, so they follow the platform.
            const Expect arrows[] = {
                {sm->jointAxisArrows.at(i), leg(fixedAxis, i).normalized(), base, "fixed axis"},
                {sm->jointRefArrows.at(i), leg(fixedRef, i).normalized(), base, "fixed reference"},
                {sm->jointAxisArrows.at(i + 6), M.mapVector(leg(mobileAxis, i).normalized()), top,
                 "mobile axis"},
                {sm->jointRefArrows.at(i + 6), M.mapVector(leg(mobileRef, i).normalized()), top,
                 "mobile reference"}};
            for (const Expect &e : arrows) {
                const QMatrix4x4 m = e.arrow->transform->matrix();
                QVERIFY2(nearV(axisOf(m, Y), e.along),
                         qPrintable(e.name + leg_ + text(axisOf(m, Y))));
                QVERIFY2(nearV(axisOf(m, X), shortestArc(-Z, Y, e.along)),
                         qPrintable(e.name + leg_ + text(axisOf(m, X))));
                QVERIFY2(nearV(m.map(QVector3D()), e.at + up, 1e-3f), qPrintable(e.name + leg_));
            }
        }

        // Frames only: the joint arrows stay where they were.
        const QMatrix4x4 arrowBefore = sm->jointAxisArrows.at(8)->transform->matrix();
        // Index 8 is leg 2's mobile axis arrow. A frames-only move leaves its matrix exactly as it
        // was.
        sm->pb_fn_MoveHexapod(0, 0, 0, 0, 0, 0, true);
        QCOMPARE(sm->jointAxisArrows.at(8)->transform->matrix(), arrowBefore);

        // The machine turns for its mounting; the gravity arrow does not.
        sm->pb_fn_SetGravityVector(1, 0, 0);
        // With gravity along machine +X, the machine is mounted on its side. The gravity arrow,
        // hung on the turntable, still points down the world Z axis.
        sm->pb_fn_MoveHexapod(2, -3, 4, 3, -2, 10, false);
        QCOMPARE(sm->gravityArrow->parentEntity(), sm->turntableEntity);
        QVERIFY(nearV(axisOf(sm->gravityArrow->transform->matrix(), Y), QVector3D(0, 0, -1)));
        // Default gravity is restored before the scene goes.
        sm->pb_fn_SetGravityDown();
    }

    // The view indicator, its letters and the two information blocks, placed
    // in the camera's space and turned like the machine or like the camera.
    void overlay_data()
    {
        QTest::addColumn<bool>("orthographic");
        QTest::newRow("perspective") << false;
        QTest::newRow("orthographic") << true;
    }

    void overlay()
    {
        QFETCH(bool, orthographic);
        QVERIFY(scenetest::installDemo());
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->pb_fn_BuildModelList();
        QVERIFY(scene.load("VEKO", true));

        sm->pb_fn_SetAspectRatio(1000, 500);
        if (orthographic)
            sm->pb_sl_SetViewMode();
        // The camera is at (10, 0, 0) looking at the origin, the case the mapping below is written
        // for.
        sm->pb_fn_SetCameraInfos(QStringList{"10", "0", "0", "0", "0", "0"});
        // A 30-degree turntable and side gravity give the indicator a turn that is easy to check.
        sm->turntableTransform->setRotationZ(30.0f);
        sm->pb_fn_SetGravitySide();
        sm->pb_fn_UpdateViewIndicator();

        // Camera on +X looking at the origin with Z up: camera-space x, y, z
        // lie along world Y, Z and X, so the point (x, y, z) is (10 + z, x, y).
        auto world = [](const QVector3D &c) { return QVector3D(10.0f + c.z(), c.x(), c.y()); };
        // A is the ratio 1000 / 500. In orthographic mode every overlay offset is 70 times larger
        // than in perspective.
        const float A = 2.0f, D = 5.694019f, k = orthographic ? 70.0f : 1.0f;
        // In camera space the indicator is at (0.01k(1.4 − 2D), 0.01k(1.25 − D), −0.22k), which is
        // then turned into world coordinates.
        const QVector3D indicator = world(0.01f * k * QVector3D(1.4f - A * D, 1.25f - D, -22.0f));
        // The perspective overlay sits 0.2 in front of a camera 10 away: compare
        // to a few float steps, not to a share of the distance.
        const float fine = 2e-6f;
        const QVector3D at = sm->viewIndicator->transform->translation();
        QVERIFY2(nearV(at, indicator, fine), qPrintable(text(at) + " vs " + text(indicator)));

        // The machine's axes as the view shows them: -90 degrees about Y for
        // the side mounting, then the turntable's 30 degrees about Z.
        const float c30 = std::sqrt(3.0f) / 2.0f;
        const QVector3D axes[3] = {QVector3D(0, 0, 1), QVector3D(-0.5f, c30, 0),
                                   QVector3D(-c30, -0.5f, 0)};
        const QQuaternion turn = sm->viewIndicator->transform->rotation();
        QVERIFY(nearV(turn.rotatedVector(QVector3D(1, 0, 0)), axes[0]));
        QVERIFY(nearV(turn.rotatedVector(QVector3D(0, 1, 0)), axes[1]));
        QVERIFY(nearV(turn.rotatedVector(QVector3D(0, 0, 1)), axes[2]));
        // Axis letters stand one unit past the indicator in orthographic mode and 0.015 in
        // perspective, along each turned axis.
        const float e = orthographic ? 1.0f : 0.015f;
        QVERIFY(nearV(sm->viewIndicator->xLabel->outerTransform->translation(),
                      indicator + e * axes[0], fine));
        QVERIFY(nearV(sm->viewIndicator->yLabel->outerTransform->translation(),
                      indicator + e * axes[1], fine));
        QVERIFY(nearV(sm->viewIndicator->zLabel->outerTransform->translation(),
                      indicator + e * axes[2], fine));

        // The parameters block sits on the left towards the top, and the position block on the
        // right towards the bottom. Both are at the indicator's depth.
        QVERIFY(nearV(sm->parametersBlock->transform->translation(),
                      world(0.01f * k * QVector3D(0.1f - A * D, D - 0.45f, -22.0f)), fine));
        QVERIFY(nearV(sm->positionBlock->transform->translation(),
                      world(0.01f * k * QVector3D(A * D - 2.4f, 2.0f - D, -22.0f)), fine));

        // Blocks and labels face the camera: their +Z back towards it, +Y up.
        const QList<QQuaternion> facing = {sm->parametersBlock->transform->rotation(),
                                           sm->positionBlock->transform->rotation(),
                                           sm->viewIndicator->xLabel->outerTransform->rotation(),
                                           sm->objectFrame->nameLabel->outerTransform->rotation(),
                                           sm->gravityLabel->outerTransform->rotation()};
        for (const QQuaternion &q : facing) {
            // With the camera on +X, a camera-facing item points its +Z along world +X and its +Y
            // along world Z.
            QVERIFY(nearV(q.rotatedVector(QVector3D(0, 0, 1)), QVector3D(1, 0, 0)));
            QVERIFY(nearV(q.rotatedVector(QVector3D(0, 1, 0)), QVector3D(0, 0, 1)));
        }
        sm->pb_fn_SetGravityDown();
    }

    // The fixed platform stands on the floor: the machine frame is lifted by
    // the model's height at zero pose, so the underside of the base mesh lands
    // on the floor plane, just above the grid, which must not cross the plate.
    void basePlateRestsOnTheFloor()
    {
        QVERIFY(scenetest::installDemo());
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->pb_fn_BuildModelList();
        QVERIFY(scene.load("VEKO", true));

        QFile obj(scenetest::demoMeshFolder() + "/fixed_platform.obj");
        QVERIFY(obj.open(QIODevice::ReadOnly | QIODevice::Text));
        // This scans the OBJ vertex lines ("v x y z") for the lowest z of the base mesh.
        float lowest = std::numeric_limits<float>::max();
        while (!obj.atEnd()) {
            const QList<QByteArray> items = obj.readLine().simplified().split(' ');
            if (items.size() >= 4 && items.at(0) == "v")
                lowest = qMin(lowest, items.at(3).toFloat());
        }
        // A negative lowest z means the mesh reaches below its origin, so without the lift it
        // would sink into the floor.
        QVERIFY(lowest < 0.0f);

        // The model transform times the platform's transform gives world coordinates of the mesh's
        // points.
        const QMatrix4x4 placed =
            sm->modelTransform->matrix() * sm->hexapod->fixedPlatform->transform->matrix();
        const float underside = placed.map(QVector3D(0, 0, lowest)).z();
        const float grid = sm->gridTransform->translation().z();
        // The underside must land on z = 0 within 1e-3.
        QVERIFY2(qAbs(underside) < 1e-3f, qPrintable(QString::number(underside)));
        // The underside must also stay above the grid, which sits at -0.01.
        QVERIFY2(underside > grid,
                 qPrintable(QString::number(underside) + " grid " + QString::number(grid)));
    }
};

HEX_TEST_MAIN(TST_SceneView)
#include "tst_sceneview.moc"
