// Camera record, preset views, zoom and its bounds, projection, aspect ratio,
// turntable, display switches, grid and the two user objects.
#include "hextest.h"
#include "scenetestutil.h"

#include "core/appconfig.h"
#include "core/projectrecord.h"
#include "gui/cl_popupmanager.h"
#include "scene3d/cl_3darrow.h"
#include "scene3d/cl_3dcoordsystem.h"
#include "scene3d/cl_3ddebug.h"
#include "scene3d/cl_3dhexapode.h"
#include "scene3d/cl_3dobject.h"
#include "scene3d/cl_3dsphere.h"
#include "scene3d/cl_3dtext.h"

#include <QTimer>
#include <QtMath>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QDiffuseSpecularMaterial>
#include <Qt3DExtras/QPhongAlphaMaterial>
#include <Qt3DExtras/QPlaneMesh>
#include <Qt3DExtras/QTextureMaterial>
#include <Qt3DRender/QAbstractTexture>
#include <Qt3DRender/QCameraLens>
#include <Qt3DRender/QMesh>
#include <Qt3DRender/QTexture>

namespace {

bool nearV(const QVector3D &a, const QVector3D &b, float tol = 1e-4f)
{
    return (a - b).length() <= tol * qMax(1.0f, b.length());
}

QString text(const QVector3D &v)
{
    return QStringLiteral("(%1, %2, %3)").arg(v.x(), 0, 'g', 8).arg(v.y(), 0, 'g', 8).arg(v.z(), 0, 'g', 8);
}

ST_APP_CONFIG allOn()
{
    ST_APP_CONFIG c;
    c._3D_Floor = c._3D_MachineCS = c._3D_PlatformCS = c._3D_UserCS = c._3D_ObjectCS = true;
    c._3D_PlayloadCOG = c._3D_FixedPlatform = c._3D_MobilePlatform = c._3D_Actuator = true;
    c._3D_GravityVct = c._3D_Description = c._3D_ProjectParameters = c._3D_Position = true;
    c._3D_Advanced = true;
    return c;
}

void writeCube(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Text);
    f.write("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 2 4\nf 1 3 4\nf 2 3 4\n");
}

} // namespace

class TST_SceneView : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        G_Project = ST_PROJECT();
    }

    void presetViews_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QVector3D>("position");
        // s = sqrt(15.454813² / 3) = 8.922835..., written with 6 digits.
        QTest::newRow("default") << "pb_sl_cameraMiddle" << QVector3D(8.92284f, 8.92284f, 8.92284f);
        QTest::newRow("top, beside the centre") << "pb_sl_cameraUp" << QVector3D(0.1f, 0.0f, 15.4548f);
        QTest::newRow("side") << "pb_sl_cameraLeft" << QVector3D(15.4548f, 0.0f, 1.3f);
        QTest::newRow("front") << "pb_sl_cameraRight" << QVector3D(0.0f, 15.4548f, 1.3f);
    }

    void presetViews()
    {
        QFETCH(QString, slot);
        QFETCH(QVector3D, position);
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        sm->pb_fn_SetZoom(3.0f);
        sm->turntableTransform->setRotationZ(40.0f);
        sm->turntableAngle = 40.0f;

        QVERIFY(QMetaObject::invokeMethod(sm, slot.toLatin1().constData()));
        QVERIFY2(nearV(scene.camera->position(), position), qPrintable(text(scene.camera->position())));
        QVERIFY(nearV(scene.camera->viewCenter(), QVector3D(0, 0, 1.25f)));
        QCOMPARE(scene.camera->upVector(), QVector3D(0, 0, 1));
        QCOMPARE(G_Project._3D_Zoom, 1.0f);
        QCOMPARE(sm->zoomTransform->scale(), 1.0f);
        QCOMPARE(sm->turntableAngle, 0.0f);
        QCOMPARE(sm->turntableTransform->rotationZ(), 0.0f);

        const ST_CAMERA_INFOS infos = sm->pb_fn_GetCameraInfos();
        QCOMPARE(infos.size(), 6);
        QCOMPARE(infos.at(5), QStringLiteral("1.250000000"));
    }

    void axisClicks()
    {
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        QVERIFY(QMetaObject::invokeMethod(sm, "pv_sl_AxisClicked", Q_ARG(int, 0)));
        QVERIFY(nearV(scene.camera->position(), QVector3D(15.4548f, 0, 1.3f)));
        QVERIFY(QMetaObject::invokeMethod(sm, "pv_sl_AxisClicked", Q_ARG(int, 1)));
        QVERIFY(nearV(scene.camera->position(), QVector3D(0, 15.4548f, 1.3f)));
        QVERIFY(QMetaObject::invokeMethod(sm, "pv_sl_AxisClicked", Q_ARG(int, 2)));
        QVERIFY(nearV(scene.camera->position(), QVector3D(0.1f, 0, 15.4548f)));
        QVERIFY(QMetaObject::invokeMethod(sm, "pv_sl_AxisClicked", Q_ARG(int, -1)));
        QVERIFY(nearV(scene.camera->position(), QVector3D(0.1f, 0, 15.4548f)));
    }

    void cameraRecord()
    {
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        G_Project._3D_Zoom = 1.0f;
        sm->pb_fn_SetCameraInfos(QStringList{"1.5", "-2", "3", "0", "0.5", "1"});
        QCOMPARE(scene.camera->position(), QVector3D(1.5f, -2, 3));
        QCOMPARE(scene.camera->viewCenter(), QVector3D(0, 0.5f, 1));
        QCOMPARE(sm->pb_fn_GetCameraInfos(),
                 (QStringList{"1.500000000", "-2.000000000", "3.000000000", "0.000000000", "0.500000000", "1.000000000"}));

        // The kept camera is re-applied after a default one.
        sm->keptCamera = QStringList{"4", "4", "4", "0", "0", "0"};
        sm->pb_sl_ReloadCameraInfos();
        QCOMPARE(scene.camera->position(), QVector3D(4, 4, 4));
        // Nothing kept yet: the default camera of a fresh project.
        sm->keptCamera.clear();
        sm->pb_sl_ReloadCameraInfos();
        QCOMPARE(scene.camera->position(), QVector3D(11, 11, 11));
        QCOMPARE(scene.camera->viewCenter(), QVector3D(0, 0, 1.25f));
    }

    void zoom_data()
    {
        QTest::addColumn<bool>("zoomIn");
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("expected");
        QTest::newRow("in by 2") << true << 2.0f << 1.1f;
        QTest::newRow("out by 2") << false << 2.0f << 0.9f;
        QTest::newRow("in by 1") << true << 1.0f << 1.05f;
        // 1 - 25 x 0.05 would be -0.25: held at the lowest zoom a project may hold.
        QTest::newRow("out past zero") << false << 25.0f << 1e-05f;
        QTest::newRow("out to exactly zero") << false << 20.0f << 1e-05f;
    }

    void zoom()
    {
        QFETCH(bool, zoomIn);
        QFETCH(float, value);
        QFETCH(float, expected);
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        QCOMPARE(G_Project._3D_Zoom, 1.0f);
        sm->pb_sl_ZoomChanged(zoomIn, value);
        QVERIFY(qAbs(G_Project._3D_Zoom - expected) < 1e-6f);
        QVERIFY(qAbs(sm->zoomTransform->scale() - expected) < 1e-6f);
        QVERIFY(G_Project._3D_Zoom > 0.0f);
        // Labels outside the scaled scene keep their size: scale 0.15 · zoom.
        QVERIFY(qAbs(sm->machineFrame->nameLabel->outerTransform->scale() - 0.15f * expected / G_DisplayScale) < 1e-6f);
        QVERIFY(qAbs(sm->gravityLabel->outerTransform->scale() - 0.15f * expected / G_DisplayScale) < 1e-6f);
        QVERIFY(qAbs(sm->cogMarker->label->outerTransform->scale() - 0.15f * expected / G_DisplayScale) < 1e-6f);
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
        QVERIFY(nearV(scene.camera->viewCenter(), 2.0f * c0));
        QVERIFY(nearV(scene.camera->position(), p0 + c0));
        sm->pb_fn_SetZoom(2.0f);
        QVERIFY(nearV(scene.camera->viewCenter(), 2.0f * c0));
        QVERIFY(nearV(scene.camera->position(), p0 + c0));

        sm->pb_fn_SetZoom(0.0f);
        QCOMPARE(G_Project._3D_Zoom, 1e-05f);
        sm->pb_fn_SetZoom(-4.0f);
        QCOMPARE(G_Project._3D_Zoom, 1e-05f);
        sm->pb_fn_SetZoom(1e9f);
        QCOMPARE(G_Project._3D_Zoom, 100000.0f);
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
        QVERIFY(qAbs(G_Project._3D_Zoom - 0.2f) < 1e-6f);
        QVERIFY(qAbs(sm->zoomTransform->scale() - 0.2f) < 1e-6f);
        // The labels outside the scaled scene shrink their compensation with it.
        QVERIFY(qAbs(sm->objectFrame->nameLabel->outerTransform->scale() - 0.15f * 0.2f / G_DisplayScale) < 1e-6f);
        QVERIFY(qAbs(sm->cogMarker->label->outerTransform->scale() - 0.15f * 0.2f / G_DisplayScale) < 1e-6f);

        // Frames within reach: the preset zoom of 1 stays.
        sm->objectHolder->transform->setTranslation(QVector3D(0, 3, 0));
        sm->userHolder->transform->setTranslation(QVector3D(2, 0, 0));
        sm->pb_sl_cameraUp();
        QCOMPARE(G_Project._3D_Zoom, 1.0f);
    }

    void projection()
    {
        scenetest::Scene scene;
        CL_SceneModifier *sm = scene.modifier;
        QVERIFY(!sm->orthographic);
        sm->pb_sl_SetViewMode();
        QVERIFY(sm->orthographic);
        Qt3DRender::QCameraLens *lens = scene.camera->lens();
        QCOMPARE(lens->projectionType(), Qt3DRender::QCameraLens::OrthographicProjection);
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
        QVERIFY(qAbs(sm->parametersBlock->zoom - 66.666664) < 1e-4);
        QVERIFY(qAbs(sm->viewIndicator->xArrow->scaleTransform->scale() - 0.2f / 66.666664f) < 1e-6f);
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

        sm->pb_fn_SetAspectRatio(1000, 500);
        QCOMPARE(sm->aspectRatio, 2.0f);
        QVERIFY(sm->aspectChanged);
        sm->pb_sl_SetViewMode(); // orthographic, box 4 high
        QVERIFY(!sm->aspectChanged);
        QVERIFY(qAbs(scene.camera->lens()->right() - 8.0f) < 1e-5f);

        sm->pb_fn_SetAspectRatio(600, 600);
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
        QCOMPARE(sm->turntableTimer->interval(), 33);

        for (int i = 0; i < 3; ++i)
            QVERIFY(QMetaObject::invokeMethod(sm, "pv_sl_RotateHexapod"));
        QVERIFY(qAbs(sm->turntableTransform->rotationZ() - 0.99f) < 1e-4f);
        // Not wrapped past a full turn.
        for (int i = 3; i < 1100; ++i)
            QMetaObject::invokeMethod(sm, "pv_sl_RotateHexapod");
        QVERIFY(qAbs(sm->turntableAngle - 363.0f) < 0.05f);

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
        QTRY_VERIFY_WITH_TIMEOUT(sm->turntableAngle > 0.5f, 2000);

        // Restarting picks up the transform's angle.
        sm->pb_sl_Start_HexapodRotation();
        QVERIFY(!sm->turntableRunning);
        QVERIFY(!sm->turntableTimer->isActive());
        sm->turntableTransform->setRotationZ(12.0f);
        sm->pb_sl_Start_HexapodRotation();
        QCOMPARE(sm->turntableAngle, 12.0f);
        sm->pb_sl_Start_HexapodRotation();
    }

    // Each switch turned off alone hides exactly the parts it names.
    void displaySwitches_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("all on") << "" << QStringList();
        QTest::newRow("machine frame") << "_3D_MachineCS" << QStringList{"machineFrame", "machineName"};
        QTest::newRow("platform frame") << "_3D_PlatformCS" << QStringList{"platformFrame", "platformName"};
        QTest::newRow("user frame") << "_3D_UserCS" << QStringList{"userFrame", "userName"};
        QTest::newRow("object frame") << "_3D_ObjectCS" << QStringList{"objectFrame", "objectName"};
        QTest::newRow("description") << "_3D_Description"
                                     << QStringList{"machineName", "platformName", "userName", "objectName", "cogName", "gravityName"};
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
        off._3D_Floor = off._3D_MachineCS = off._3D_PlatformCS = off._3D_UserCS = off._3D_ObjectCS = false;
        off._3D_PlayloadCOG = off._3D_FixedPlatform = off._3D_MobilePlatform = off._3D_Actuator = false;
        off._3D_GravityVct = off._3D_Description = off._3D_ProjectParameters = off._3D_Position = off._3D_Advanced = false;
        sm->pb_fn_ApplyDisplayConfig(off);

        const QMap<QString, bool *> flags = {
            {"_3D_MachineCS", &config._3D_MachineCS}, {"_3D_PlatformCS", &config._3D_PlatformCS},
            {"_3D_UserCS", &config._3D_UserCS}, {"_3D_ObjectCS", &config._3D_ObjectCS},
            {"_3D_Description", &config._3D_Description}, {"_3D_MobilePlatform", &config._3D_MobilePlatform},
            {"_3D_FixedPlatform", &config._3D_FixedPlatform}, {"_3D_Actuator", &config._3D_Actuator},
            {"_3D_GravityVct", &config._3D_GravityVct}, {"_3D_PlayloadCOG", &config._3D_PlayloadCOG},
            {"_3D_Floor", &config._3D_Floor}, {"_3D_Advanced", &config._3D_Advanced},
            {"_3D_Position", &config._3D_Position}, {"_3D_ProjectParameters", &config._3D_ProjectParameters}};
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
        for (int i = 0; i < 12; ++i)
            parts["joints"] << sm->jointAxisArrows.at(i) << sm->jointRefArrows.at(i);
        parts["position"] = {sm->positionBlock};
        parts["parameters"] = {sm->parametersBlock};

        for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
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
        QCOMPARE(first->parentEntity(), sm->turntableEntity);
        QCOMPARE(sm->gridTransform->translation(), QVector3D(0, 0, -0.01f));

        // Two planes, turned +90 and -90 degrees about X, one textured material.
        QList<float> angles;
        QSet<Qt3DExtras::QTextureMaterial *> materials;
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
        QCOMPARE(angles, (QList<float>{-90.0f, 90.0f}));
        QCOMPARE(materials.size(), 1);
        Qt3DExtras::QTextureMaterial *material = *materials.begin();
        QVERIFY(material->isAlphaBlendingEnabled());
        auto *loader = qobject_cast<Qt3DRender::QTextureLoader *>(material->texture());
        QVERIFY(loader);
        const QUrl source = loader->source();
        QCOMPARE(source.scheme(), QStringLiteral("qrc"));
        QVERIFY2(QFile::exists(":" + source.path()), qPrintable(source.toString()));
        QImage image(":" + source.path());
        QCOMPARE(image.width(), 529);

        sm->pb_fn_ApplyDisplayConfig(allOn());
        QVERIFY(sm->gridEntity != first);
        scenetest::flushDeletes();
        int grids = 0;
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
        CL_PopUpManager::pb_fn_SetPopUpHook([&popups](const ST_POPUP_RECORD &r) {
            popups << QString::number(r.type) + ":" + r.text;
            return QMessageBox::Ok;
        });

        QCOMPARE(sm->pb_fn_LoadEnvironmentObject(cube, false), cube);
        Qt3DRender::QMesh *mesh = sm->environmentObject->mesh;
        QVERIFY(mesh);
        QCOMPARE(mesh->source(), QUrl::fromLocalFile(cube));
        QCOMPARE(sm->environmentObject->sourcePath, cube);
        QVERIFY(sm->payloadObject->mesh == nullptr);

        // The same file again: no new mesh.
        QCOMPARE(sm->pb_fn_LoadEnvironmentObject(cube, false), cube);
        QCOMPARE(sm->environmentObject->mesh, mesh);

        // Gone from its place: found by name in the custom folder.
        const QString custom = G_DataFolder + "/objects/_CUSTOM/moved.obj";
        writeCube(custom);
        QCOMPARE(sm->pb_fn_LoadEnvironmentObject("/nowhere/at/all/moved.obj", true), custom);
        QCOMPARE(sm->payloadObject->mesh->source(), QUrl::fromLocalFile(custom));

        // Nowhere at all: a warning, and the object keeps its mesh.
        QCOMPARE(sm->pb_fn_LoadEnvironmentObject(dir + "/missing.obj", true), QString());
        QCOMPARE(popups, QStringList{"2:Failed to load imported scene object: file not found!"});
        QCOMPARE(sm->payloadObject->sourcePath, custom);
        QVERIFY(sm->payloadObject->mesh);

        // No ".obj" (case counts): the mesh goes.
        QCOMPARE(sm->pb_fn_LoadEnvironmentObject(dir + "/CUBE.OBJ", false), QString());
        QVERIFY(sm->environmentObject->mesh == nullptr);
        QVERIFY(sm->environmentObject->sourcePath.isEmpty());
        QCOMPARE(sm->pb_fn_LoadEnvironmentObject(QString(), true), QString());
        QVERIFY(sm->payloadObject->mesh == nullptr);
        QCOMPARE(popups.size(), 1);
        CL_PopUpManager::pb_fn_SetPopUpHook({});
    }

    void userObjectPlacement_data()
    {
        QTest::addColumn<bool>("isPayload");
        QTest::addColumn<bool>("frameFlag");
        QTest::addColumn<QString>("holder");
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
        const QMap<QString, CL_3DObject *> holders = {{"machine", sm->machineHolder}, {"user", sm->userHolder},
                                                      {"platform", sm->platformHolder}, {"object", sm->objectHolder}};
        CL_3DObject *object = isPayload ? sm->payloadObject : sm->environmentObject;

        sm->pb_fn_SetEnvironmentObject(10, -20, 30, 15, 25, 35, frameFlag, true, false, QColor(200, 101, 50), isPayload);
        QCOMPARE(object->entity->parentEntity(), holders.value(holder)->entity);
        QCOMPARE(object->transform->translation(), QVector3D(10, -20, 30));
        // Rz about Z first, then Rx about X, then Ry about Y.
        const QQuaternion expected = QQuaternion::fromAxisAndAngle(0, 1, 0, 25) * QQuaternion::fromAxisAndAngle(1, 0, 0, 15)
                                     * QQuaternion::fromAxisAndAngle(0, 0, 1, 35);
        const QVector3D probe(1, 2, 3);
        QVERIFY(nearV(object->transform->rotation().rotatedVector(probe), expected.rotatedVector(probe)));
        QVERIFY(object->opaqueMaterial);
        QCOMPARE(object->opaqueMaterial->diffuse().value<QColor>(), QColor(200, 101, 50));
        QCOMPARE(object->opaqueMaterial->ambient(), QColor(100, 50, 25));
        QVERIFY(object->entity->isEnabled());

        // Transparent and hidden.
        sm->pb_fn_SetEnvironmentObject(0, 0, 0, 0, 0, 0, frameFlag, false, true, QColor(0, 255, 0), isPayload);
        QVERIFY(object->transparentMaterial);
        // The material keeps its own alpha; the colour is what was asked.
        QCOMPARE(object->transparentMaterial->diffuse().rgb(), QColor(0, 255, 0).rgb());
        QCOMPARE(object->transparentMaterial->ambient().rgb(), QColor(0, 127, 0).rgb());
        QVERIFY(!object->entity->isEnabled());
        // The other object is left alone.
        CL_3DObject *other = isPayload ? sm->environmentObject : sm->payloadObject;
        QCOMPARE(other->entity->parentEntity(), sm->sceneEntity);
    }
};

HEX_TEST_MAIN(TST_SceneView)
#include "tst_sceneview.moc"
