// Renders the demo model in a real Qt3D window (run under xvfb-run) and
// checks the picture: not blank, the machine's colours in the middle, the
// machine drawn from its meshes. The picture is kept as a test artefact.
#include "core/appconfig.h"
#include "core/cl_kinematiccalcul.h"
#include "hextest.h"
#include "scene3d/cl_3dhexapode.h"
#include "scene3d/cl_3dobject.h"
#include "scene3d/cl_cameracontroller.h"
#include "scenetestutil.h"

#include <QImage>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QForwardRenderer>
#include <Qt3DExtras/Qt3DWindow>
#include <Qt3DInput/QInputAspect>
#include <Qt3DRender/QMesh>
#include <Qt3DRender/QPointLight>
#include <Qt3DRender/QRenderCapture>
#include <Qt3DRender/QTexture>

namespace {

// Stored colours after lighting: blue platform, grey-blue actuators.
bool isPlatformBlue(QRgb c)
{
    return qBlue(c) > qRed(c) + 40 && qBlue(c) > qGreen(c) + 20;
}

bool isActuatorGrey(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    // Bluer than the neutral grey floor, less than the platform's blue.
    return b - r >= 8 && b - r < 45 && r > 90 && qAbs(g - (r + b) / 2) < 20;
}

} // namespace

class TST_SceneRender : public QObject
{
    Q_OBJECT

private slots:
    void rendersDemoModel()
    {
        QVERIFY(scenetest::installDemo());

        Qt3DExtras::Qt3DWindow view;
        view.defaultFrameGraph()->setClearColor(QColor(Qt::white));
        view.resize(800, 450);
        auto *root = new Qt3DCore::QEntity();
        Qt3DRender::QCamera *camera = view.camera();
        camera->lens()->setPerspectiveProjection(45.0f, 16.0f / 9.0f, 0.1f, 1000.0f);
        auto *light = new Qt3DCore::QEntity(camera);
        auto *pointLight = new Qt3DRender::QPointLight(light);
        pointLight->setIntensity(1.0f);
        light->addComponent(pointLight);
        auto *controller = new CL_CameraController(root);
        controller->pb_fn_SetCamera(camera);

        CL_SceneModifier sm(root, camera);
        view.setRootEntity(root);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        sm.pb_fn_BuildModelList();
        QSignalSpy loaded(&sm, &CL_SceneModifier::pb_sg_ModelLoaded);
        sm.pb_fn_LoadModel("VEKO", true);
        QVERIFY(loaded.wait(HEX_HANG_MS));
        sm.pb_fn_MoveHexapod(0, 0, 0, 0, 0, 0, false);
        ST_KINEMATIC_RESULT valid;
        sm.pb_fn_SetActuatorsColor(valid);
        sm.pb_fn_SetAspectRatio(800, 450);
        sm.pb_sl_cameraMiddle();
        ST_APP_CONFIG display;
        display._3D_Floor = true;
        display._3D_Description = true;
        sm.pb_fn_ApplyDisplayConfig(display);

        // Drawn from its four meshes, each read from the data folder.
        QVERIFY(!sm.wiredModel);
        QVERIFY(sm.hexapod);
        QList<Qt3DRender::QMesh *> meshes{
            sm.hexapod->mobilePlatform->mesh, sm.hexapod->fixedPlatform->mesh,
            sm.hexapod->actuators.at(0).first->mesh, sm.hexapod->actuators.at(0).second->mesh};
        for (Qt3DRender::QMesh *mesh : meshes) {
            QVERIFY(mesh);
            QTRY_COMPARE_WITH_TIMEOUT(mesh->status(), Qt3DRender::QMesh::Ready, HEX_HANG_MS);
        }

        // The capture node goes on top of the window's frame graph.
        auto *capture = new Qt3DRender::QRenderCapture();
        Qt3DRender::QFrameGraphNode *frameGraph = view.activeFrameGraph();
        frameGraph->setParent(capture);
        view.setActiveFrameGraph(capture);
        QImage image;
        for (int attempt = 0; attempt < 5 && image.isNull(); ++attempt) {
            QTest::qWait(500);
            Qt3DRender::QRenderCaptureReply *reply = capture->requestCapture();
            QSignalSpy done(reply, &Qt3DRender::QRenderCaptureReply::completed);
            if (done.wait(5000) || reply->isComplete())
                image = reply->image();
            delete reply;
        }
        QVERIFY(!image.isNull());

        const QString artefacts = QString::fromLocal8Bit(qgetenv("HEX_TEST_ARTIFACTS"));
        if (!artefacts.isEmpty()) {
            QDir().mkpath(artefacts);
            QVERIFY(image.save(artefacts + "/scene_demo_model.png"));
        }

        // Not blank: a good share of the picture is not the white background.
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        int drawn = 0;
        for (int y = 0; y < rgb.height(); y += 2)
            for (int x = 0; x < rgb.width(); x += 2)
                if (rgb.pixel(x, y) != qRgb(255, 255, 255))
                    ++drawn;
        QVERIFY2(drawn > rgb.width() * rgb.height() / 4 / 50, qPrintable(QString::number(drawn)));

        // The floor grid is drawn from its texture: the corners below the
        // machine show its light cells, not an untextured black plane.
        int dark = 0;
        for (int y = rgb.height() - 40; y < rgb.height(); ++y) {
            for (int x : {10, 20, 30, rgb.width() - 30, rgb.width() - 20, rgb.width() - 10})
                dark += qGray(rgb.pixel(x, y)) < 60;
        }
        QVERIFY2(dark == 0, qPrintable(QString::number(dark)));

        // The machine's colours in the middle third of the picture.
        int blue = 0, grey = 0;
        for (int y = rgb.height() / 3; y < 2 * rgb.height() / 3; ++y) {
            for (int x = rgb.width() / 3; x < 2 * rgb.width() / 3; ++x) {
                const QRgb c = rgb.pixel(x, y);
                blue += isPlatformBlue(c);
                grey += isActuatorGrey(c);
            }
        }
        // Hiding the platforms leaves no blue there, hiding the actuators about
        // a seventh of the grey: the bounds sit well between.
        QVERIFY2(blue > 4000, qPrintable(QStringLiteral("blue %1 grey %2").arg(blue).arg(grey)));
        QVERIFY2(grey > 5000, qPrintable(QStringLiteral("blue %1 grey %2").arg(blue).arg(grey)));
    }
};

HEX_TEST_MAIN(TST_SceneRender)
#include "tst_scenerender.moc"
